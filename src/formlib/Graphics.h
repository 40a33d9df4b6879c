// Colours, fonts, pens, brushes, canvases over device contexts, and
// graphics with the picture that holds one of any registered format.
//
// GDI objects (fonts, pens, brushes) are made when their Handle is first
// asked for and deleted on every change and in the destructor; a canvas
// selects them into its DC only while bound and puts the DC's original
// objects back before it lets the DC go, so that nothing stays selected.
#pragma once

#include "formlib/Classes.h"
#include "formlib/IdentNames.h"
#include "formlib/Types.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// The library's colour value: 0x00BBGGRR for an RGB colour (red in the low
// byte), or clSystemColor | COLOR_xxx for a system colour.
using TColor = int32_t;
constexpr TColor clSystemColor = int32_t(0xFF000000);
enum : TColor {
    clScrollBar = clSystemColor | COLOR_SCROLLBAR,
    clBackground = clSystemColor | COLOR_BACKGROUND,
    clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION,
    clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION,
    clMenu = clSystemColor | COLOR_MENU,
    clWindow = clSystemColor | COLOR_WINDOW,
    clWindowFrame = clSystemColor | COLOR_WINDOWFRAME,
    clMenuText = clSystemColor | COLOR_MENUTEXT,
    clWindowText = clSystemColor | COLOR_WINDOWTEXT,
    clCaptionText = clSystemColor | COLOR_CAPTIONTEXT,
    clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER,
    clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER,
    clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE,
    clHighlight = clSystemColor | COLOR_HIGHLIGHT,
    clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT,
    clBtnFace = clSystemColor | COLOR_BTNFACE,
    clBtnShadow = clSystemColor | COLOR_BTNSHADOW,
    clGrayText = clSystemColor | COLOR_GRAYTEXT,
    clBtnText = clSystemColor | COLOR_BTNTEXT,
    clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT,
    clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT,
    cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW,
    cl3DLight = clSystemColor | COLOR_3DLIGHT,
    clInfoText = clSystemColor | COLOR_INFOTEXT,
    clInfoBk = clSystemColor | COLOR_INFOBK,

    clBlack = 0x000000,
    clMaroon = 0x000080,
    clGreen = 0x008000,
    clOlive = 0x008080,
    clNavy = 0x800000,
    clPurple = 0x800080,
    clTeal = 0x808000,
    clGray = 0x808080,
    clSilver = 0xC0C0C0,
    clRed = 0x0000FF,
    clLime = 0x00FF00,
    clYellow = 0x00FFFF,
    clBlue = 0xFF0000,
    clFuchsia = 0xFF00FF,
    clAqua = 0xFFFF00,
    clWhite = 0xFFFFFF,
    clNone = 0x1FFFFFFF,
    clDefault = 0x20000000,
};

// The RGB value of a colour: system colours through GetSysColor.
COLORREF ColorToRGB(TColor Color);
// Colour names ("clBtnFace") and their values, both ways; false when the
// name or value has none.
bool IdentToColor(const std::wstring& Ident, TColor& Color);
bool ColorToIdent(TColor Color, std::wstring& Ident);

using TFontStyles = uint8_t;
enum : TFontStyles { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
inline constexpr TIdentName FontStyleNames[] = {
    {L"fsBold", fsBold}, {L"fsItalic", fsItalic}, {L"fsUnderline", fsUnderline}, {L"fsStrikeOut", fsStrikeOut}};
enum class TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

// A change of any property deletes the font handle and fires OnChange.
// Size and Height describe the same thing: Height = -Size × PixelsPerInch
// / 72 (negative: character height without internal leading).
class TFont : public TPersistent {
public:
    TFont();
    ~TFont() override;
    void Assign(TPersistent* Source) override;

    HFONT Handle();
    const std::wstring& Name() const { return FName; }
    void SetName(const std::wstring& Value);
    int Size() const;
    void SetSize(int Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    uint8_t Charset() const { return FCharset; }
    void SetCharset(uint8_t Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);
    int PixelsPerInch = 96;

    TNotifyEvent OnChange;

protected:
    virtual void Changed();

private:
    void FreeHandle();
    HFONT FHandle = nullptr;
    std::wstring FName = L"Tahoma";
    int FHeight = -11;
    TFontStyles FStyle = 0;
    TColor FColor = clWindowText;
    uint8_t FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = TFontPitch::fpDefault;
};

enum class TBrushStyle : uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TPersistent {
public:
    ~TBrush() override;
    void Assign(TPersistent* Source) override;
    HBRUSH Handle();
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    TNotifyEvent OnChange;

private:
    void Changed();
    HBRUSH FHandle = nullptr;
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
};

enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

class TPen : public TPersistent {
public:
    ~TPen() override;
    void Assign(TPersistent* Source) override;
    HPEN Handle();
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    TNotifyEvent OnChange;

private:
    void Changed();
    HPEN FHandle = nullptr;
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = TPenStyle::psSolid;
};

class TGraphic;

// Drawing on a device context. The handle is given (SetHandle) or, for a
// control canvas, fetched on first use and released by FreeHandle. Reading
// Handle() never fails while the canvas can get a DC; without one it raises
// EInvalidOperation "Canvas does not allow drawing".
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;

