// Bitmap lists read from form descriptions: the strip as base64 PNG data,
// its frame count and draw mode, and the binary values of the description
// format with their errors.
#include "graphics/BmpLists.h"
#include "graphics/DIBGraphic_win.h"
#include "formlib/FormReader.h"
#include "base/Errors.h"
#include "TestImages.h"
#include "support/Base64.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace {

// The description's root: a plain component.
class TListHolder : public TComponent {
public:
    using TComponent::TComponent;
};

// Keeps the bytes of its Data property.
class TBinaryProbe : public TComponent {
public:
    using TComponent::TComponent;
    std::vector<uint8_t> Data;
};

// Concatenation by appending (GCC 12 warns falsely on chains of operator+).
std::string Join(std::initializer_list<std::string_view> Parts)
{
    std::string Out;
    for (std::string_view P : Parts) Out.append(P);
    return Out;
}

// A 96 x 16 strip of six frames, frame F red F * 40, alpha opaque.
TBytes StripPng()
{
    TPngSpec S;
    S.Width = 96;
    S.Height = 16;
    // Green is the row number and blue is 7 everywhere, so a pixel's colour tells both its frame
    // and its row. Red reaches 200 in the last frame.
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 96; ++X) S.Samples.insert(S.Samples.end(), {uint16_t(X / 16 * 40), uint16_t(Y), 7, 255});
    return MakePNG(S);
}

// Registers the classes once, then lets each test parse form text: Read returns the finished root,
// ErrorOf the message of a failed read. Components found through a root belong to it, so tests
// keep the root alive while they use them.
class BmpListDescription : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The bitmaps' start-up registers the list with the descriptions.
        DIBGraphicStartup();
        // Read builds the holder itself and passes it to ReadForm; the probe is created while
        // reading, so it is registered with a factory.
        RegisterComponentClass("TListHolder", "TComponent", nullptr);
        RegisterComponentClass("TBinaryProbe", "TComponent", &ComponentFactory<TBinaryProbe>);
        // The cast relies on the property being registered for TBinaryProbe, so C is one.
        RegisterComponentProperty("TBinaryProbe", "Data", [](TComponent* C, const TPropValue& V, TReader&) {
            static_cast<TBinaryProbe*>(C)->Data = V.AsBinary();
        });
    }

    // The root has no owner and is held by the unique_ptr, so a throwing ReadForm destroys it on
    // the way out.
    std::unique_ptr<TListHolder> Read(const std::string& Text)
    {
        auto Root = std::make_unique<TListHolder>(nullptr);
        ReadForm(Root.get(), TFormDescription{Text, {}});
        return Root;
    }

    // Catches EReadError alone; another exception type escapes and fails the test. The fallback
    // text equals none of the expected messages, so a value accepted by mistake shows as a
    // mismatch.
    std::string ErrorOf(const std::string& Text)
    {
        try {
            Read(Text);
        } catch (const EReadError& E) {
            return E.what();
        }
        return "no error";
    }
};

TEST_F(BmpListDescription, StripAndFrameSizeAreRead)
{
    ASSERT_TRUE(IsComponentClassRegistered("TDIBmpList"));
    // Broken into lines of 64 digits, so the value also runs over several lines of the form.
    const std::string Png = Base64(StripPng(), 64);
    auto Root = Read(Join({"Holder: TListHolder {\n"
                           "  Buttons: TDIBmpList {\n"
                           "    Tag = 3\n"
                           "    Glyph = <", Png, ">\n"
                           "    Glyph.ILCount = 6\n"
                           "    Glyph.DrawMode = dmAlphaBlend\n"
                           "  }\n"
                           "  # streamed sizes stay: they come after the strip\n"
                           "  Sized: TDIBmpList {\n"
                           "    Glyph = <", Png, ">\n"
                           "    Glyph.ILCount = 6\n"
                           "    DefaultWidth = 20\n"
                           "    DefaultHeight = 18\n"
                           "  }\n"
                           "}\n"}));
    auto* L = dynamic_cast<TDIBmpList*>(Root->FindComponent(L"Buttons"));
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(L->Owner(), Root.get());
    EXPECT_EQ(L->Tag, 3);
    ASSERT_EQ(L->Glyph()->Width(), 96);
    ASSERT_EQ(L->Glyph()->Height(), 16);
    EXPECT_EQ(L->Glyph()->ILCount(), 6);
    EXPECT_EQ(L->Glyph()->DrawMode, dmAlphaBlend);
    // The text for Buttons sets no sizes, so these come from the strip: 96 / 6 frames = 16 wide,
    // and its full height of 16.
    EXPECT_EQ(L->DefaultWidth, 16);
    EXPECT_EQ(L->DefaultHeight, 16);
    // Samples column 3, row 5 of each frame. Green is 5 from the row and red is F * 40, so frame 2
    // (red 80, 0x50) expects 0xFF500507.
    for (int F = 0; F < 6; ++F) EXPECT_EQ(L->Glyph()->GetPixel(F * 16 + 3, 5), 0xFF000507u | uint32_t(F * 40) << 16) << F;

    auto* S = dynamic_cast<TDIBmpList*>(Root->FindComponent(L"Sized"));
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->DefaultWidth, 20);
    EXPECT_EQ(S->DefaultHeight, 18);
    // Its description names no draw mode, so this is the default.
    EXPECT_EQ(S->Glyph()->DrawMode, dmNormal);
}

