// BMP reader, RLE decoding and conversion: every input loads or fails with
// an Exception; nothing may crash or touch memory outside its buffers.
#include "graphics/DIBmp.h"
#include "base/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    try {
        TDIB D;
        TBitmapReadView S(Data, Size);
        D.LoadFromStream(S);
        D.MakeUnique(true);  // unpacks RLE data
        if (!D.GetEmpty() && size_t(D.Width()) * D.Height() <= 65536) D.SetBitCount(D.BitCount() > 8 ? 8 : 32);
    } catch (const Exception&) {
    }
    return 0;
}