    HDC Handle();
    // Binds to DC (nullptr unbinds: the canvas's objects leave the DC).
    virtual void SetHandle(HDC DC);
    bool HandleAllocated() const { return FHandle != nullptr; }

    TFont* Font() const { return FFont; }
    TBrush* Brush() const { return FBrush; }
    TPen* Pen() const { return FPen; }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
    void SetPen(TPen* Value) { FPen->Assign(Value); }

    void FillRect(const TRect& R);
    // One-pixel frame with the brush's colour.
    void FrameRect(const TRect& R);
    void Rectangle(const TRect& R);
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    // Text with the font, on the brush's colour unless the brush is clear.
    void TextOut(int X, int Y, const std::wstring& Text);
    void TextRect(const TRect& R, int X, int Y, const std::wstring& Text);
    TSize TextExtent(const std::wstring& Text);
    int TextWidth(const std::wstring& Text) { return TextExtent(Text).cx; }
    int TextHeight(const std::wstring& Text) { return TextExtent(Text).cy; }
    void Draw(int X, int Y, TGraphic* Graphic);
    void StretchDraw(const TRect& R, TGraphic* Graphic);
    TColor Pixel(int X, int Y);
    void SetPixel(int X, int Y, TColor Color);
    TRect ClipRect();

    // Counts nested users; painting code brackets its use with these.
    void Lock() { ++FLockCount; }
    void Unlock() { --FLockCount; }
    int LockCount() const { return FLockCount; }

    TNotifyEvent OnChange;
    // Fired before every operation that draws into the DC (not before
    // measuring or reading), so the owner of the pixels can make them its
    // own first; it may rebind the canvas to another DC.
    TNotifyEvent OnChanging;

protected:
    void Changing();
    // Makes a DC when the canvas has none (control canvases).
    virtual void CreateHandle() {}
    void DeselectHandles();

private:
    void ObjectChanged(TObject* Sender);
    void RequireFont();
    void RequirePen();
    void RequireBrush();
    HDC FHandle = nullptr;
    // Inside the canvas, as every control has one.
    TFont FFontStore;
    TBrush FBrushStore;
    TPen FPenStore;
    TFont* FFont;
    TBrush* FBrush;
    TPen* FPen;
    HGDIOBJ FOldFont = nullptr, FOldPen = nullptr, FOldBrush = nullptr;
    HGDIOBJ FSelFont = nullptr, FSelPen = nullptr, FSelBrush = nullptr;
    TPoint FPenPos;
    int FLockCount = 0;
};

// A picture of some format. Subclasses draw themselves and read and write
// their bytes; a change fires OnChange.
class TGraphic : public TPersistent {
public:
    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int Value) = 0;
    virtual void SetHeight(int Value) = 0;
    virtual void LoadFromStream(TStream& Stream) = 0;
    virtual void SaveToStream(TStream& Stream) = 0;
    // Raises EInvalidGraphic "Unsupported clipboard format" unless the
    // class reads that format.
    virtual void LoadFromClipboardFormat(UINT Format, HANDLE Data);
    virtual void SaveToClipboardFormat(UINT& Format, HANDLE& Data);
    virtual void LoadFromFile(const std::wstring& FileName);
    virtual void SaveToFile(const std::wstring& FileName);
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);
    bool Modified = false;
    TNotifyEvent OnChange;

    // The canvas calls these.
    virtual void Draw(TCanvas& Canvas, const TRect& R) = 0;

protected:
    virtual void Changed();

private:
    bool FTransparent = false;
};

using TGraphicFactory = TGraphic* (*)();

// Holds one graphic of any registered format, chosen by file extension on
// loading and by clipboard format on pasting.
class TPicture : public TPersistent {
public:
    ~TPicture() override;
    TGraphic* Graphic() const { return FGraphic; }
    // Keeps a copy of Value (made by the same factory and Assign); null
    // clears.
    void SetGraphic(TGraphic* Value);
    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }
    // Raises EInvalidGraphic "Unknown picture file extension (.ext)" for an
    // extension no format registered.
    void LoadFromFile(const std::wstring& FileName);
    void SaveToFile(const std::wstring& FileName);
    void LoadFromClipboardFormat(UINT Format, HANDLE Data);
    void Assign(TPersistent* Source) override;
    TNotifyEvent OnChange;

    // Extension without the dot, compared case-insensitively; a later
    // registration of the same extension wins.
    static void RegisterFileFormat(const std::wstring& Extension, const std::wstring& Description, TGraphicFactory Factory);
    static void RegisterClipboardFormat(UINT Format, TGraphicFactory Factory);
    static void UnregisterGraphicClass(TGraphicFactory Factory);
    static bool SupportsClipboardFormat(UINT Format);
    // "Description (*.ext)|*.ext|…" for every registered extension.
    static std::wstring FileFilter();

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    void GraphicChanged(TObject* Sender);
    void TakeGraphic(TGraphic* Value, TGraphicFactory Factory);
    TGraphic* FGraphic = nullptr;
    TGraphicFactory FFactory = nullptr;
};
