// Builders of image files for tests and the fuzz seed corpus. They are
// written independently of the readers (straight from the formats' layouts),
// so a reader's misreading shows up as a mismatch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

struct TBmpLayout {
    uint32_t HeaderSize = 40;  // 12 or 40 (anything else for rejection tests)
    int32_t Width = 1, Height = 1;
    uint16_t BitCount = 24;
    uint32_t Compression = 0;
    uint32_t ClrUsed = 0;
    std::vector<uint32_t> Masks;  // written after the header when not empty
    TBytes Palette;               // raw entries, 3 or 4 bytes each
    TBytes Pixels;                // the data as it lies in the file
    int64_t SizeImage = -1;       // -1: the size of Pixels
};
TBytes MakeBMP(const TBmpLayout& S);

// Samples in row order, Channels per pixel, each below 2^BitDepth.
struct TPngSpec {
    int32_t Width = 1, Height = 1;
    uint8_t BitDepth = 8, ColorType = 6, Interlace = 0;
    std::vector<uint16_t> Samples;
    TBytes Palette;  // RGB triples for colour type 3
    bool Phys = false;
    uint32_t PixelsPerUnit = 0;
    int Level = 6;
};
int PngChannels(uint8_t ColorType);
// Row filters cycle through the five types so every inverse is exercised.
TBytes MakePNG(const TPngSpec& S);
// The zlib stream of a described image's filtered data alone.
TBytes PngImageData(const TPngSpec& S);
TBytes PngChunk(const char* Type, const TBytes& Body);
TBytes PngSignature();
TBytes PngHeaderChunk(int32_t Width, int32_t Height, uint8_t Depth, uint8_t ColorType, uint8_t Interlace);
TBytes Deflate(const TBytes& Raw, int Level = 6);
void Append(TBytes& To, const TBytes& From);

TBytes MakeTGA(uint8_t ImageType, uint16_t Width, uint16_t Height, uint8_t Bpp, uint8_t Descriptor,
               const TBytes& Pixels, const TBytes& Id = {});

// A random generator that tests seed explicitly, so a failure replays.
struct TTestRandom {
    uint64_t State;
    explicit TTestRandom(uint64_t Seed) : State(Seed * 2862933555777941757ull + 3037000493ull) {}
    uint32_t Next()
    {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(State >> 33);
    }
};

bool WriteFileBytes(const std::string& Name, const TBytes& Bytes);
