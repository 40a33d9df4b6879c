/*
 * Keeps a font as a file name plus drawing parameters and turns it into an engine font only when
 * text is drawn or measured. Setters that alter the file or the parameters mark the font dirty and
 * notify; Realize then trades the old engine font for a matching one, and drawing, extents and
 * metrics go through that or through TextFallback. Names resolve through the shared preset table
 * first, then the system's fonts, then FontFolders. CreatePresets fills the folders and the table,
 * so it has to run before preset names resolve.
 */
#include "text/QuickFont.h"

#include "text/QuickFont_Util.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

TFontCacheBinding FontCache;
TTextFallback TextFallback;

namespace {

bool PortableFileExists(const std::string& Path)
{
    // With an error code, a failed query answers false instead of throwing.
    std::error_code E;
    return std::filesystem::is_regular_file(std::filesystem::path(Path), E);
}

bool IsDelim(char C) { return C == '\\' || C == '/' || C == ':'; }

// Index just past the last delimiter, or 0 when there is no folder part: "C:\Fonts\a.ttf" gives 9.
size_t NamePart(const std::string& Path)
{
    for (size_t I = Path.size(); I-- > 0;)
        if (IsDelim(Path[I])) return I + 1;
    return 0;
}

bool HasExtension(const std::string& Path)
{
    // A dot in a folder name must not count: in "C:\v1.2\arial" the dot is at 5 but the name
    // starts at 8, so there is no extension.
    size_t Dot = Path.rfind('.');
    return Dot != std::string::npos && Dot >= NamePart(Path);
}

// Only ASCII letters are folded; other bytes stay, so they must match exactly when preset names
// are compared.
std::string Upper(std::string S)
{
    for (char& C : S)
        if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
    return S;
}

// Height and Size never reject a value: out of range is clamped.
float ClampHeight(float V)
{
    if (V < 1) V = 1;
    if (V > 1000) V = 1000;
    return V;
}

// Every parameter setter: a NaN always counts as a change.
template <class T>
bool Store(T& Field, T Value)
{
    if (Field == Value) return false;
    Field = Value;
    return true;
}

} // namespace

// A replaceable pointer. Answers already kept in FoundFontFiles outlive a replacement until
// ForgetFoundFontFiles is called.
bool (*FontFileExists)(const std::string& Path) = PortableFileExists;

namespace {

// Files found since the fonts started. Every instance's editor resolves the
// same few files, and each question is a round trip to the system; a file
// not found is asked again, so one that appears later is taken.
std::vector<std::string> FoundFontFiles;
// Bounds the linear search; once the list is full, further files are still found, just asked of
// the system each time.
constexpr size_t MaxFoundFontFiles = 64;

bool FontFileFound(const std::string& Path)
{
    for (const std::string& F : FoundFontFiles)
        if (F == Path) return true;
    if (!FontFileExists(Path)) return false;
    if (FoundFontFiles.size() < MaxFoundFontFiles) FoundFontFiles.push_back(Path);
    return true;
}

}   // namespace

// Swapping with a temporary frees the storage too, which clear() would keep.
void ForgetFoundFontFiles() { std::vector<std::string>().swap(FoundFontFiles); }

// Entry 0 is the system's folder, which gets the first try and names files found nowhere.
// AddFontFolder ends non-empty entries in a delimiter, so a file name can be appended directly.
std::vector<std::string> FontFolders;
// Owns its fonts: replacing a preset or freeing the table deletes them.
std::vector<TQuickFont*> FontPresets;
bool HasSegoe = false;

// Ties go to the even neighbour under the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int32_t RoundHalfEven(double Value) { return int32_t(std::nearbyint(Value)); }

TQuickFont::TQuickFont() { SetDefaults(); }

// The emptied name lets a following SetName("arial") do its work instead of returning as
// unchanged.
TQuickFont::TQuickFont(TObject*) : TQuickFont() { FName.clear(); }

TQuickFont::~TQuickFont()
{
    if (FEngineFont) FEngineFont->Ops->Release(FEngineFont);
}

