// Icon file reader: every input is read or refused with an Exception, and
// what it reads lies inside the input.
#include "formlib/IconFile.h"
#include "base/Errors.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    try {
        for (const TIconImage& I : ParseIconFile({Data, Size}))
            if (uint64_t(I.Offset) + I.Size > Size || I.Width <= 0 || I.Height <= 0) std::abort();
    } catch (const Exception&) {
    }
    return 0;
}
