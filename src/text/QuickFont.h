// Font descriptions and the named font presets of the toolkit. A control
// holds a TQuickFont, usually naming a preset ("P_Normal" ...); the first
// measuring or drawing after a change acquires an engine font from the font
// cache library for the resolved file and the parameter block.
//
// Portable: the Windows start-up (QuickFont_win.cpp) loads the library,
// finds the system fonts folder and binds the functions below; native
// programs bind the statically linked font cache instead.
#pragma once

#include "fontcache/FontCacheTypes.h"
#include "formlib/Classes.h"
#include "text/QuickFont_Def.h"

#include <cstdint>
#include <string>
#include <vector>

class TFont;   // the form library's platform font (Windows only)
class TQuickFont;

// The entry points of the font cache library; null while it is not loaded.
struct TFontCacheBinding {
    fontcache::EngineFont* (*AcquireFont)(const char* Path, const fontcache::FontParams* Params) = nullptr;
    fontcache::AnimTimer* (*AcquireSharedAnimTimer)() = nullptr;
    int32_t (*CleanUp)() = nullptr;          // called before the library is unloaded
    void* GetStats = nullptr;                // looked up, never called
    void* AcquireSharedThreadBank = nullptr; // looked up, never called
};
extern TFontCacheBinding FontCache;

// Whether a font file exists. The Windows start-up replaces the portable
// check by one that keeps the system's critical-error boxes off.
extern bool (*FontFileExists)(const std::string& Path);
// The fonts remember the files they found from the presets' creation until
// they stop (or this is called), so an instance does not ask the system
// again; a file not found is asked for each time.
void ForgetFoundFontFiles();

// Text output for a font the font cache cannot serve: the library is not
// loaded, or the font's file exists nowhere. Without it such text is
// neither drawn nor measured (0 x 0); the Windows start-up installs the
// platform's own text output so that an editor is never left without
// words. RenderText gets the job the engine would have got (same
// coordinates, flags and target) and answers whether it did anything;
// GetMetrics fills the record as the engine's GetMetrics does.
struct TTextFallback {
    bool (*RenderText)(const TQuickFont& Font, fontcache::TextJob& Job) = nullptr;
    bool (*GetMetrics)(const TQuickFont& Font, fontcache::FontMetricsRecord& Record) = nullptr;
};
extern TTextFallback TextFallback;

// The separator the font folders end in.
#ifdef _WIN32
constexpr char FontPathDelim = '\\';
#else
constexpr char FontPathDelim = '/';
#endif

class TQuickFont : public TPersistent {
public:
    TQuickFont();
    // A control's own font: the defaults with an empty Name ("not set"),
    // so that it follows its parent's font. The control is not stored.
    explicit TQuickFont(TObject* OwnerControl);
    ~TQuickFont() override;
    TQuickFont(const TQuickFont&) = delete;
    TQuickFont& operator=(const TQuickFont&) = delete;

    void SetDefaults();

    // 8-bit text in the system code page: a preset name, a family name of
    // the installed-fonts table or a font file name.
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    const std::string& FileName() const { return FFileName; }

    float Height() const { return FParams.Height; }
    void SetHeight(float Value);          // |Value| clamped to [1, 1000]
    // Whether a form file holds Height: a preset name brings its own.
    bool IsHeightStored() const;
    float Size() const;                   // points at 96 pixels per inch
    void SetSize(float Value);            // Height := |Value × 4/3|, clamped
    float Aspect() const { return FParams.Aspect; }
    void SetAspect(float Value);
    float Weight() const { return FParams.Weight; }
    void SetWeight(float Value);
    float WeightAspect() const { return FParams.WeightAspect; }
    void SetWeightAspect(float Value);    // not above 0 gives 0
    float Italic() const { return FParams.Italic; }
    void SetItalic(float Value);
    float Sharpness() const { return FParams.Sharpness; }
    void SetSharpness(float Value);
    TQFFilter Filter() const { return TQFFilter(FParams.Filter); }
    void SetFilter(TQFFilter Value);
    TQFHinting Hinting() const { return TQFHinting(FParams.Hinting); }
    void SetHinting(TQFHinting Value);
    uint32_t RenderFlags() const { return FParams.RenderFlags; }
    void SetRenderFlags(uint32_t Value);
    // Platform colour (red in the low byte); -1 = not set, follow the parent.
    int32_t Color() const { return FColor; }
    void SetColor(int32_t Value);         // fires OnChange, keeps Dirty

    // Plain values, no notification.
    double XSpacing = 0;
    double YSpacing = 1.0;
    double MaxXSpacing = 8.0;
    double YOffset = 0;
    TNotifyEvent OnChange;
    // The control that owns the font, told of every change before
    // OnChange, so that a handler a description gives cannot cut it off.
    TNotifyEvent OwnerChange;

