/*
 * Turns colour values into RGB and names, wraps GDI fonts, brushes and pens in cached handles,
 * draws through a device context, and holds pictures whose class is picked from a registry of
 * factories. A change to a field that a handle is built from drops the handle, and Handle() builds
 * a new one when next asked. TCanvas listens to its three tools: a change takes the tool out of
 * the DC, and the drawing methods that need it select it again. TPicture finds a factory by
 * extension, clipboard format or class, fills a new graphic and only then replaces the one it
 * owns.
 */
#include "formlib/Graphics.h"

#include "base/TextConv.h"

#include <algorithm>
#include <cwctype>

// --- Colours ------------------------------------------------------------------

COLORREF ColorToRGB(TColor Color)
{
    // System colours carry 0xFF in the top byte, which makes the signed value negative; the low
    // byte is the GetSysColor index. clBtnFace is 0xFF00000F, so index 15 is asked for.
    if (Color < 0) return GetSysColor(Color & 0xFF);
    // The mask drops the top byte, so clNone (0x1FFFFFFF) comes out as white and clDefault
    // (0x20000000) as black. A caller that gives these two another meaning must test for them
    // before converting.
    return COLORREF(Color) & 0xFFFFFF;
}

namespace {

struct ColorName {
    TColor Value;
    const wchar_t* Name;
};

// Both lookups below scan this table and stop at the first match, so a colour constant added to
// the header has no name until it gets an entry here.
const ColorName ColorNames[] = {
    {clBlack, L"clBlack"}, {clMaroon, L"clMaroon"}, {clGreen, L"clGreen"}, {clOlive, L"clOlive"},
    {clNavy, L"clNavy"}, {clPurple, L"clPurple"}, {clTeal, L"clTeal"}, {clGray, L"clGray"},
    {clSilver, L"clSilver"}, {clRed, L"clRed"}, {clLime, L"clLime"}, {clYellow, L"clYellow"},
    {clBlue, L"clBlue"}, {clFuchsia, L"clFuchsia"}, {clAqua, L"clAqua"}, {clWhite, L"clWhite"},
    {clScrollBar, L"clScrollBar"}, {clBackground, L"clBackground"}, {clActiveCaption, L"clActiveCaption"},
    {clInactiveCaption, L"clInactiveCaption"}, {clMenu, L"clMenu"}, {clWindow, L"clWindow"},
    {clWindowFrame, L"clWindowFrame"}, {clMenuText, L"clMenuText"}, {clWindowText, L"clWindowText"},
    {clCaptionText, L"clCaptionText"}, {clActiveBorder, L"clActiveBorder"}, {clInactiveBorder, L"clInactiveBorder"},
    {clAppWorkSpace, L"clAppWorkSpace"}, {clHighlight, L"clHighlight"}, {clHighlightText, L"clHighlightText"},
    {clBtnFace, L"clBtnFace"}, {clBtnShadow, L"clBtnShadow"}, {clGrayText, L"clGrayText"},
    {clBtnText, L"clBtnText"}, {clInactiveCaptionText, L"clInactiveCaptionText"},
    {clBtnHighlight, L"clBtnHighlight"}, {cl3DDkShadow, L"cl3DDkShadow"}, {cl3DLight, L"cl3DLight"},
    {clInfoText, L"clInfoText"}, {clInfoBk, L"clInfoBk"}, {clNone, L"clNone"}, {clDefault, L"clDefault"},
};

bool SameText(const std::wstring& A, const std::wstring& B)
{
    // The size test must come first: std::equal walks the length of A and would read past the end
    // of a shorter B.
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [](wchar_t X, wchar_t Y) { return std::towupper(X) == std::towupper(Y); });
}

}   // namespace

// Color is written only on a match, so the caller's value survives an unknown name.
bool IdentToColor(const std::wstring& Ident, TColor& Color)
{
    for (const ColorName& C : ColorNames)
        if (SameText(Ident, C.Name)) {
            Color = C.Value;
            return true;
        }
    return false;
}

