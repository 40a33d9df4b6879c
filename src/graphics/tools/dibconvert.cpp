// dibconvert: loads an image file the way TDIB::LoadFromFile does (by its
// extension: .bmp, .png, .tga), prints its size, bit count and resolution,
// and with a second name saves it the way TDIB::SaveToFile does (.png
// writes PNG, every other extension BMP).
//
//   dibconvert INPUT [OUTPUT] [--store]
//
// --store writes a PNG without compression. Exit status 0 on success, 1 when
// loading or saving failed (the error's message goes to stderr), 2 for a
// wrong command line.
#include "graphics/DIBmp.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

int main(int argc, char** argv)
{
    const char* Input = nullptr;
    const char* Output = nullptr;
    uint32_t Options = 0;
    for (int I = 1; I < argc; ++I) {
        if (std::strcmp(argv[I], "--store") == 0) Options |= 1;
        else if (!Input) Input = argv[I];
        else if (!Output) Output = argv[I];
        else Input = nullptr, I = argc;
    }
    if (!Input) {
        std::fprintf(stderr, "usage: dibconvert INPUT [OUTPUT] [--store]\n");
        return 2;
    }
    try {
        TDIB Dib;
        Dib.LoadFromFile(Input);
        std::printf("%s: %d x %d, %d bits, %d pixels per inch\n", Input, Dib.Width(), Dib.Height(), Dib.BitCount(),
                    Dib.PixelsPerInch);
        if (Output) {
            Dib.SaveToFile(Output, Options);
            std::printf("saved %s\n", Output);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: Out of memory\n", Input);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s: %s\n", Input, E.what());
    }
    return 1;
}
