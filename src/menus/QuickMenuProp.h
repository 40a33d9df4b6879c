// The look of one popup-menu level: six fonts, nine colours and the metrics
// the layout and the painting read. Root windows copy the process-wide
// SharedMenuProp; deeper levels copy their parent's look, so an opener can
// recolour one menu without touching the others.
#pragma once

#include "text/QuickFont.h"

#include <cstdint>

enum TQuickMenuFontIndex : int {
    mfItem, mfDefaultItem, mfTitle, mfShortCut, mfGlyph, mfSmallGlyph, MenuFontCount
};

struct TMenuMargins {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    void SetAll(int32_t V) { Left = Top = Right = Bottom = V; }
};

class TQuickMenuProp : public TObject {
public:
    TQuickMenuProp();
    ~TQuickMenuProp() override;
    TQuickMenuProp(const TQuickMenuProp&) = delete;
    TQuickMenuProp& operator=(const TQuickMenuProp&) = delete;

    TQuickFont& Font(int Index) { return *Fonts[Index]; }
    TQuickFont& ItemFont() { return *Fonts[mfItem]; }
    TQuickFont& DefaultItemFont() { return *Fonts[mfDefaultItem]; }
    TQuickFont& TitleFont() { return *Fonts[mfTitle]; }
    TQuickFont& ShortCutFont() { return *Fonts[mfShortCut]; }
    TQuickFont& GlyphFont() { return *Fonts[mfGlyph]; }
    TQuickFont& SmallGlyphFont() { return *Fonts[mfSmallGlyph]; }

    // Each font takes the source font's parameters and colour, then every
    // value from BorderColor to ShortCutGap is copied.
    void CopyFrom(const TQuickMenuProp& Source);
    // Mode 0: dark titles on the background; mode 1: titles in a shade
    // between the hot and the background colour.
    void SetColors(uint32_t Back, uint32_t Hot, int Mode);
    // The look an opener derives from its own colours (buttons).
    void SetColorsFromBase(uint32_t Base, uint32_t Hot);
    // The text colours move toward their backgrounds by T / 256.
    void FadeColors(int32_t T);
    // Fonts and metrics for the menu scale S (at least 9/11).
    void ApplyScale(float S);

    uint32_t BorderColor = 0;
    uint32_t BackColor = 0;
    uint32_t TextColor = 0;
    uint32_t HotColor = 0;
    uint32_t HotTextColor = 0;
    uint32_t DisabledTextColor = 0;
    uint32_t TitleColor = 0;
    uint32_t TitleTextColor = 0;
    uint32_t AccentColor = 0;
    int32_t Opacity = 255;
    int32_t AlphaStep = 0;
    bool FlipSide = false;
    float Scale = 1;
    TMenuMargins ItemMargins;
    int32_t MinWidth = 0;
    int32_t ItemHeight = 0;
    int32_t TextMargin = 0;
    int32_t BorderWidth = 0;
    int32_t ThinGap = 0;
    int32_t GutterWidth = 0;
    int32_t NoGutterIndent = 0;
    int32_t SubArrowWidth = 0;
    int32_t NoSubArrowIndent = 0;
    int32_t ImageColumnWidth = 0;
    int32_t ImageGap = 0;
    int32_t TitleIndent = 0;
    int32_t TitleHeight = 0;
    int32_t SeparatorThickness = 0;
    int32_t SeparatorMargin = 0;
    int32_t ShortCutGap = 0;

private:
    TQuickFont* Fonts[MenuFontCount];
};

// The smallest menu scale.
constexpr float MinMenuScale = 0.8181818f;

// The look root windows copy; exists between the menu module's first start
// and its last stop.
extern TQuickMenuProp* SharedMenuProp;

// Pixels kept free at the edges of the monitor's work area.
extern const TMenuMargins WorkAreaMargins;

// Creates and sets up SharedMenuProp at the popup scale (counted: only the
// first start does work; the last stop frees it). The display metrics must
// have started.
void MenuPropStartup();
void MenuPropShutdown();
// Frees the shared look's memory only, for an unload under the loader lock:
// its fonts stay with the font cache (TQuickFont::AbandonEngineFont).
void FreeMenuPropAtUnload();

// The fade of a window's opacity toward its target after N animation steps
// at the per-step factor Factor: the remaining distance shrinks by
// Factor^N, so any number of steps per tick converges without overshoot.
float FadeStep(float Current, float Target, float Factor, int32_t Steps);

// A colour (0x00BBGGRR) as an opaque pixel word 0xAARRGGBB.
inline uint32_t MenuPixel(uint32_t C)
{
    return 0xFF000000u | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}
