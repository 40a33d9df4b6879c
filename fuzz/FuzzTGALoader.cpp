// TGA reader: every input loads or fails with an Exception.
#include "graphics/DIBmp.h"
#include "base/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    try {
        TDIB D;
        D.LoadTGA(Data, Size);
        TBitmapMemoryStream S;
        if (size_t(D.Width()) * D.Height() <= 65536) D.SaveToStream(S);
    } catch (const Exception&) {
    }
    return 0;
}