    // The block handed to the library: the stretch from the reserved field
    // to RenderFlags.
    const fontcache::FontParams& Params() const { return FParams; }
    bool Dirty() const { return FDirty; }
    fontcache::EngineFont* EngineFont() const { return FEngineFont; }
    // Forgets the library's font without releasing it, for an unload under
    // the loader lock, where no other library may be called: the font cache
    // stays loaded and serves the same font to the next load.
    void AbandonEngineFont() { FEngineFont = nullptr; }

    void Changed();
    void ColorChanged();
    // Everything but Color, OnChange and the engine font; then Changed.
    void AssignParams(const TQuickFont& Source);
    // Color without notification, then AssignParams.
    void AssignFont(const TQuickFont& Source);
    // Maps an old-style platform font to a preset or a file (Windows).
    void AssignVCLFont(TFont* F);
    // The portable part of AssignVCLFont, given the platform font's values.
    void AssignVCLFontValues(const std::string& FontName, float SizePoints, int32_t HeightPixels, bool Bold,
                             bool Italic, int32_t FontColor);
    // Follows the parent's font: a font without Name takes all of it, one
    // without colour only the colour (Windows).
    void ParentFontChanged(TFont* F);

    // Acquires a new engine font when a parameter changed.
    void Realize();
    // Measures Text (null-terminated UTF-16); the sizes are rounded as
    // the toolkit lays out text. 0 x 0 when nothing can serve the font.
    void TextExtent(const char16_t* Text, int32_t& Width, int32_t& Height, uint32_t Flags = 0);
    void TextExtentF(const char16_t* Text, double& Width, double& Height, uint32_t Flags = 0,
                     bool Absolute = false);
    // The font's metric M (the capitals' height); 0 when neither the engine
    // nor the text fallback can serve the font.
    float GetMetricHeight();
    // A row height whose excess over round(M) is odd.
    int32_t GetRowHeight(float Factor);
    // Color as 0xFFRRGGBB.
    uint32_t GetColorARGB() const;
    // Realize, then the engine's RenderText, or the text fallback when the
    // engine cannot serve this font; false when neither did.
    bool RenderText(fontcache::TextJob& Job);
    // Whether the engine can serve this font: it gave an engine font and the
    // file that font was made from existed (as of the last Realize).
    bool HasEngineFont() const { return FEngineFont && FFileFound; }

#if defined(_WIN32)
    void TextExtent(const wchar_t* Text, int32_t& Width, int32_t& Height, uint32_t Flags = 0)
    {
        TextExtent(reinterpret_cast<const char16_t*>(Text), Width, Height, Flags);
    }
    void TextExtentF(const wchar_t* Text, double& Width, double& Height, uint32_t Flags = 0, bool Absolute = false)
    {
        TextExtentF(reinterpret_cast<const char16_t*>(Text), Width, Height, Flags, Absolute);
    }
#endif

private:
    friend void CreatePresets(const std::string&, const std::string&);
    // Steps 3 to 5 of the name resolution: extension, folder, search.
    void ResolveFile(const std::string& File);

    fontcache::EngineFont* FEngineFont = nullptr;
    bool FFileFound = false;
    bool FDirty = true;
    std::string FName;
    std::string FFileName;
    fontcache::FontParams FParams{};
    int32_t FColor = -1;
};

// Round half to even, as the toolkit rounds every measured size.
int32_t RoundHalfEven(double Value);

// Module state: the font folders (each ending in FontPathDelim; 0 the
// system's, 1 the shared fonts folder), the presets (owned) and whether
// the system fonts folder held segoeui.ttf when they were built.
extern std::vector<std::string> FontFolders;
extern std::vector<TQuickFont*> FontPresets;
extern bool HasSegoe;

// Index of the preset named Name, compared case-insensitively; -1 if none.
int32_t FindPreset(const std::string& Name);
// Takes ownership; a preset of the same name is freed and replaced.
void RegisterPreset(TQuickFont* Font);
// Appends Path with a trailing separator (an empty path stays empty).
void AddFontFolder(const std::string& Path);
// Adds the two font folders and builds the fifteen presets.
void CreatePresets(const std::string& SystemFontsFolder, const std::string& SharedLibrariesFolder);
// Frees every preset and empties the folder and preset lists.
void FreePresets();
// Frees the preset records only, for an unload under the loader lock; their
// library fonts stay with the font cache (TQuickFont::AbandonEngineFont).
void FreePresetsAtUnload();

// Start-up and shutdown of the font module (Windows): loading the font
// cache library (a message box when it is missing) and the presets.
void InitFonts();
void DoneFonts();
