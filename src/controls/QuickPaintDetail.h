// What the paint pipeline shares with the control bases' own paint and
// alignment code: rectangle arithmetic that keeps the unlimited rectangle
// intact, the rectangles of a DC's clip region, the root's paint list. Not
// for users of the toolkit; QuickControls.h does not include it.
#pragma once

#include "controls/QuickPaint.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace quickpaint {

inline constexpr int32_t Unlimited = 2147483647;
inline const TRect UnlimitedRect{-Unlimited, -Unlimited, Unlimited, Unlimited};

// Empty results keep the corner of the overlap, never a negative size.
inline TRect Intersect(const TRect& A, const TRect& B)
{
    TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
    if (R.Right < R.Left) R.Right = R.Left;
    if (R.Bottom < R.Top) R.Bottom = R.Top;
    return R;
}

inline TRect Moved(TRect R, int DX, int DY)
{
    // Saturating, so the unlimited rectangle survives a move.
    auto Add = [](int32_t V, int32_t D) {
        int64_t S = int64_t(V) + D;
        return int32_t(std::clamp<int64_t>(S, -Unlimited, Unlimited));
    };
    return TRect{Add(R.Left, DX), Add(R.Top, DY), Add(R.Right, DX), Add(R.Bottom, DY)};
}

// The rectangles of the DC's clip region in logical coordinates; a fixed
// buffer, so painting per clip rectangle allocates nothing.
struct TClipRects {
    static constexpr int Max = 64;
    RECT R[Max];
    int Count = 0;
};

// Without a clip region: the clip box, when it is not empty.
void GetClipRects(HDC DC, TClipRects& Out);

// Runs Body once per rectangle of the DC's clip region that meets the
// bitmap's clip, with the bitmap clipped to it; the caller restores the clip.
template <class F>
void ForEachClipRect(HDC DC, TDIB& DIB, F&& Body)
{
    TClipRects Rects;
    GetClipRects(DC, Rects);
    const TRect Inner = DIB.ClipRect();
    for (int I = 0; I < Rects.Count; ++I) {
        TRect Part = Intersect(Inner, FromRECT(Rects.R[I]));
        if (IsRectEmpty(Part)) continue;
        DIB.SetClipRect(Part, 1);
        Body();
    }
}

// The list of the paint root above C (C's own when there is none), made on
// first use; null when that control has no toolkit canvas.
TQuickPaintList* RootList(TControl* C);

}  // namespace quickpaint
