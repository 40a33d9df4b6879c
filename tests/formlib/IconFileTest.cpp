// The .ico reader on files made here: what it reads from valid ones, and the
// fault it names for each kind of damage.
#include "formlib/IconFile.h"

#include "support/IconFiles.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Builds .ico files in memory, passes them to ParseIconFile and checks the images it reports or
// the fault it throws. MakeIconFile supplies a valid file, and some tests then overwrite bytes at
// fixed places in it, so they depend on the layout: a 6-byte header, 16 bytes per directory entry,
// then the image data. With one image the data starts at byte 22, with two at byte 38. The last
// test turns a file into an icon group directory, whose entries are 14 bytes long.
TEST(IconFile, ReadsTheImagesOfOneAndThreeImageFiles)
{
    const std::vector<uint8_t> One = MakeIconFile({{32, 0xFF0000FF}});
    std::vector<TIconImage> I = ParseIconFile(One);
    ASSERT_EQ(I.size(), 1u);
    EXPECT_EQ(I[0].Width, 32);
    EXPECT_EQ(I[0].Height, 32);
    EXPECT_EQ(I[0].BitCount, 32);
    EXPECT_EQ(I[0].Offset, 22u);
    EXPECT_EQ(I[0].Offset + I[0].Size, One.size());

    const std::vector<uint8_t> Three = MakeIconFile({{16, 0xFFFF0000}, {32, 0xFF00FF00}, {48, 0xFF0000FF}});
    I = ParseIconFile(Three);
    ASSERT_EQ(I.size(), 3u);
    EXPECT_EQ(I[0].Width, 16);
    EXPECT_EQ(I[2].Height, 48);
    EXPECT_EQ(I[1].Offset, I[0].Offset + I[0].Size);
    EXPECT_FALSE(I[1].Png);
}

// The directory entry still says 16 x 16, so 20 x 24 can only come from the PNG header, which
// stores its numbers big-endian.
TEST(IconFile, ThePngImageOfAFileIsSizedByItsHeader)
{
    std::vector<uint8_t> File = MakeIconFile({{16, 0xFFFFFFFF}});
    // The image replaced by a PNG's signature and header chunk (20 x 24).
    const uint8_t Png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                           0, 0, 0, 20, 0, 0, 0, 24, 8, 6, 0, 0, 0};
    std::copy(std::begin(Png), std::end(Png), File.begin() + 22);
    std::vector<TIconImage> I = ParseIconFile(File);
    ASSERT_EQ(I.size(), 1u);
    EXPECT_TRUE(I[0].Png);
    EXPECT_EQ(I[0].Width, 20);
    EXPECT_EQ(I[0].Height, 24);
}

struct TDamage {
    const char* What;
    std::function<void(std::vector<uint8_t>&)> Spoil;
    const char* Fault;
};