void TQuickFont::SetDefaults()
{
    FName = "arial";
    FFileName = (FontFolders.empty() ? std::string() : FontFolders[0]) + "arial.ttf";
    FParams.Height = 16;
    FParams.Aspect = 1;
    FParams.Weight = 0;
    FParams.WeightAspect = 0;
    FParams.Italic = 0;
    FParams.Sharpness = 1;
    FParams.Filter = QFF_Default;
    FParams.Hinting = QFH_Default;
    XSpacing = 0;
    YSpacing = 1.0;
    MaxXSpacing = 8.0;
    FColor = -1;
    FDirty = true;
}

// Turns a bare or full name into the path the engine is given. "segoeui" becomes "segoeui.ttf" in
// folder 0; if that is absent, the folders are searched by the bare name, dropping any folder the
// caller gave. A file found nowhere still gets a path in folder 0, and Realize records it as
// missing.
void TQuickFont::ResolveFile(const std::string& File)
{
    std::string F = File;
    if (!HasExtension(F)) F += ".ttf";
    if (NamePart(F) == 0 && !FontFolders.empty()) F = FontFolders[0] + F;
    if (!FontFileFound(F)) {
        const std::string Bare = F.substr(NamePart(F));
        bool Found = false;
        // Last folder first, so the toolkit's own fonts are tried before the system's.
        for (size_t K = FontFolders.size(); K-- > 0;) {
            F = FontFolders[K] + Bare;
            if (FontFileFound(F)) {
                Found = true;
                break;
            }
        }
        if (!Found) F = (FontFolders.empty() ? std::string() : FontFolders[0]) + Bare;
    }
    // An unchanged path keeps the current engine font and notifies nobody.
    if (F != FFileName) {
        FFileName = F;
        Changed();
    }
}

void TQuickFont::SetName(const std::string& Value)
{
    if (Value == FName) return;
    int32_t I = FindPreset(Value);
    if (I >= 0) {
        // A preset brings its own spelling of the name, its file, parameters and spacing, but not
        // its colour.
        AssignParams(*FontPresets[size_t(I)]);
        return;
    }
    std::string F;
    uint8_t Found = 0;
    // A name the system does not know is tried as a file name.
    if (FindSystemFont(Value, 0, F, Found) == 0) F = Value;
    ResolveFile(F);
    FName = Value;
}

void TQuickFont::SetHeight(float Value)
{
    // The sign is dropped, so -13 and 13 give the same font; 0 becomes 1.
    if (Store(FParams.Height, ClampHeight(std::fabs(Value)))) Changed();
}

// A font named after a preset takes its height from there.
bool TQuickFont::IsHeightStored() const { return FindPreset(FName) < 0; }

// Points at 96 DPI: a height of 16 pixels is 12 points, and SetSize(12) gives 16 back.
float TQuickFont::Size() const { return float(double(FParams.Height) / (4.0 / 3.0)); }

void TQuickFont::SetSize(float Value)
{
    if (Store(FParams.Height, ClampHeight(float(std::fabs(double(Value) * (4.0 / 3.0)))))) Changed();
}

void TQuickFont::SetAspect(float Value)
{
    if (Store(FParams.Aspect, Value)) Changed();
}

void TQuickFont::SetWeight(float Value)
{
    if (Store(FParams.Weight, Value)) Changed();
}

void TQuickFont::SetWeightAspect(float Value)
{
    // Written as a negated test so that NaN becomes 0 along with the negative values.
    if (!(Value > 0)) Value = 0;
    if (Store(FParams.WeightAspect, Value)) Changed();
}

void TQuickFont::SetItalic(float Value)
{
    if (Store(FParams.Italic, Value)) Changed();
}

void TQuickFont::SetSharpness(float Value)
{
    if (Store(FParams.Sharpness, Value)) Changed();
}

void TQuickFont::SetRenderFlags(uint32_t Value)
{
    if (Store(FParams.RenderFlags, Value)) Changed();
}

void TQuickFont::SetFilter(TQFFilter Value)
{
    if (Store(FParams.Filter, uint16_t(Value))) Changed();
}

void TQuickFont::SetHinting(TQFHinting Value)
{
    if (Store(FParams.Hinting, uint16_t(Value))) Changed();
}

void TQuickFont::SetColor(int32_t Value)
{
    if (Store(FColor, Value)) ColorChanged();
}

void TQuickFont::Changed()
{
    // Set before the handlers run, so one that measures or draws at once gets the new font.
    FDirty = true;
    if (OwnerChange) OwnerChange(this);
    if (OnChange) OnChange(this);
}

