// The five exports of RovizOdovEzuza_x64.dll and the engine font's table
// used through raw slot indices, as a caller written in another language does.
#include <gtest/gtest.h>

#include <cstring>

#include "DllSupport.h"

using namespace fcdll;

namespace {

using AcquireFont = void* (*)(const char*, const void*);
using SlotRelease = int32_t (*)(void*);
using SlotRender = int32_t (*)(void*, void*);
using SlotMetrics = int32_t (*)(void*, void*);

// The object's first pointer-sized field is read as the address of its function table, so
// Slots(x)[n] is entry n. An entry has no type of its own: cast it to the right signature and pass
// the object itself as the first argument.
void** Slots(void* object) { return *static_cast<void***>(object); }

// One buffer serves every call of Params, so a returned pointer holds its values only until the
// next call.
unsigned char kParams[36];

const unsigned char* Params(float height)
{
    // Fields not written below stay zero.
    std::memset(kParams, 0, sizeof kParams);
    float one = 1, h = height;
    std::memcpy(kParams + 4, &h, 4);
    std::memcpy(kParams + 8, &one, 4);  // Aspect
    std::memcpy(kParams + 24, &one, 4); // Sharpness
    // Writing the low byte is enough for a 16-bit field: the buffer was zeroed and x64 is
    // little-endian.
    kParams[28] = 1;                    // Filter QFF_Default
    kParams[30] = 1;                    // Hinting QFH_Default
    return kParams;
}

// Wine maps drive Z: to the root of the Unix file system.
const char kFont[] = "Z:\\usr\\share\\fonts\\truetype\\open-sans\\OpenSans-Regular.ttf";

} // namespace

TEST(FontCacheDll, ExportsTheFiveNames)
{
    ASSERT_NE(Dll().module, nullptr);
    for (const char* name : {"FontCache_AcquireFont", "AcquireSharedAnimTimer", "FontCache_CleanUp",
                             "FontCache_GetStats", "AcquireSharedThreadBank"})
        EXPECT_NE(Dll().Get<void*>(name), nullptr) << name;
}

TEST(FontCacheDll, EngineFontThroughRawSlots)
{
    auto acquire = Dll().Get<AcquireFont>("FontCache_AcquireFont");
    ASSERT_NE(acquire, nullptr);
    void* font = acquire(kFont, Params(11));
    ASSERT_NE(font, nullptr);
    // This acquire takes a second reference, which the release below gives back; the first one
    // lasts until the end of the test.
    EXPECT_EQ(acquire(kFont, Params(11)), font); // shared
    reinterpret_cast<SlotRelease>(Slots(font)[0])(font);

    // Slot 4: the single at offset 12 is M, and nothing past 16 bytes is written.
    unsigned char record[24];
    // The 0xEE fill is a guard pattern: bytes 16 to 23 must still hold it after the call.
    std::memset(record, 0xEE, sizeof record);
    reinterpret_cast<SlotMetrics>(Slots(font)[4])(font, record);
    float m;
    std::memcpy(&m, record + 12, 4);
    // 11 * 1462 / 2048 is about 7.85, so roughly 7.25 to 8.45 passes.
    EXPECT_NEAR(m, 11 * 1462 / 2048.0, 0.6);
    for (int i = 16; i < 24; ++i) EXPECT_EQ(record[i], 0xEE);

    // Slot 3, measuring: a job of 100 bytes built by offsets.
    alignas(8) unsigned char job[100] = {};
    const wchar_t* text = L"This plugin doesn't have a 64 bit version.";
    // Copying bytes avoids misaligned access: offsets 84 and 92 are not multiples of 8.
    auto putD = [&](int at, double v) { std::memcpy(job + at, &v, 8); };
    auto getD = [&](int at) { double v; std::memcpy(&v, job + at, 8); return v; };
    // The doubles at 40 and 48 go in as a very large box and come back as the measured width and
    // height. The target fields stay zero, as measuring needs no pixels.
    putD(40, 1048576.0);
    putD(48, 1048576.0);
    std::memcpy(job + 56, &text, 8);
    const uint32_t measure = 0x100000 | 0x80000 | 0x8000;
    std::memcpy(job + 72, &measure, 4);
    putD(84, 1.0);
    putD(92, 8.0);
    EXPECT_EQ(reinterpret_cast<SlotRender>(Slots(font)[3])(font, job), 1);
    const double width = getD(40), height = getD(48);
    EXPECT_GT(width, 150);
    EXPECT_LT(width, 300);
    EXPECT_GT(height, 12);
    EXPECT_LT(height, 20);

    // Slot 3, drawing into a 32-bit target at the clip origin.
    std::vector<uint32_t> pixels(320 * 24, 0);
    // Clears the measured size and the measuring flags, so every field the drawing needs is set
    // again below.
    std::memset(job, 0, sizeof job);
    uint8_t* target = reinterpret_cast<uint8_t*>(pixels.data());
    // The stride counts bytes: 320 pixels of 4 bytes make 1280.
    const int32_t stride = 320 * 4, cw = 320, ch = 24, opacity = 256;
    const uint32_t color = 0xFF204060, flags = 0x8000 | 0x18;
    std::memcpy(job + 4, &target, 8);
    std::memcpy(job + 12, &stride, 4);
    std::memcpy(job + 16, &cw, 4);
    std::memcpy(job + 20, &ch, 4);
    putD(40, 320);
    putD(48, 24);
    std::memcpy(job + 56, &text, 8);
    std::memcpy(job + 64, &color, 4);
    std::memcpy(job + 68, &opacity, 4);
    std::memcpy(job + 72, &flags, 4);
    putD(84, 1.0);
    putD(92, 8.0);
    EXPECT_EQ(reinterpret_cast<SlotRender>(Slots(font)[3])(font, job), 1);
    int inked = 0, maxX = 0;
    // The target started at zero, so a nonzero top byte marks a pixel that was drawn.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 320; ++x)
            if (pixels[size_t(y) * 320 + x] >> 24) ++inked, maxX = std::max(maxX, x);
    EXPECT_GT(inked, 300);
    // The box starts at x = 0, so the rightmost inked column can be compared directly with the
    // width measured earlier.
    EXPECT_NEAR(maxX, width, 3);
    reinterpret_cast<SlotRelease>(Slots(font)[0])(font);
}

