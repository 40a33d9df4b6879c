// What a test can read of a cursor handle: whether it is alive, whether it
// is an icon or a cursor, the size and bit depth of its colour bitmap and
// its hotspot.
#pragma once

#include <windows.h>

namespace host {

struct CursorShape {
    bool Ok = false, Icon = true;
    int Width = 0, Height = 0, BitCount = 0;
    POINT Hot{};
};

// GetIconInfo hands out copies of the bitmaps: they are freed here.
inline CursorShape ShapeOf(HCURSOR C)
{
    CursorShape S;
    ICONINFO I{};
    if (!C || !GetIconInfo(C, &I)) return S;
    S.Ok = true;
    S.Icon = I.fIcon;
    S.Hot = {LONG(I.xHotspot), LONG(I.yHotspot)};
    BITMAP B{};
    if (I.hbmColor && GetObjectW(I.hbmColor, sizeof(B), &B)) {
        S.Width = B.bmWidth;
        S.Height = B.bmHeight;
        S.BitCount = B.bmBitsPixel;
    }
    if (I.hbmColor) DeleteObject(I.hbmColor);
    if (I.hbmMask) DeleteObject(I.hbmMask);
    return S;
}

} // namespace host
