/*
 * Parses a decimal integer strictly in one pass, storing the result only after the last character
 * has been accepted.
 */
#include "base/IntConv.h"

bool TryStrToInt(std::wstring_view Text, int32_t& Value)
{
    size_t I = 0;
    while (I < Text.size() && (Text[I] == L' ' || Text[I] == L'\t')) ++I;
    bool Negative = false;
    if (I < Text.size() && (Text[I] == L'-' || Text[I] == L'+')) Negative = Text[I++] == L'-';
    if (I == Text.size()) return false;
    // Accumulate as a magnitude so that -2147483648 fits.
    uint32_t Limit = Negative ? 2147483648u : 2147483647u;
    uint32_t Magnitude = 0;
    for (; I < Text.size(); ++I) {
        wchar_t C = Text[I];
        if (C < L'0' || C > L'9') return false;
        uint32_t Digit = uint32_t(C - L'0');
        // Tested before multiplying, so nothing wraps: for limit 2147483647 and digit 8 the
        // quotient is 214748363, so 2147483648 is refused.
        if (Magnitude > (Limit - Digit) / 10) return false;
        Magnitude = Magnitude * 10 + Digit;
    }
    Value = Negative ? int32_t(0u - Magnitude) : int32_t(Magnitude);
    return true;
}
