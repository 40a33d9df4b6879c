// Copies and blends between bitmaps and device contexts through GDI.
#include "graphics/DIBDevice.h"
#include "graphics/DIBmp.h"

#include <windows.h>

namespace {
BLENDFUNCTION Blend(uint8_t A, bool PerPixel)
{
    BLENDFUNCTION F{};
    F.BlendOp = AC_SRC_OVER;
    F.SourceConstantAlpha = A;
    // With AC_SRC_ALPHA, GDI expects the source colours to be premultiplied already.
    F.AlphaFormat = PerPixel ? AC_SRC_ALPHA : 0;
    return F;
}
}  // namespace

void DIBAlphaBlendBitmaps(TDIB& Src, const TRect& S, TDIB& Dest, int32_t X, int32_t Y, uint8_t A, bool PerPixel)
{
    if (S.Width() <= 0 || S.Height() <= 0 || Src.External() || Dest.External()) return;
    Src.MakeSection();
    // The device contexts are asked for after both calls, since these settle which stores the
    // bitmaps draw from.
    Dest.MakeUnique(false);
    if (!Src.DC() || !Dest.DC()) return;
    ::AlphaBlend(static_cast<HDC>(Dest.DC()), X + Dest.OriginX(), Y + Dest.OriginY(), S.Width(), S.Height(),
                 static_cast<HDC>(Src.DC()), S.Left + Src.OriginX(), S.Top + Src.OriginY(), S.Width(), S.Height(),
                 Blend(A, PerPixel));
}

void TDIB::CopyToDC(void* DC, int32_t X, int32_t Y, const TRect& S)
{
    // Caller memory has no BITMAPINFO of its own to hand to GDI.
    if (FWidth == 0 || FHeight == 0 || GetEmpty() || FExternal) return;
    const int32_t SL = S.Left + FOriginX, ST = S.Top + FOriginY;
    // SetDIBitsToDevice counts source rows from the bottom, so the first row is turned over: of
    // 100 rows, 10 rows from row 20 on start at 100 - 30 = 70. BitBlt counts from the top and
    // takes ST as it is.
    if (FImage->MemoryOnly) {
        ::SetDIBitsToDevice(static_cast<HDC>(DC), X, Y, S.Width(), S.Height(), SL, FHeight - (ST + S.Height()), 0,
                            FHeight, FImage->Bits, reinterpret_cast<const BITMAPINFO*>(FImage->BitmapInfo),
                            DIB_RGB_COLORS);
    } else {
        ::BitBlt(static_cast<HDC>(DC), X, Y, S.Width(), S.Height(), static_cast<HDC>(FImage->DC), SL, ST, SRCCOPY);
    }
}

void TDIB::AlphaBlendToDC(void* DC, int32_t X, int32_t Y, const TRect& S, int32_t Opacity)
{
    // Opacity 0 would draw nothing, and caller memory cannot be selected into a device context.
    if (Opacity == 0 || S.Width() <= 0 || S.Height() <= 0 || GetEmpty() || FExternal) return;
    // A negative opacity blends by its magnitude and ignores the pixels' alpha, as the negative
    // values of BlendTo do.
    const int32_t Abs = Opacity < 0 ? -Opacity : Opacity;
    const uint8_t A = static_cast<uint8_t>(Abs > 255 ? 255 : Abs);
    MakeSection();
    if (!FImage->DC) return;
    ::AlphaBlend(static_cast<HDC>(DC), X, Y, S.Width(), S.Height(), static_cast<HDC>(FImage->DC), S.Left + FOriginX,
                 S.Top + FOriginY, S.Width(), S.Height(), Blend(A, FBitCount == 32 && Opacity >= 0));
}