// The colour is no part of the engine font, so FDirty is left alone and nothing is reacquired.
void TQuickFont::ColorChanged()
{
    if (OwnerChange) OwnerChange(this);
    if (OnChange) OnChange(this);
}

// Fields are copied directly so that handlers are told once, after all are in place. The engine
// font is not shared; this font acquires its own in Realize.
void TQuickFont::AssignParams(const TQuickFont& Source)
{
    FName = Source.FName;
    FFileName = Source.FFileName;
    FParams = Source.FParams;
    XSpacing = Source.XSpacing;
    YSpacing = Source.YSpacing;
    MaxXSpacing = Source.MaxXSpacing;
    YOffset = Source.YOffset;
    Changed();
}

void TQuickFont::AssignFont(const TQuickFont& Source)
{
    // Stored before AssignParams, whose single notification then covers the colour too.
    FColor = Source.FColor;
    AssignParams(Source);
}

void TQuickFont::AssignVCLFontValues(const std::string& FontName, float SizePoints, int32_t HeightPixels, bool Bold,
                                     bool IsItalic, int32_t FontColor)
{
    SetDefaults();
    SetName(FontName);
    SetSize(SizePoints);
    SetHeight(float(std::abs(HeightPixels)));
    if (Bold)
        SetWeight(1.0f / 3.0f);
    else
        SetAspect(0.96f);
    if (IsItalic) SetItalic(0.5f);

    // Read before any preset is applied, since that replaces the height. Tahoma at -11 gives 11
    // and becomes P_Normal; at -8 it becomes P_Small, whose height is 9.
    const float H = Height();
    if (FName == "Tahoma" && H == 9 && Bold) {
        SetName("P_SmallBold");
    } else if (FName == "Tahoma" && H <= 10) {
        SetName("P_Small");
    } else if ((FName == "Tahoma" && H <= 12) || FName == "MS Sans Serif") {
        SetName("P_Normal");
    } else if (FName == "Arial" && H <= 12 && Bold) {
        SetName("P_NormalBold");
    } else {
        if (FName == "Segoe UI") SetName("segoeui");
        // Only faces not mapped to a preset get here: plain Arial at 12 becomes 13, while bold
        // Arial at 12 has already taken P_NormalBold.
        if (H == 10)
            SetHeight(9);
        else if (H == 12)
            SetHeight(13);
    }
    SetColor(FontColor);
}

void TQuickFont::Realize()
{
    if (!FDirty) return;
    if (FEngineFont) {
        fontcache::EngineFont* Old = FEngineFont;
        // Cleared first, so the member does not point at a font being released.
        FEngineFont = nullptr;
        Old->Ops->Release(Old);
    }
    if (FontCache.AcquireFont) FEngineFont = FontCache.AcquireFont(FFileName.c_str(), &FParams);
    // The engine makes a font of a missing file too, one that draws nothing.
    FFileFound = FontFileFound(FFileName);
    // Also cleared when no engine font was obtained; the next attempt waits for another change.
    FDirty = false;
}

bool TQuickFont::RenderText(fontcache::TextJob& Job)
{
    Realize();
    // Asked before the pointer is tested, because an engine font may exist for a missing file and
    // draw nothing.
    if (!HasEngineFont() && TextFallback.RenderText) return TextFallback.RenderText(*this, Job);
    if (!FEngineFont) return false;
    FEngineFont->Ops->RenderText(FEngineFont, &Job);
    return true;
}

namespace {

// The measuring job: the whole plane as the box, the font's spacing.
bool Measure(TQuickFont& Font, const char16_t* Text, uint32_t Flags, fontcache::TextJob& Job)
{
    Job = {};
    Job.X2 = Job.Y2 = 1048576.0;
    Job.Text = Text;
    Job.XSpacing = Font.XSpacing;
    Job.YSpacing = Font.YSpacing;
    Job.MaxXSpacing = Font.MaxXSpacing;
    // Without a measuring bit the platform fallback would treat this as drawing and fail for want
    // of a target.
    if (!(Flags & (fontcache::TF_Measure | fontcache::TF_MeasureTop))) Flags |= fontcache::TF_Measure;
    // The ink bit is added after the mask, so the bounds include glyphs that overhang their line
    // box.
    Job.Flags = (Flags & ~0x2DFBu) | fontcache::TF_InkBounds;
    return Font.RenderText(Job);
}

} // namespace