TEST(IconFile, RefusesDamagedFilesNamingTheFault)
{
    // Offsets from 38 on are fields of the first image's bitmap header: width at +4, height at +8,
    // planes at +12, depth at +14, compression at +16, colours used at +32. The height counts
    // colour rows and mask rows together, so 31 is refused as odd. An offset of 0xFFFFFFF0 plus
    // the image's size would wrap round in 32 bits and seem to lie inside the file. A size of 40 +
    // 16 * 16 * 4 holds header and colours but no mask, and one bit per pixel allows two colours,
    // not three.
    const std::vector<TDamage> Cases = {
        {"empty", [](auto& F) { F.clear(); }, "the header is short"},
        {"five bytes", [](auto& F) { F.resize(5); }, "the header is short"},
        {"reserved word", [](auto& F) { Poke(F, 0, 1, 2); }, "the reserved word is not 0"},
        {"a cursor", [](auto& F) { Poke(F, 2, 2, 2); }, "the file is not an icon"},
        {"no images", [](auto& F) { Poke(F, 4, 0, 2); }, "the file holds no image"},
        {"count past the data", [](auto& F) { Poke(F, 4, 4000, 2); }, "the image count runs past the data"},
        {"directory cut", [](auto& F) { F.resize(6 + 16 + 4); }, "the image count runs past the data"},
        {"zero size", [](auto& F) { Poke(F, EntrySizeAt(1), 0, 4); }, "an image has zero size"},
        {"offset past the end", [](auto& F) { Poke(F, EntryOffsetAt(1), uint32_t(F.size()), 4); },
         "an image runs past the end of the data"},
        {"offset wraps", [](auto& F) { Poke(F, EntryOffsetAt(0), 0xFFFFFFF0u, 4); },
         "an image runs past the end of the data"},
        {"size past the end", [](auto& F) { Poke(F, EntrySizeAt(1), uint32_t(F.size()), 4); },
         "an image runs past the end of the data"},
        {"file cut short", [](auto& F) { F.pop_back(); }, "an image runs past the end of the data"},
        {"offset into the directory", [](auto& F) { Poke(F, EntryOffsetAt(0), 6, 4); },
         "an image overlaps the directory"},
        {"image header short", [](auto& F) { Poke(F, EntrySizeAt(0), 12, 4); }, "an image header is short"},
        {"header size", [](auto& F) { Poke(F, 38, 12, 4); }, "an image header has a wrong size"},
        {"odd height", [](auto& F) { Poke(F, 38 + 8, 31, 4); }, "an image has a wrong size"},
        {"negative width", [](auto& F) { Poke(F, 38 + 4, 0xFFFFFFF0u, 4); }, "an image has a wrong size"},
        {"planes", [](auto& F) { Poke(F, 38 + 12, 2, 2); }, "an image has a wrong plane count"},
        {"depth", [](auto& F) { Poke(F, 38 + 14, 7, 2); }, "an image has a wrong colour depth"},
        {"compressed", [](auto& F) { Poke(F, 38 + 16, 1, 4); }, "an image is compressed"},
        {"bits past the size", [](auto& F) { Poke(F, EntrySizeAt(0), 40 + 16 * 16 * 4, 4); },
         "an image's bits run past its size"},
        {"too many colours", [](auto& F) { Poke(F, 38 + 14, 1, 2), Poke(F, 38 + 32, 3, 4); },
         "an image has too many colours"},
    };
    const std::vector<uint8_t> Good = MakeIconFile({{16, 0xFF112233}, {32, 0xFF445566}});
    // The unspoiled file must parse, or a fault below might not come from the damage done to it.
    ASSERT_NO_THROW(ParseIconFile(Good));
    for (const TDamage& C : Cases) {
        SCOPED_TRACE(C.What);
        // A fresh copy per case keeps one case's damage out of the next.
        std::vector<uint8_t> F = Good;
        C.Spoil(F);
        try {
            ParseIconFile(F);
            ADD_FAILURE() << "read";
        } catch (const EInvalidGraphic& E) {
            // The whole text is compared, so damage that breaks several rules must be reported by
            // the check expected to come first.
            EXPECT_EQ(E.Message(), std::string("Icon image is not valid: ") + C.Fault);
        }
    }
}

TEST(IconFile, TheGroupDirectoryNumbersTheImages)
{
    const std::vector<uint8_t> File = MakeIconFile({{16, 0}, {32, 0}, {48, 0}});
    const std::vector<uint8_t> G = IconGroupDirectory(File, 3);
    // A group entry replaces the file's 4-byte data offset with a 2-byte number, which makes it 14
    // bytes: 6 + 3 * 14 = 48 for three images.
    ASSERT_EQ(G.size(), 6u + 3 * 14);
    EXPECT_TRUE(std::equal(G.begin(), G.begin() + 6, File.begin()));
    for (size_t I = 0; I < 3; ++I) {
        SCOPED_TRACE(I);
        // Width .. byte size as in the file, then the number.
        EXPECT_TRUE(std::equal(G.begin() + 6 + 14 * ptrdiff_t(I), G.begin() + 6 + 14 * ptrdiff_t(I) + 12,
                               File.begin() + 6 + 16 * ptrdiff_t(I)));
        // The number is stored low byte first and counts from 1, so the entry at index 2 holds 3.
        EXPECT_EQ(G[6 + 14 * I + 12] | G[6 + 14 * I + 13] << 8, int(I + 1));
    }
}

} // namespace
