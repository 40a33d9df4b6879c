// Reading integers from texts that other programs wrote (registry settings).
#pragma once

#include <cstdint>
#include <string_view>

// The text as a decimal signed 32-bit integer: optional leading blanks, an
// optional sign, at least one digit and nothing after the digits. False when
// the text is not such an integer or its value does not fit; Value is then
// left unchanged.
bool TryStrToInt(std::wstring_view Text, int32_t& Value);

inline int32_t StrToIntDef(std::wstring_view Text, int32_t Default)
{
    int32_t V = Default;
    return TryStrToInt(Text, V) ? V : Default;
}
