// UTF-8 and wide-text conversion. Wide texts are UTF-16 where wchar_t has 16
// bits (Windows) and UTF-32 elsewhere. Malformed input never fails: each bad
// sequence becomes U+FFFD, as the platform's converters do.
#pragma once

#include <string>
#include <string_view>

std::wstring Utf8ToWide(std::string_view Text);
std::string WideToUtf8(std::wstring_view Text);
