/*
 * Maps font families and styles to font files. Each installed-font entry, a display name with its
 * file, is split into one record per family; lookups then try the exact style in the shared table
 * and fall back to the nearest one. Family names match case-sensitively, against names already
 * trimmed and stripped of style words.
 */
#include "text/QuickFont_Util.h"

#include <cstdlib>

TFontArray SystemFonts;

namespace {

std::string Trim(const std::string& S)
{
    size_t B = 0, E = S.size();
    while (B < E && static_cast<unsigned char>(S[B]) <= ' ') ++B;
    while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
    return S.substr(B, E - B);
}

bool RemoveFirst(std::string& S, const char* Marker)
{
    size_t P = S.find(Marker);
    if (P == std::string::npos) return false;
    S.erase(P, std::char_traits<char>::length(Marker));
    return true;
}

std::string LowerExtension(const std::string& File)
{
    // Finding dots and delimiters together ignores a dot in a folder name: "a.b/c" has no
    // extension.
    size_t Dot = File.find_last_of(".\\/:");
    if (Dot == std::string::npos || File[Dot] != '.') return {};
    std::string E = File.substr(Dot);
    for (char& C : E)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return E;
}

// Bold alone and italic alone both count 1, so the nearest-style search cannot tell them apart.
int BoldItalicBits(uint8_t Style) { return (Style & fsrBold ? 1 : 0) + (Style & fsrItalic ? 1 : 0); }

} // namespace

void AddInstalledFont(TFontArray& Fonts, const std::string& ValueName, const std::string& Data)
{
    std::string V = ValueName;
    size_t T = V.find("(TrueType)"), O = V.find("(OpenType)");
    // npos is the largest value, so the minimum picks whichever marker exists. Both are ten
    // characters long.
    size_t At = T < O ? T : O;
    if (At == std::string::npos) return;
    V.erase(At, 10);
    std::string E = LowerExtension(Data);
    if (E != ".ttf" && E != ".ttc" && E != ".otf") return;

    std::vector<std::string> Parts;
    std::string Rest = V;
    // "Cambria & Cambria Math" yields two parts, which share one file.
    for (size_t P; (P = Rest.find('&')) != std::string::npos;) {
        if (P > 0) Parts.push_back(Rest.substr(0, P));
        Rest = Trim(Rest.substr(P + 1));
    }
    Parts.push_back(Rest);

    for (std::string Part : Parts) {
        Part = Trim(Part);
        uint8_t Style = 0;
        // The leading space spares a family that begins with the style word. "Arial Bold Italic"
        // leaves "Arial" with both bits.
        if (RemoveFirst(Part, " Bold")) Style |= fsrBold;
        if (RemoveFirst(Part, " Italic")) Style |= fsrItalic;
        if (RemoveFirst(Part, " Underline")) Style |= fsrUnderline;
        if (RemoveFirst(Part, " Strikeout")) Style |= fsrStrikeOut;
        Fonts.push_back({Trim(Part), Data, Style});
    }
}

int32_t FindSystemFont(const std::string& Family, uint8_t Style, std::string& FileName, uint8_t& FoundStyle)
{
    for (const TFontRecord& R : SystemFonts)
        if (R.FamilyName == Family && R.Style == Style) {
            FileName = R.FileName;
            FoundStyle = R.Style;
            return 1;
        }
    const int W = BoldItalicBits(Style);
    const TFontRecord* Best = nullptr;
    const TFontRecord* Regular = nullptr;
    int Least = 0;
    for (const TFontRecord& R : SystemFonts) {
        if (R.FamilyName != Family) continue;
        int N = BoldItalicBits(R.Style);
        if (N == 0) Regular = &R;
        int D = std::abs(N - W);
        if (!Best || D < Least) {
            Best = &R;
            Least = D;
        }
    }
    // On 0 the outputs stay untouched; 1 means an exact match, 2 a substitute.
    if (!Best) return 0;
    // Asked for bold italic with only plain and bold present, Least is 1 and the plain face wins.
    if (Least > 0 && Regular) Best = Regular;
    FileName = Best->FileName;
    FoundStyle = Best->Style;
    return 2;
}

void ClearSystemFonts() { SystemFonts.clear(); }
