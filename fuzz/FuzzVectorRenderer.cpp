// The vector renderer under random operation streams: buffers of any size
// and either stride direction, and coordinates that may be NaN, infinite
// or huge. Nothing may write outside the buffer, fault or run unbounded.
#include "dsp/AggRenderer.h"

#include <cmath>
#include <cstring>
#include <vector>

// The input is read as a small program: three bytes choose the width, height and row direction,
// then each operation takes one byte for its kind and more for its arguments. All of them act on
// one renderer attached to a pixel block with a spare word at each end, and those words are
// checked once the renderer is released.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    size_t At = 0;
    // Past the end of the input every read gives 0, so a cut-off operation still gets all its
    // arguments.
    auto Byte = [&]() -> uint8_t { return At < Size ? Data[At++] : 0; };
    auto Num = [&]() -> double {
        static const double Special[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 1e9, -0.0, 1.0 / 65536};
        const uint8_t K = Byte();
        if (K < 8) return Special[K];
        // A 16-bit value of 640 becomes 10 after an odd K, in steps of 1/64, and 640 after an even
        // one.
        return (int16_t(Byte() | Byte() << 8)) / 64.0 * (K & 1 ? 1 : 64);
    };
    const int32_t W = Byte() % 70, H = Byte() % 70;
    const bool Up = Byte() & 1;
    std::vector<uint32_t> Mem(size_t(W) * H + 2, 0);
    AggRenderer* R = AggCreateInstance(nullptr);
    if (!R) return 0;
    // Bottom-up, row 0 is the last in memory: 4 by 3 pixels start at word 9 with a stride of -16
    // bytes.
    uint32_t* Row0 = Mem.data() + 1 + (Up ? size_t(W) * (H ? H - 1 : 0) : 0);
    R->ops->attach(R, Row0, W, H, (Up ? -1 : 1) * W * 4);
    for (int Ops = 0; At < Size && Ops < 4096; ++Ops) {
        switch (Byte() % 16) {
        case 0: R->ops->moveTo(R, Num(), Num()); break;
        case 1: case 2: R->ops->lineTo(R, Num(), Num()); break;
        case 3: { double V[6]; for (double& X : V) X = Num(); R->ops->curveTo(R, V[0], V[1], V[2], V[3], V[4], V[5]); } break;
        case 4: R->ops->closePath(R); break;
        case 5: R->ops->fill(R, 0xFF000000u | Byte() * 0x10101u, Byte() + 1, Byte() & 1); break;
        case 6: R->ops->stroke(R, 0x80FFFFFFu, 256, Num(), Byte() & 1); break;
        case 7: R->ops->clipBox(R, int8_t(Byte()), int8_t(Byte()) * 1000000, Byte() - 100, Byte()); break;
        case 8: R->ops->translate(R, Num(), Num()); break;
        case 9: R->ops->scaleTransform(R, Num(), Num()); break;
        case 10: R->ops->resetTransform(R); break;
        case 11: R->ops->newPath(R); break;
        case 12: { AggCorner C[4]; for (AggCorner& K : C) K = {Num(), Num(), Byte() % 16, 0, Num()};
                   R->ops->roundedOutline(R, Num(), Num(), Num(), Num(), C); } break;
        // The ramp must be filled before fillGradient draws with it.
        case 13: { AggRampEntry* T = (Byte() & 1) ? R->ops->radialGradient(R, Num(), Num(), Num())
                                                  : R->ops->linearGradient(R, Num(), Num(), Num(), Num());
                   for (int I = 0; I < AGG_RAMP_SIZE; ++I) T[I] = {int16_t(I * 99), int16_t(-I), 32767, int16_t(I * 128)};
                   R->ops->fillGradient(R, 256, Byte() & 1); } break;
        case 14: R->ops->hitTest(R, Num(), Num(), Byte() & 1); break;
        case 15: R->ops->setScale(R, Num()); break;
        }
    }
    R->ops->release(R);
    // The words before and after the pixels are guards.
    if (Mem.front() != 0 || Mem.back() != 0) __builtin_trap();
    return 0;
}
