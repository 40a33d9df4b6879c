/*
 * Fills the table CursorBitmapOps with four functions that carry a scratch TDIB as an opaque
 * pointer. Acquire hands out a zeroed square with four bytes per pixel, Blur and Unpremultiply
 * work on its whole area, and Release gives it back.
 */
#include "graphics/DIBCursorOps.h"

#include "graphics/DIBmp.h"
#include "text/QuickCursors.h"

#include <cstring>

namespace {

void* Acquire(int32_t Size, uint8_t** Pixels, int32_t* Stride)
{
    TDIB* D = AcquireScratchDIB(Size, Size, true);
    if (!D) return nullptr;
    if (!D->Bits()) {
        ReleaseScratchDIB(D);
        return nullptr;
    }
    for (int32_t Y = 0; Y < Size; ++Y) std::memset(D->ScanLine(Y), 0, size_t(Size) * 4);
    *Pixels = D->Bits();
    *Stride = D->WidthBytes();
    return D;
}

void Blur(void* Bitmap, int32_t Size, int32_t MW, int32_t MH, int32_t AX, int32_t AY)
{
    static_cast<TDIB*>(Bitmap)->BoxBlur(TRect{0, 0, Size, Size}, MW, MH, AX, AY);
}

void Unpremultiply(void* Bitmap, int32_t Size) { static_cast<TDIB*>(Bitmap)->Unpremultiply(TRect{0, 0, Size, Size}); }

void Release(void* Bitmap) { ReleaseScratchDIB(static_cast<TDIB*>(Bitmap)); }

} // namespace

void InstallDIBCursorOps() { CursorBitmapOps = {Acquire, Blur, Unpremultiply, Release}; }

void RemoveDIBCursorOps()
{
    // Only a table that still holds this Acquire is emptied, so another set installed meanwhile
    // stays.
    if (CursorBitmapOps.Acquire == Acquire) CursorBitmapOps = {};
}