TEST_F(BmpListDescription, BinaryValuesDecode)
{
    // Covers both kinds of padding, an empty value, blanks and line breaks between digits, and the
    // digits + and /. The value with zero bytes is given an explicit length, because a plain
    // literal would end at the first zero.
    const struct { const char* Value; std::string Bytes; } Cases[] = {
        {"<TWFu>", "Man"},
        {"<TWE=>", "Ma"},
        {"<TQ==>", "M"},
        {"<>", ""},
        {"< TW\tFu\r\n   bWFu >", "Manman"},
        {"<AP8A/w==>", std::string("\0\xFF\0\xFF", 4)},
        {"<+/+/>", "\xFB\xFF\xBF"},
    };
    for (const auto& C : Cases) {
        auto Root = Read(Join({"H: TListHolder {\n  P: TBinaryProbe {\n    Data = ", C.Value, "\n  }\n}\n"}));
        auto* P = static_cast<TBinaryProbe*>(Root->FindComponent(L"P"));
        EXPECT_EQ(std::string(P->Data.begin(), P->Data.end()), C.Bytes) << C.Value;
    }
}

TEST_F(BmpListDescription, BadValuesNameTheirLine)
{
    // Puts the value on the third line of the form, with Tag = x behind it. That tag is invalid
    // too, so a value that is accepted leads to an error on a later line, which shows that line
    // breaks inside the value were counted.
    const auto Probe = [](const std::string& Value) {
        return Join({"H: TListHolder {\n  P: TBinaryProbe {\n    Data = ", Value, "\n    Tag = x\n  }\n}\n"});
    };
    const auto List = [](const std::string& Value) {
        return Join({"H: TListHolder {\n  L: TDIBmpList {\n    Glyph = ", Value, "\n  }\n}\n"});
    };
    TBytes Broken = StripPng();
    // XOR with a nonzero value is sure to change the byte, while the stored CRCs stay as they
    // were; the checksum case needs that.
    Broken[Broken.size() / 2] ^= 0x55;
    const struct { std::string Text; std::string Message; } Cases[] = {
        {Probe("<TWF>"), "Line 3: Invalid base64 data"},            // a short group
        {Probe("<TQ=u>"), "Line 3: Invalid base64 data"},           // data after padding
        {Probe("<TQ==TWFu>"), "Line 3: Invalid base64 data"},       // a group after the end
        {Probe("<T=Fu>"), "Line 3: Invalid base64 data"},           // padding too early
        {Probe("<TW*u>"), "Line 3: Invalid base64 data"},
        {Probe("<TWFu\n TWFu\n #>"), "Line 5: Invalid base64 data"}, // lines inside are counted
        {"H: TListHolder {\n  P: TBinaryProbe {\n    Data = <TWFu\n", "Line 4: Unterminated binary value"},
        {Probe("<TWFu> x"), "Line 3: End of line expected"},
        {Probe("<TWFu\nTWFu>"), "Line 5: Invalid property value"},  // the Tag after it
        {Probe("\"TWFu\""), "Line 3: Invalid property value"},      // a string is not binary
        {List("\"strip.png\""), "Line 3: Invalid property value"},
        {List("<TWFu>"), "Line 3: PNG signature is invalid"},
        {List(Join({"<", Base64(Broken), ">"})), "Line 3: PNG checksum error"},
        {"H: TListHolder {\n  L: TDIBmpList {\n    Glyph.DrawMode = dmOdd\n  }\n}\n", "Line 3: Invalid property value"},
    };
    // Compares whole messages, so a wrong line number fails as well as a wrong text.
    for (const auto& C : Cases) EXPECT_EQ(ErrorOf(C.Text), C.Message) << C.Text;
}

}  // namespace
