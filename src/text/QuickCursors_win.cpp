#include "text/QuickCursors_win.h"

#include "base/Debug.h"
#include "formlib/Forms.h"
#include "display/QuickDispMetrics.h"
#include "display/SettingsChanged.h"
#include "text/QuickFont.h"

#include <algorithm>
#include <cstring>

HCURSOR (*CreateCursorProc)(const uint32_t*, int32_t, int32_t, POINT) = CreateCursorFromDIB;

namespace {

TQuickFont* CursorFont = nullptr;
int32_t SizeW = 0, SizeH = 0;
int32_t SizedForPPI = 0; // the "Cursors PPI" SizeW and SizeH follow
std::vector<int32_t> Built;
bool StartupDone = false;

const char* const CursorFontFile = "KVCursors.kvfont";

// Created on first use and kept until ResetCursors deletes it, after which the next call makes a
// new one.
TQuickFont& TheCursorFont()
{
    if (!CursorFont) {
        CursorFont = new TQuickFont();
        CursorFont->SetName(CursorFontFile);
        CursorFont->SetRenderFlags(CursorFont->RenderFlags() | 0x20);
        CursorFont->SetWeightAspect(1.0f);
        CursorFont->SetHeight(16);
        CursorFont->SetHinting(QFH_Internal);
    }
    return *CursorFont;
}

void FixCursorSize()
{
    if (SizeW > 0) return;
    SizedForPPI = CursorsPPI;
    CursorSizeFor(GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR), CursorsPPI, SizeW, SizeH);
}

bool SystemCursorShadow()
{
    BOOL On = FALSE;
    return SystemParametersInfoW(SPI_GETCURSORSHADOW, 0, &On, 0) && On;
}

// The glyphs of the cursors prepared but not made yet.
std::vector<std::pair<int32_t, uint16_t>> Prepared;

void DropPrepared(int32_t Index)
{
    std::erase_if(Prepared, [Index](const auto& P) { return P.first == Index; });
}

void NoteBuilt(int32_t Index)
{
    // Keeps each index in the list once, however often its cursor is rebuilt.
    if (std::find(Built.begin(), Built.end(), Index) == Built.end()) Built.push_back(Index);
}

} // namespace

HCURSOR CreateCursorFromDIB(const uint32_t* Pixels, int32_t Width, int32_t Height, POINT Hotspot)
{
    if (!Pixels || Width <= 0 || Height <= 0 || Width > MaxCursorSide || Height > MaxCursorSide) return nullptr;
    // The mask is empty: the colour bitmap's alpha alone shapes the cursor.
    std::vector<uint8_t> MaskBits(size_t((Width + 15) / 16 * 2) * size_t(Height), 0);
    // CreateBitmap expects monochrome rows padded to 16 bits, so a width of 33 takes 6 bytes a
    // row.
    HBITMAP Mask = CreateBitmap(Width, Height, 1, 1, MaskBits.data());
    BITMAPV5HEADER H{};
    H.bV5Size = sizeof(H);
    H.bV5Width = Width;
    // A negative height makes the bitmap top-down, matching the row order of Pixels.
    H.bV5Height = -Height;
    H.bV5Planes = 1;
    H.bV5BitCount = 32;
    H.bV5Compression = BI_BITFIELDS;
    H.bV5RedMask = 0x00FF0000;
    H.bV5GreenMask = 0x0000FF00;
    H.bV5BlueMask = 0x000000FF;
    H.bV5AlphaMask = 0xFF000000;
    void* Bits = nullptr;
    // With DIB_RGB_COLORS no device context is needed.
    HBITMAP Colour = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&H), DIB_RGB_COLORS, &Bits, nullptr, 0);
    HCURSOR Cursor = nullptr;
    if (Mask && Colour && Bits) {
        std::memcpy(Bits, Pixels, size_t(Width) * size_t(Height) * 4);
        GdiFlush();
        ICONINFO Info{};
        Info.fIcon = FALSE;
        // Keeps the hotspot inside the picture: x = 40 in a 32-wide cursor becomes 31.
        Info.xHotspot = DWORD(std::clamp<LONG>(Hotspot.x, 0, Width - 1));
        Info.yHotspot = DWORD(std::clamp<LONG>(Hotspot.y, 0, Height - 1));
        Info.hbmMask = Mask;
        Info.hbmColor = Colour;
        Cursor = CreateIconIndirect(&Info);
    }
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it
    // succeeded.
    if (Mask) DeleteObject(Mask);
    if (Colour) DeleteObject(Colour);
    return Cursor;
}

HCURSOR BuildCursor(uint16_t Glyph, int32_t Index, int32_t Colour, TQuickFont* Font)
{
    if (Glyph == 0) return nullptr;
    TQuickFont& F = Font ? *Font : TheCursorFont();
    FixCursorSize();
    TCursorImage Image;
    if (DrawCursorImage(F, Glyph, Colour, SystemCursorShadow(), CursorGlyphHeight(SizeW, SizeH), Image) !=
        TCursorDraw::Drawn)
        return nullptr;
    HCURSOR C = CreateCursorProc(Image.Pixels.data(), Image.Size, Image.Size, POINT{Image.HotX, Image.HotY});
    // With CursorReturnOnly the caller receives the handle, and neither the table nor the lists
    // are touched.
    if (!C || Index == CursorReturnOnly) return C;
    // Without a screen nothing would own the cursor, so it is destroyed here.
    if (!Screen) {
        DestroyCursor(C);
        return nullptr;
    }
    // The pending entry is dropped because a finished cursor now replaces it.
    DropPrepared(Index);
    Screen->SetCursors(Index, C);
    NoteBuilt(Index);
    return C;
}

