/*
 * Converts between UTF-8 and wide text one code point at a time: each loop gathers a code point,
 * checks it and passes it to the appender for the other encoding. Whatever is not a valid code
 * point is swapped for the replacement character first, so the appenders make no checks of their
 * own.
 */
#include "base/TextConv.h"

#include <cstdint>

namespace {

constexpr char32_t Replacement = 0xFFFD;

void AppendWide(std::wstring& Out, char32_t C)
{
    // A surrogate pair is needed only for 16-bit units: U+1F600 less 0x10000 is 0xF600, whose
    // upper bits give D83D and lower ten bits DE00.
    if constexpr (sizeof(wchar_t) == 2) {
        if (C >= 0x10000) {
            C -= 0x10000;
            Out.push_back(wchar_t(0xD800 + (C >> 10)));
            Out.push_back(wchar_t(0xDC00 + (C & 0x3FF)));
            return;
        }
    }
    Out.push_back(wchar_t(C));
}

void AppendUtf8(std::string& Out, char32_t C)
{
    if (C < 0x80) {
        Out.push_back(char(C));
    } else if (C < 0x800) {
        Out.push_back(char(0xC0 | (C >> 6)));
        Out.push_back(char(0x80 | (C & 0x3F)));
    } else if (C < 0x10000) {
        Out.push_back(char(0xE0 | (C >> 12)));
        Out.push_back(char(0x80 | ((C >> 6) & 0x3F)));
        Out.push_back(char(0x80 | (C & 0x3F)));
    } else {
        Out.push_back(char(0xF0 | (C >> 18)));
        Out.push_back(char(0x80 | ((C >> 12) & 0x3F)));
        Out.push_back(char(0x80 | ((C >> 6) & 0x3F)));
        Out.push_back(char(0x80 | (C & 0x3F)));
    }
}

} // namespace

std::wstring Utf8ToWide(std::string_view Text)
{
    std::wstring Out;
    Out.reserve(Text.size());
    const auto* P = reinterpret_cast<const uint8_t*>(Text.data());
    const uint8_t* End = P + Text.size();
    while (P < End) {
        uint8_t B = *P;
        if (B < 0x80) {
            Out.push_back(wchar_t(B));
            ++P;
            continue;
        }
        int Len;
        char32_t C, Min;
        // Min is the smallest value that needs this length; it exposes overlong forms such as C0
        // 80, which decodes to 0.
        if ((B & 0xE0) == 0xC0) { Len = 2; C = B & 0x1F; Min = 0x80; }
        else if ((B & 0xF0) == 0xE0) { Len = 3; C = B & 0x0F; Min = 0x800; }
        else if ((B & 0xF8) == 0xF0) { Len = 4; C = B & 0x07; Min = 0x10000; }
        else { AppendWide(Out, Replacement); ++P; continue; }
        int I = 1;
        for (; I < Len && P + I < End && (P[I] & 0xC0) == 0x80; ++I)
            C = (C << 6) | (P[I] & 0x3F);
        if (I < Len || C < Min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) {
            // A truncated, overlong or out-of-range sequence: replace what was
            // consumed so far and resynchronise on the next byte.
            AppendWide(Out, Replacement);
            P += I;
            continue;
        }
        AppendWide(Out, C);
        P += Len;
    }
    return Out;
}

std::string WideToUtf8(std::wstring_view Text)
{
    std::string Out;
    Out.reserve(Text.size());
    for (size_t I = 0; I < Text.size(); ++I) {
        char32_t C = char32_t(Text[I]);
        if constexpr (sizeof(wchar_t) == 2) {
            C &= 0xFFFF;
            // A high surrogate joins only a low one directly after it; an unpaired one stays as it
            // is and is replaced below.
            if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size()) {
                char32_t D = char32_t(Text[I + 1]) & 0xFFFF;
                if (D >= 0xDC00 && D <= 0xDFFF) {
                    C = 0x10000 + ((C - 0xD800) << 10) + (D - 0xDC00);
                    ++I;
                }
            }
        }
        if ((C >= 0xD800 && C <= 0xDFFF) || C > 0x10FFFF) C = Replacement;
        AppendUtf8(Out, C);
    }
    return Out;
}
