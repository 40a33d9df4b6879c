/*
 * Pins the conversion between UTF-8 and wide strings in both directions: well-formed text must
 * survive the round trip, and malformed bytes must become U+FFFD.
 */
#include "base/TextConv.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConv, RoundTripsEveryPlane)
{
    const std::wstring Texts[] = {L"", L"plain", L"caf\u00e9 \u20ac", std::wstring(L"a") + wchar_t(0x4E2D),
                                  Utf8ToWide("\xF0\x9F\x8E\xB9 keys")};
    for (const std::wstring& T : Texts) EXPECT_EQ(Utf8ToWide(WideToUtf8(T)), T);
    EXPECT_EQ(WideToUtf8(Utf8ToWide("\xF0\x9F\x8E\xB9")), "\xF0\x9F\x8E\xB9");
    // U+1F3B9 lies above U+FFFF, so it takes a surrogate pair where wchar_t has 16 bits and one
    // unit where it has 32.
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x8E\xB9").size(), sizeof(wchar_t) == 2 ? 2u : 1u);
}

TEST(TextConv, MalformedInputBecomesReplacementCharacters)
{
    struct Case { const char* In; const wchar_t* Out; };
    // One ill-formed sequence gives one U+FFFD, not one per byte: ED A0 80 becomes a single
    // character. The first literal is split so that its b is not read as a further hex digit of
    // \x80.
    const Case Cases[] = {
        {"a\x80" "b", L"a\uFFFDb"},            // stray continuation byte
        {"\xC3", L"\uFFFD"},                   // truncated at the end
        {"\xC3(", L"\uFFFD("},                 // truncated before a plain byte
        {"\xC0\xAF", L"\uFFFD"},               // overlong
        {"\xED\xA0\x80", L"\uFFFD"},           // encoded surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD"},       // above U+10FFFF
        {"\xFF", L"\uFFFD"},
    };
    for (const Case& C : Cases) EXPECT_EQ(Utf8ToWide(C.In), C.Out) << C.In;
}

} // namespace
