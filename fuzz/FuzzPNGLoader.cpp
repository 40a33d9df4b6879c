// PNG reader: every input loads or fails with an Exception; inflating never
// writes past the pixel block.
#include "graphics/DIBmp.h"
#include "base/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    try {
        TDIB D;
        D.LoadPNG(Data, Size);
        if (size_t(D.Width()) * D.Height() <= 65536) {
            const std::vector<uint8_t> Out = D.SavePNG();
            TDIB Back;
            Back.LoadPNG(Out.data(), Out.size());
        }
    } catch (const Exception&) {
    }
    return 0;
}