namespace {

// A cursor that cannot be made keeps the platform's; it never stops the
// start-up that builds it.
void BuildOne(int32_t Index)
{
    try {
        BuildCursor(CursorGlyph(Index, GUIInputDeviceType), Index, -1);
    } catch (...) {
        ReportException(L"building a cursor");
    }
}

// Called by the screen's table when a prepared index is first asked for,
// from a window procedure: nothing may escape.
HCURSOR MakePrepared(int Index)
{
    // Building with CursorReturnOnly leaves Prepared alone, so the loop's references stay valid
    // during the call. The entry is removed only after the loop has ended.
    HCURSOR C = nullptr;
    for (const auto& [I, Glyph] : Prepared)
        if (I == Index) {
            try {
                C = BuildCursor(Glyph, CursorReturnOnly, -1);
            } catch (...) {
                ReportException(L"making a cursor");
            }
            break;
        }
    DropPrepared(Index);
    // A failed index leaves Built too, so BuiltCursorIndices no longer reports it and ResetCursors
    // does not touch it.
    if (!C) std::erase(Built, Index);
    return C;
}

void PrepareOne(int32_t Index)
{
    const uint16_t Glyph = CursorGlyph(Index, GUIInputDeviceType);
    // Leaving here, or after a failed measurement, registers nothing, so the table entry stays as
    // it was.
    if (Glyph == 0 || !Screen) return;
    try {
        // Measured now, so that a cursor the font cannot give is never
        // offered; the picture and the platform cursor are made when the
        // index is first asked for.
        TQuickFont& F = TheCursorFont();
        FixCursorSize();
        int32_t Size = 0, OX = 0, OY = 0;
        if (MeasureCursorImage(F, Glyph, SystemCursorShadow(), CursorGlyphHeight(SizeW, SizeH), Size, OX, OY) !=
            TCursorDraw::Drawn)
            return;
        DropPrepared(Index);
        Prepared.emplace_back(Index, Glyph);
        Screen->SetCursorMaker(Index, MakePrepared);
        NoteBuilt(Index);
    } catch (...) {
        ReportException(L"preparing a cursor");
    }
}

} // namespace

void BuildCursors()
{
    // Both ranges include indices with glyph 0, which BuildCursor turns away before drawing.
    for (int32_t I = FirstToolkitCursor; I <= LastToolkitCursor; ++I) BuildOne(I);
    for (int32_t I = LastStandardCursor; I <= 0; ++I) BuildOne(I);
}

namespace {

void CursorSettingsChanged(uint32_t Changes)
{
    if (Changes & scCursors) ReloadCursors();
}

} // namespace

void PrepareCursors()
{
    // A changed input device type rebuilds the cursors while they exist.
    SubscribeSettingsChanged(CursorSettingsChanged);
    for (int32_t I = FirstToolkitCursor; I <= LastToolkitCursor; ++I) PrepareOne(I);
    for (int32_t I = LastStandardCursor; I <= 0; ++I) PrepareOne(I);
}

const std::vector<int32_t>& BuiltCursorIndices() { return Built; }

void ResetCursors()
{
    UnsubscribeSettingsChanged(CursorSettingsChanged);
    if (Screen)
        for (int32_t I : Built) Screen->SetCursors(I, nullptr);
    Built.clear();
    Prepared.clear();
    delete CursorFont;
    CursorFont = nullptr;
}

void ReloadCursors()
{
    // Does nothing before any cursor is built or prepared. Otherwise all indices are built
    // immediately, including those that were only waiting to be made.
    if (!Built.empty()) BuildCursors();
}

int32_t CursorWidth() { return SizeW; }
int32_t CursorHeight() { return SizeH; }

void CursorsStartup()
{
    // A repeated start is ignored until CursorsShutdown, and cursors that already exist are not
    // prepared again.
    if (StartupDone) return;
    StartupDone = true;
    if (Built.empty()) PrepareCursors();
}

void ReleaseCursorHandles()
{
    // Every built index is either still prepared or holds a platform cursor.
    if (Built.size() == Prepared.size() || !Screen) return;
    const std::vector<int32_t> Indices = Built; // the loop may drop from Built
    for (int32_t I : Indices) {
        if (std::any_of(Prepared.begin(), Prepared.end(), [I](const auto& P) { return P.first == I; })) continue;
        // The glyph was measured when the index was first prepared; the
        // maker draws it again on next use.
        const uint16_t Glyph = CursorGlyph(I, GUIInputDeviceType);
        if (Glyph == 0) {
            Screen->SetCursors(I, nullptr);
            std::erase(Built, I);
            continue;
        }
        // Destroys the made cursor.
        Screen->SetCursorMaker(I, MakePrepared);
        Prepared.emplace_back(I, Glyph);
    }
}

void FreeCursorFontAtUnload()
{
    if (!CursorFont) return;
    CursorFont->AbandonEngineFont();
    delete CursorFont;
    CursorFont = nullptr;
}

void FollowCursorSettings()
{
    if (SizeW == 0 || CursorsPPI == SizedForPPI) return;
    ResetCursors();
    SizeW = SizeH = 0;
    PrepareCursors();
}

void CursorsShutdown()
{
    ResetCursors();
    StartupDone = false;
    SizeW = SizeH = 0;
}