void TQuickFont::TextExtent(const char16_t* Text, int32_t& Width, int32_t& Height, uint32_t Flags)
{
    fontcache::TextJob Job;
    if (!Measure(*this, Text, Flags, Job)) {
        Width = Height = 0;
        return;
    }
    // Both values are far edges counted from the box origin, not spans. The width leans upward and
    // the height goes to the nearest: 10.2 gives a width of 11 but a height of 10.
    Width = RoundHalfEven(Job.X2 + 0.49999999999999994);
    Height = RoundHalfEven(Job.Y2);
}

void TQuickFont::TextExtentF(const char16_t* Text, double& Width, double& Height, uint32_t Flags, bool Absolute)
{
    fontcache::TextJob Job;
    if (!Measure(*this, Text, Flags, Job)) {
        Width = Height = 0;
        return;
    }
    // Absolute counts from the box origin, including any gap before the first ink; otherwise only
    // the span is given. The height is a span either way.
    Width = Absolute ? Job.X2 : Job.X2 - Job.X1;
    Height = Job.Y2 - Job.Y1;
}

float TQuickFont::GetMetricHeight()
{
    Realize();
    fontcache::FontMetricsRecord R{};
    if (!HasEngineFont() && TextFallback.GetMetrics) return TextFallback.GetMetrics(*this, R) ? R.M : 0;
    if (!FEngineFont) return 0;
    FEngineFont->Ops->GetMetrics(FEngineFont, &R);
    return R.M;
}

int32_t TQuickFont::GetRowHeight(float Factor)
{
    const double M = GetMetricHeight();
    const int32_t A = RoundHalfEven(M);
    const int32_t B = RoundHalfEven(M * 2.5 * Factor);
    // Setting the low bit makes the space around the text odd. With M = 8 and Factor = 1, A is 8
    // and B is 20, so 12 becomes 13 and the row is 21.
    return A + ((B - A) | 1);
}