// Compares the raw value, not the RGB it stands for: clBtnFace is found as 0xFF00000F, while the
// RGB it is currently shown in is not mapped back to that name. Ident is left as it was on a miss.
bool ColorToIdent(TColor Color, std::wstring& Ident)
{
    for (const ColorName& C : ColorNames)
        if (C.Value == Color) {
            Ident = C.Name;
            return true;
        }
    return false;
}

// --- TFont --------------------------------------------------------------------

TFont::TFont() = default;

TFont::~TFont()
{
    FreeHandle();
}

void TFont::FreeHandle()
{
    if (FHandle) DeleteObject(FHandle);
    // Null is the sign for Handle() to build a new font.
    FHandle = nullptr;
}

void TFont::Changed()
{
    FreeHandle();
    if (OnChange) OnChange(this);
}

void TFont::Assign(TPersistent* Source)
{
    if (auto* F = dynamic_cast<TFont*>(Source)) {
        if (F == this) return;
        bool Same = FName == F->FName && FHeight == F->FHeight && FStyle == F->FStyle && FColor == F->FColor &&
                    FCharset == F->FCharset && FPitch == F->FPitch && PixelsPerInch == F->PixelsPerInch;
        // Equal fonts keep their handle, and listeners hear nothing.
        if (Same) return;
        // The fields are written directly, not through the setters, so that the whole copy fires
        // OnChange once instead of once per property. OnChange itself is not copied and stays with
        // its owner.
        FName = F->FName;
        FHeight = F->FHeight;
        FStyle = F->FStyle;
        FColor = F->FColor;
        FCharset = F->FCharset;
        FPitch = F->FPitch;
        PixelsPerInch = F->PixelsPerInch;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// The font keeps ownership of the result: callers must not delete it, and must ask again after a
// change instead of storing it.
HFONT TFont::Handle()
{
    if (!FHandle) {
        LOGFONTW L{};
        L.lfHeight = FHeight;
        L.lfWeight = (FStyle & fsBold) ? FW_BOLD : FW_NORMAL;
        L.lfItalic = (FStyle & fsItalic) != 0;
        L.lfUnderline = (FStyle & fsUnderline) != 0;
        L.lfStrikeOut = (FStyle & fsStrikeOut) != 0;
        L.lfCharSet = FCharset;
        L.lfQuality = DEFAULT_QUALITY;
        L.lfOutPrecision = OUT_DEFAULT_PRECIS;
        L.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        L.lfPitchAndFamily = FPitch == TFontPitch::fpFixed ? FIXED_PITCH : FPitch == TFontPitch::fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
        // lfFaceName holds LF_FACESIZE (32) characters with the terminator, so a longer name is
        // cut to 31.
        lstrcpynW(L.lfFaceName, FName.c_str(), LF_FACESIZE);
        FHandle = CreateFontIndirectW(&L);
    }
    return FHandle;
}

void TFont::SetName(const std::wstring& Value)
{
    // An empty name is ignored and the former one stays.
    if (FName == Value || Value.empty()) return;
    FName = Value;
    Changed();
}

int TFont::Size() const
{
    // With the default height of -11 at 96 pixels per inch, 11 × 72 / 96 = 8.25 is rounded to size
    // 8. A positive height gives a negative size.
    return -MulDiv(FHeight, 72, PixelsPerInch);
}

void TFont::SetSize(int Value)
{
    // MulDiv rounds to the nearest integer: size 8 at 96 pixels per inch is 10.67, stored as
    // height -11. PixelsPerInch must therefore be set before the size, as setting it later does
    // not recompute the height.
    SetHeight(-MulDiv(Value, PixelsPerInch, 72));
}

void TFont::SetHeight(int Value)
{
    if (FHeight == Value) return;
    FHeight = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value)
{
    if (FStyle == Value) return;
    FStyle = Value;
    Changed();
}

void TFont::SetColor(TColor Value)
{
    if (FColor == Value) return;
    FColor = Value;
    // The colour is not part of the font handle.
    if (OnChange) OnChange(this);
}

void TFont::SetCharset(uint8_t Value)
{
    if (FCharset == Value) return;
    FCharset = Value;
    Changed();
}

void TFont::SetPitch(TFontPitch Value)
{
    if (FPitch == Value) return;
    FPitch = Value;
    Changed();
}

// --- TBrush, TPen -------------------------------------------------------------

TBrush::~TBrush()
{
    if (FHandle) DeleteObject(FHandle);
}

void TBrush::Changed()
{
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
    if (OnChange) OnChange(this);
}

void TBrush::Assign(TPersistent* Source)
{
    if (auto* B = dynamic_cast<TBrush*>(Source)) {
        // This also covers assigning a brush to itself, which is equal by definition.
        if (B->FColor == FColor && B->FStyle == FStyle) return;
        FColor = B->FColor;
        FStyle = B->FStyle;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

HBRUSH TBrush::Handle()
{
    if (!FHandle) {
        LOGBRUSH L{};
        L.lbColor = ColorToRGB(FColor);
        switch (FStyle) {
        case TBrushStyle::bsSolid: L.lbStyle = BS_SOLID; break;
        case TBrushStyle::bsClear: L.lbStyle = BS_HOLLOW; break;
        default:
            L.lbStyle = BS_HATCHED;
            // The hatched styles follow the order of the HS_ constants, so the distance from
            // bsHorizontal is the hatch: bsCross is 6, bsHorizontal 2, and 4 is HS_CROSS.
            // Reordering TBrushStyle would break this.
            L.lbHatch = int(FStyle) - int(TBrushStyle::bsHorizontal);
            break;
        }
        FHandle = CreateBrushIndirect(&L);
    }
    return FHandle;
}

void TBrush::SetColor(TColor Value)
{
    // For a clear brush even the same colour counts as a change, because the brush turns solid
    // below.
    if (FColor == Value && FStyle != TBrushStyle::bsClear) return;
    FColor = Value;
    // A colour makes a clear brush solid again.
    if (FStyle == TBrushStyle::bsClear) FStyle = TBrushStyle::bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value)
{
    if (FStyle == Value) return;
    FStyle = Value;
    Changed();
}

TPen::~TPen()
{
    if (FHandle) DeleteObject(FHandle);
}

void TPen::Changed()
{
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
    if (OnChange) OnChange(this);
}

void TPen::Assign(TPersistent* Source)
{
    if (auto* P = dynamic_cast<TPen*>(Source)) {
        if (P->FColor == FColor && P->FWidth == FWidth && P->FStyle == FStyle) return;
        FColor = P->FColor;
        FWidth = P->FWidth;
        FStyle = P->FStyle;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

HPEN TPen::Handle()
{
    if (!FHandle) {
        // Indexed by TPenStyle, so the entries must keep the order of that enum; psClear, value 5,
        // picks PS_NULL.
        static const int Styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
        FHandle = CreatePen(Styles[int(FStyle)], FWidth, ColorToRGB(FColor));
    }
    return FHandle;
}

void TPen::SetColor(TColor Value)
{
    if (FColor == Value) return;
    FColor = Value;
    Changed();
}

void TPen::SetWidth(int Value)
{
    // Negative widths are ignored without an error; zero is accepted.
    if (FWidth == Value || Value < 0) return;
    FWidth = Value;
    Changed();
}

void TPen::SetStyle(TPenStyle Value)
{
    if (FStyle == Value) return;
    FStyle = Value;
    Changed();
}

// --- TCanvas ------------------------------------------------------------------

TCanvas::TCanvas() : FFont(&FFontStore), FBrush(&FBrushStore), FPen(&FPenStore)
{
    // The tools live inside the canvas and SetFont, SetBrush and SetPen copy into them, so these
    // bindings hold for the canvas's whole life. Code that replaces a tool's OnChange cuts the
    // canvas off from its changes.
    FFont->OnChange = TNotifyEvent::Bind<&TCanvas::ObjectChanged>(this);
    FBrush->OnChange = TNotifyEvent::Bind<&TCanvas::ObjectChanged>(this);
    FPen->OnChange = TNotifyEvent::Bind<&TCanvas::ObjectChanged>(this);
}

TCanvas::~TCanvas()
{
    // Runs before the member tools are destroyed, so the DC has its own objects back by the time
    // their destructors delete the handles.
    SetHandle(nullptr);
}

void TCanvas::ObjectChanged(TObject* Sender)
{
    // The object's handle is about to be or was deleted; it must not stay
    // selected, so the DC gets its own back until the next use.
    if (!FHandle) return;
    if (Sender == FFont && FOldFont) {
        SelectObject(FHandle, FOldFont);
        // Clearing the selected handle as well forces the next RequireFont to select again, even
        // if the new font happens to get the same handle value as the old one.
        FOldFont = FSelFont = nullptr;
    } else if (Sender == FPen && FOldPen) {
        SelectObject(FHandle, FOldPen);
        FOldPen = FSelPen = nullptr;
    } else if (Sender == FBrush && FOldBrush) {
        SelectObject(FHandle, FOldBrush);
        FOldBrush = FSelBrush = nullptr;
    }
}

void TCanvas::DeselectHandles()
{
    if (!FHandle) return;
    // A null old object means that no tool of this kind was selected since the DC was bound, so
    // there is nothing to put back.
    if (FOldFont) SelectObject(FHandle, FOldFont);
    if (FOldPen) SelectObject(FHandle, FOldPen);
    if (FOldBrush) SelectObject(FHandle, FOldBrush);
    FOldFont = FOldPen = FOldBrush = nullptr;
    FSelFont = FSelPen = FSelBrush = nullptr;
}

HDC TCanvas::Handle()
{
    if (!FHandle) CreateHandle();
    // CreateHandle does nothing in this class, so a plain canvas without a DC ends here; a
    // subclass gets past by binding one.
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
    return FHandle;
}

void TCanvas::SetHandle(HDC DC)
{
    // Binding the same DC again leaves the selected tools in place.
    if (FHandle == DC) return;
    // Must come before FHandle is overwritten, since the old objects belong to the DC being left.
    // That DC is not released here; it stays with whoever supplied it.
    DeselectHandles();
    FHandle = DC;
}

void TCanvas::RequireFont()
{
    HDC DC = Handle();
    HFONT F = FFont->Handle();
    if (FSelFont != F) {
        HGDIOBJ Old = SelectObject(DC, F);
        // Only the first selection returns the DC's original font. Later ones return a font of the
        // canvas, which must not replace the saved one.
        if (!FOldFont) FOldFont = Old;
        FSelFont = F;
    }
    // Set on every call, outside the handle test, because the text colour is DC state and can
    // change while the font handle stays the same.
    SetTextColor(DC, ColorToRGB(FFont->Color()));
}

void TCanvas::RequirePen()
{
    HDC DC = Handle();
    HPEN P = FPen->Handle();
    if (FSelPen != P) {
        HGDIOBJ Old = SelectObject(DC, P);
        if (!FOldPen) FOldPen = Old;
        FSelPen = P;
    }
}

void TCanvas::RequireBrush()
{
    HDC DC = Handle();
    HBRUSH B = FBrush->Handle();
    if (FSelBrush != B) {
        HGDIOBJ Old = SelectObject(DC, B);
        if (!FOldBrush) FOldBrush = Old;
        FSelBrush = B;
    }
    // The background colour and mode also serve text, which is why the text methods require the
    // brush as well as the font.
    SetBkColor(DC, ColorToRGB(FBrush->Color()));
    SetBkMode(DC, FBrush->Style() == TBrushStyle::bsClear ? TRANSPARENT : OPAQUE);
}

void TCanvas::Changing()
{
    if (OnChanging) OnChanging(this);
}

void TCanvas::FillRect(const TRect& R)
{
    // Comes before the brush is selected, because an OnChanging handler may bind the canvas to
    // another DC; selecting first would put the brush into the DC being left. The other drawing
    // methods keep the same order.
    Changing();
    RequireBrush();
    RECT W = ToRECT(R);
    ::FillRect(Handle(), &W, FBrush->Handle());
}

void TCanvas::FrameRect(const TRect& R)
{
    Changing();
    RequireBrush();
    RECT W = ToRECT(R);
    ::FrameRect(Handle(), &W, FBrush->Handle());
}

void TCanvas::Rectangle(const TRect& R)
{
    Changing();
    RequirePen();
    RequireBrush();
    ::Rectangle(Handle(), R.Left, R.Top, R.Right, R.Bottom);
}

void TCanvas::MoveTo(int X, int Y)
{
    MoveToEx(Handle(), X, Y, nullptr);
    FPenPos = {X, Y};
}

void TCanvas::LineTo(int X, int Y)
{
    Changing();
    RequirePen();
    ::LineTo(Handle(), X, Y);
    FPenPos = {X, Y};
}

void TCanvas::TextOut(int X, int Y, const std::wstring& Text)
{
    Changing();
    RequireFont();
    RequireBrush();
    ::TextOutW(Handle(), X, Y, Text.c_str(), int(Text.size()));
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const std::wstring& Text)
{
    Changing();
    RequireFont();
    RequireBrush();
    RECT W = ToRECT(R);
    // With ETO_OPAQUE the whole of R is filled with the brush colour, not just the area behind the
    // characters; a clear brush leaves what was there. Text is clipped to R in both cases.
    UINT Opts = ETO_CLIPPED | (FBrush->Style() == TBrushStyle::bsClear ? 0 : ETO_OPAQUE);
    ExtTextOutW(Handle(), X, Y, Opts, &W, Text.c_str(), UINT(Text.size()), nullptr);
}

TSize TCanvas::TextExtent(const std::wstring& Text)
{
    // The extent depends on the selected font. Measuring needs a DC too, so this raises an
    // exception on a canvas that cannot get one.
    RequireFont();
    SIZE S{};
    GetTextExtentPoint32W(Handle(), Text.c_str(), int(Text.size()), &S);
    return S;
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic)
{
    // Nothing is drawn for a null or empty graphic, so OnChanging is not fired either.
    if (!Graphic || Graphic->Empty()) return;
    Changing();
    Graphic->Draw(*this, Bounds(X, Y, Graphic->Width(), Graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic)
{
    if (!Graphic || Graphic->Empty()) return;
    Changing();
    Graphic->Draw(*this, R);
}

TColor TCanvas::Pixel(int X, int Y)
{
    // GetPixel returns CLR_INVALID for a point outside the clipping region, which arrives here as
    // -1.
    return TColor(GetPixel(Handle(), X, Y));
}

void TCanvas::SetPixel(int X, int Y, TColor Color)
{
    Changing();
    ::SetPixel(Handle(), X, Y, ColorToRGB(Color));
}

TRect TCanvas::ClipRect()
{
    RECT R{};
    GetClipBox(Handle(), &R);
    return FromRECT(R);
}

// --- TGraphic -----------------------------------------------------------------

void TGraphic::Changed()
{
    Modified = true;
    if (OnChange) OnChange(this);
}

void TGraphic::SetTransparent(bool Value)
{
    if (FTransparent == Value) return;
    FTransparent = Value;
    Changed();
}

void TGraphic::LoadFromClipboardFormat(UINT, HANDLE)
{
    throw EInvalidGraphic("Unsupported clipboard format");
}

void TGraphic::SaveToClipboardFormat(UINT&, HANDLE&)
{
    throw EInvalidGraphic("Unsupported clipboard format");
}

void TGraphic::LoadFromFile(const std::wstring& FileName)
{
    TMemoryStream S;
    S.LoadFromFile(FileName);
    LoadFromStream(S);
}

void TGraphic::SaveToFile(const std::wstring& FileName)
{
    TMemoryStream S;
    // The bytes are collected in memory first, so if SaveToStream throws, the target file has not
    // been touched yet.
    SaveToStream(S);
    S.SaveToFile(FileName);
}

// --- TPicture -----------------------------------------------------------------

namespace {

struct FileFormat {
    std::wstring Extension, Description;
    TGraphicFactory Factory;
};
struct ClipFormat {
    UINT Format;
    TGraphicFactory Factory;
};

std::vector<FileFormat>& FileFormats()
{
    // A local static is built on the first call, so formats can be registered from static
    // initialisers of other source files, whatever order those run in.
    static std::vector<FileFormat> List;
    return List;
}

std::vector<ClipFormat>& ClipFormats()
{
    static std::vector<ClipFormat> List;
    return List;
}

TGraphicFactory FactoryFor(const std::wstring& Extension)
{
    auto& L = FileFormats();
    // Searching backwards is what lets the latest registration of an extension win.
    for (auto It = L.rbegin(); It != L.rend(); ++It)
        if (SameText(It->Extension, Extension)) return It->Factory;
    return nullptr;
}

}   // namespace

void TPicture::RegisterFileFormat(const std::wstring& Extension, const std::wstring& Description, TGraphicFactory Factory)
{
    std::wstring E = Extension;
    // Strips one leading dot, so that ".bmp" and "bmp" register alike; lookups pass the extension
    // without it.
    if (!E.empty() && E[0] == L'.') E.erase(0, 1);
    FileFormats().push_back({E, Description, Factory});
}

void TPicture::RegisterClipboardFormat(UINT Format, TGraphicFactory Factory)
{
    ClipFormats().push_back({Format, Factory});
}

void TPicture::UnregisterGraphicClass(TGraphicFactory Factory)
{
    // Removes each entry made with this factory. An earlier registration of the same extension by
    // another factory then takes effect again. Graphics already held by pictures are not touched.
    std::erase_if(FileFormats(), [&](const FileFormat& F) { return F.Factory == Factory; });
    std::erase_if(ClipFormats(), [&](const ClipFormat& F) { return F.Factory == Factory; });
}

bool TPicture::SupportsClipboardFormat(UINT Format)
{
    for (const ClipFormat& F : ClipFormats())
        if (F.Format == Format) return true;
    return false;
}

std::wstring TPicture::FileFilter()
{
    std::wstring R;
    for (const FileFormat& F : FileFormats()) {
        // The separator goes between entries only: two formats give "Bitmaps (*.bmp)|*.bmp|Icons
        // (*.ico)|*.ico".
        if (!R.empty()) R += L'|';
        R += F.Description + L" (*." + F.Extension + L")|*." + F.Extension;
    }
    return R;
}

TPicture::~TPicture()
{
    delete FGraphic;
}

void TPicture::GraphicChanged(TObject*)
{
    if (OnChange) OnChange(this);
}

// Takes ownership of Value, which must be a new object and not the current graphic, since that one
// is deleted first. A null Value leaves the picture empty; listeners are told in both cases.
void TPicture::TakeGraphic(TGraphic* Value, TGraphicFactory Factory)
{
    delete FGraphic;
    FGraphic = Value;
    FFactory = Factory;
    if (FGraphic) FGraphic->OnChange = TNotifyEvent::Bind<&TPicture::GraphicChanged>(this);
    GraphicChanged(this);
}

void TPicture::SetGraphic(TGraphic* Value)
{
    // The picture's own graphic is already in place; going on would only replace it with a copy of
    // itself.
    if (Value == FGraphic) return;
    if (!Value) {
        TakeGraphic(nullptr, nullptr);
        return;
    }
    // The copy comes from the factory that made objects of Value's class.
    TGraphicFactory Factory = nullptr;
    // Each factory is tried by making a throwaway object and comparing its class, so factories
    // must be cheap and free of side effects.
    for (const FileFormat& F : FileFormats()) {
        TGraphic* Probe = F.Factory();
        // typeid compares the exact dynamic class; an object of a class derived from a registered
        // one does not match.
        bool Same = typeid(*Probe) == typeid(*Value);
        delete Probe;
        if (Same) {
            Factory = F.Factory;
            break;
        }
    }
    // Only file formats are searched, so a class with no registered extension is refused here and
    // the current graphic stays.
    if (!Factory) throw EInvalidGraphic("Unknown picture format " + Value->ClassName());
    TGraphic* Copy = Factory();
    // Until TakeGraphic the copy belongs to this function, which must delete it when Assign
    // throws. Value stays with the caller.
    try {
        Copy->Assign(Value);
    } catch (...) {
        delete Copy;
        throw;
    }
    TakeGraphic(Copy, Factory);
}

void TPicture::LoadFromFile(const std::wstring& FileName)
{
    size_t Dot = FileName.rfind(L'.');
    size_t Slash = FileName.find_last_of(L"\\/");
    // Only a dot in the last path component counts: in "a.b\pic" the dot is at 1 and the slash at
    // 3, so no extension is taken. With several dots the last one decides, so "x.tar.gz" gives
    // "gz".
    std::wstring Ext = Dot == std::wstring::npos || (Slash != std::wstring::npos && Dot < Slash) ? L"" : FileName.substr(Dot + 1);
    TGraphicFactory Factory = FactoryFor(Ext);
    if (!Factory) throw EInvalidGraphic("Unknown picture file extension (." + WideToUtf8(Ext) + ")");
    TGraphic* G = Factory();
    try {
        G->LoadFromFile(FileName);
    } catch (...) {
        delete G;
        throw;
    }
    // Reached only after a complete load; a failed one leaves the old graphic in place and fires
    // no OnChange.
    TakeGraphic(G, Factory);
}

void TPicture::SaveToFile(const std::wstring& FileName)
{
    // An empty picture writes no file and raises no error.
    if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::LoadFromClipboardFormat(UINT Format, HANDLE Data)
{
    TGraphicFactory Factory = nullptr;
    // Searched backwards like the extensions, so the latest registration of a format is used.
    for (auto It = ClipFormats().rbegin(); It != ClipFormats().rend(); ++It)
        if (It->Format == Format) {
            Factory = It->Factory;
            break;
        }
    if (!Factory) throw EInvalidGraphic("Unsupported clipboard format");
    TGraphic* G = Factory();
    try {
        G->LoadFromClipboardFormat(Format, Data);
    } catch (...) {
        delete G;
        throw;
    }
    TakeGraphic(G, Factory);
}

void TPicture::Assign(TPersistent* Source)
{
    if (!Source) {
        SetGraphic(nullptr);
    } else if (auto* P = dynamic_cast<TPicture*>(Source)) {
        // Assigning an empty picture passes null on and so clears this one.
        if (P != this) SetGraphic(P->FGraphic);
    } else if (auto* G = dynamic_cast<TGraphic*>(Source)) {
        SetGraphic(G);
    } else {
        TPersistent::Assign(Source);
    }
}

void TPicture::AssignTo(TPersistent* Dest)
{
    // The cast only tests that the target is a graphic; the target's own Assign then decides
    // whether it can take the class held here. An empty picture falls through to the base class.
    if (FGraphic && dynamic_cast<TGraphic*>(Dest)) Dest->Assign(FGraphic);
    else TPersistent::AssignTo(Dest);
}