TEST(FontCacheDll, StatsCleanUpAndThreadBank)
{
    auto stats = Dll().Get<int32_t (*)(void*, uint32_t)>("FontCache_GetStats");
    auto cleanUp = Dll().Get<int32_t (*)()>("FontCache_CleanUp");
    auto bank = Dll().Get<void* (*)()>("AcquireSharedThreadBank");
    ASSERT_TRUE(stats && cleanUp && bank);
    FontCacheStats s{};
    EXPECT_EQ(stats(&s, sizeof s), int32_t(sizeof s));
    EXPECT_GE(cleanUp(), 0);
    // A null buffer of size 0 still answers the full size, so a caller can ask for it first.
    EXPECT_EQ(stats(nullptr, 0), int32_t(sizeof s));
    void* b = bank();
    ASSERT_NE(b, nullptr);
    // This call takes a second reference, hence the two releases at the end.
    EXPECT_EQ(bank(), b);
    struct Count {
        volatile LONG n;
    } count{0};
    using Run = int32_t (*)(void*, void (*)(void*, int32_t), void*, int32_t);
    // The increment is interlocked because indices may run on several threads at once. Reading the
    // count right afterwards relies on Run returning only when all 100 are done.
    EXPECT_EQ(reinterpret_cast<Run>(Slots(b)[3])(b, [](void* c, int32_t) { InterlockedIncrement(&static_cast<Count*>(c)->n); }, &count, 100), 1);
    EXPECT_EQ(count.n, 100);
    reinterpret_cast<SlotRelease>(Slots(b)[0])(b);
    reinterpret_cast<SlotRelease>(Slots(b)[0])(b);
}

TEST(FontCacheDll, HostileArgumentsAnswerNeutrally)
{
    auto acquire = Dll().Get<AcquireFont>("FontCache_AcquireFont");
    // A path that cannot be opened and null parameters still give a usable object, so callers can
    // go through its slots without a null check.
    void* font = acquire("Z:\\no\\such\\font.ttf", nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(reinterpret_cast<SlotRender>(Slots(font)[3])(font, nullptr), 0);
    reinterpret_cast<SlotRelease>(Slots(font)[0])(font);
    EXPECT_EQ(reinterpret_cast<SlotRelease>(Slots(font)[0])(nullptr), 0);
}
