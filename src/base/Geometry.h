// Rectangles as every layer passes them: left and top inside, right and
// bottom outside.
#pragma once

#include <cstdint>

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};
