// Binary values of form descriptions as the tests write them: base64 (RFC
// 4648), optionally broken into indented lines as a description may have
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::string Base64(const std::vector<uint8_t>& B, size_t LineLength = 0)
{
    static const char* Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string Out;
    for (size_t I = 0; I < B.size(); I += 3) {
        const uint32_t G = uint32_t(B[I]) << 16 | (I + 1 < B.size() ? B[I + 1] << 8 : 0) | (I + 2 < B.size() ? B[I + 2] : 0);
        for (size_t K = 0; K < 4; ++K) Out += K <= B.size() - I ? Digits[G >> (18 - 6 * K) & 63] : '=';
        if (LineLength && (I / 3 + 1) % (LineLength / 4) == 0 && I + 3 < B.size()) Out += "\n      ";
    }
    return Out;
}