uint32_t TQuickFont::GetColorARGB() const
{
    const uint32_t C = uint32_t(FColor);
    // Swaps red and blue and forces full opacity: 0x00112233 gives 0xFF332211.
    return 0xFF000000u | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

int32_t FindPreset(const std::string& Name)
{
    const std::string U = Upper(Name);
    for (size_t I = 0; I < FontPresets.size(); ++I)
        if (Upper(FontPresets[I]->Name()) == U) return int32_t(I);
    return -1;
}

// Takes ownership. A preset of the same name is deleted and replaced in its slot, so indices hold
// but pointers to the old font do not.
void RegisterPreset(TQuickFont* Font)
{
    int32_t I = FindPreset(Font->Name());
    if (I < 0) {
        FontPresets.push_back(Font);
        return;
    }
    delete FontPresets[size_t(I)];
    FontPresets[size_t(I)] = Font;
}

void AddFontFolder(const std::string& Path)
{
    if (!Path.empty() && Path.back() != FontPathDelim) {
        FontFolders.push_back(Path + FontPathDelim);
        return;
    }
    FontFolders.push_back(Path);
}

void CreatePresets(const std::string& SystemFontsFolder, const std::string& SharedLibrariesFolder)
{
    // Answers from an earlier start must not decide which files this one uses.
    ForgetFoundFontFiles();
    AddFontFolder(SystemFontsFolder);
    AddFontFolder(SharedLibrariesFolder + "Artwork" + FontPathDelim + "Fonts");
    HasSegoe = FontFileExists(FontFolders[0] + "segoeui.ttf");
    const bool Segoe = HasSegoe;

    // Each row is built, then registered just before the next is created,
    // so a row may start from a copy of one registered before it.
    TQuickFont* P = nullptr;
    auto Row = [&](const char* Name, const char* CopyOf) {
        if (P) RegisterPreset(P);
        P = new TQuickFont;
        // CopyOf must name a row registered before this one, as the index is used unchecked.
        if (CopyOf) P->AssignParams(*FontPresets[size_t(FindPreset(CopyOf))]);
        // Set after the copy, which brings the source's name, and directly, because SetName would
        // look up a preset or a file.
        P->FName = Name;
    };
    auto File = [&](const char* SegoeFile, const char* OtherFile) { P->ResolveFile(Segoe ? SegoeFile : OtherFile); };
    // Copies the weight as it stands now, so it has to follow SetWeight.
    auto XSpacingIsWeight = [&] { P->XSpacing = P->Weight(); };

    Row("P_SmallBold", nullptr);
    P->SetHeight(9);
    P->SetWeight(0.65f);
    XSpacingIsWeight();
    File("segoeui", "OpenSans-Regular");

    Row("P_Small", nullptr);
    P->SetHeight(9);
    P->SetWeight(0.1f);
    P->XSpacing = Segoe ? double(P->Weight()) : 0.3;
    File("segoeui", "OpenSans-Regular");

    Row("P_Tiny", nullptr);
    P->SetHeight(7);
    P->SetSharpness(1.5f);
    P->SetAspect(0.8f);
    P->SetWeight(Segoe ? 1.0f : 0.7f);
    P->XSpacing = Segoe ? 2.0 : 1.7;
    File("segoeui", "tahoma");

    Row("P_Tiny2", "P_Tiny");
    P->SetHeight(7);
    P->SetAspect(0.9f);

    Row("P_Normal", nullptr);
    P->SetHeight(11);
    if (!Segoe) {
        P->SetWeight(-0.075f);
        P->SetAspect(0.96f);
    }
    File("segoeui", "OpenSans-Regular");

    Row("P_NormalLight", "P_Normal");
    P->SetHeight(11);
    // Without the light face, the copied normal one is thinned by a negative weight and set
    // equally tighter.
    if (FontFileExists(FontFolders[0] + "segoeuisl.ttf")) {
        P->ResolveFile("segoeuisl");
    } else {
        P->SetWeight(-0.2f);
        XSpacingIsWeight();
    }

    Row("P_NormalBold", nullptr);
    P->SetHeight(11);
    P->SetWeight(0.5f);
    XSpacingIsWeight();
    if (!Segoe) P->SetAspect(0.96f);
    File("segoeui", "OpenSans-Regular");

    Row("P_Large", "P_Normal");
    P->SetHeight(13);

    Row("P_LargeBold", "P_NormalBold");
    P->SetHeight(13);

    Row("P_TitleBar", nullptr);
    P->SetHeight(11);
    P->SetWeight(0.5f);
    XSpacingIsWeight();
    if (!Segoe) P->SetAspect(0.96f);
    File("segoeui", "OpenSans-Regular");

    Row("P_LargeTitleBar", "P_TitleBar");
    P->SetHeight(13);

    Row("P_DigitWheel", nullptr);
    P->SetHeight(18);
    P->SetWeight(0.2f);
    XSpacingIsWeight();
    File("OpenSans-CondLight", "OpenSans-CondLight");

    Row("P_Monospaced", nullptr);
    P->SetHeight(11);
    File("consola", "lucon");

    Row("P_KVGlyphs", nullptr);
    P->SetHeight(16);
    // Needs no Changed call: a new font is already dirty and has no handlers yet.
    P->FParams.RenderFlags |= 0x20;
    P->SetFilter(QFF_Sharper);
    P->SetHinting(QFH_Internal);
    File("KVGlyphsEx.kvfont", "KVGlyphsEx.kvfont");

    Row("P_WebSymbols", nullptr);
    P->SetHeight(16);
    P->FParams.RenderFlags |= 0x120;
    P->SetFilter(QFF_Sharper);
    P->SetHinting(QFH_Internal);
    File("WebSymbols-Regular.otf", "WebSymbols-Regular.otf");

    // No further Row call follows to register the last one.
    RegisterPreset(P);
}

void FreePresetsAtUnload()
{
    for (TQuickFont* P : FontPresets) {
        // Must precede the delete, so that the destructor does not call into the engine during an
        // unload.
        P->AbandonEngineFont();
        delete P;
    }
    FontPresets.clear();
}

void FreePresets()
{
    // Each destructor releases its engine font through Ops, so the font cache must still be loaded
    // here.
    for (TQuickFont* P : FontPresets) delete P;
    FontPresets.clear();
    // Lets the next CreatePresets put the system's folder at index 0 again.
    FontFolders.clear();
}
