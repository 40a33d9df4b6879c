// The installed-fonts table: family names and files as the system's
// installed-fonts key lists them, and the lookup of a family and style.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum : uint8_t { fsrBold = 1, fsrItalic = 2, fsrUnderline = 4, fsrStrikeOut = 8 };

struct TFontRecord {
    std::string FamilyName;
    std::string FileName;   // as the registry gives it, usually without a folder
    uint8_t Style = 0;      // fsr... bits
    bool operator==(const TFontRecord&) const = default;
};
using TFontArray = std::vector<TFontRecord>;

extern TFontArray SystemFonts;

// Appends the entries one value of the installed-fonts key stands for: a
// value named "Cambria & Cambria Math (TrueType)" gives two families. Only
// TrueType and OpenType values naming a .ttf, .ttc or .otf file count.
void AddInstalledFont(TFontArray& Fonts, const std::string& ValueName, const std::string& Data);

// 0 none, 1 the exact family and style, 2 the nearest face of the family
// (the regular one when no face matches the bold and italic bits).
int32_t FindSystemFont(const std::string& Family, uint8_t Style, std::string& FileName, uint8_t& FoundStyle);

// Reads the installed-fonts key into SystemFonts (Windows); the table
// stays empty when the key cannot be opened.
void ScanSystemFonts();
void ClearSystemFonts();
