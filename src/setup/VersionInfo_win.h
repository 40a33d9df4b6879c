// A file's version resource as the installer reads it: our files carry the
// product name "Dummy x64" and their own file name; a host's do not.
#pragma once

#include <cstdint>
#include <string>

struct TVersionInfo {
    bool Present = false;          // the file has a version resource
    uint16_t Version[4] = {};      // the fixed file version
    std::wstring ProductName;
    std::wstring ProductVersion;
    std::wstring FileDescription;
    std::wstring OriginalFilename;
};

// False (and Present false) when the file cannot be read or has no
// version resource.
bool ReadVersionInfo(const std::wstring& Path, TVersionInfo& Info);

// The product name all our files carry.
extern const wchar_t ProductName[];   // "Dummy x64"

// Whether Info is one of our files of the given original name, compared
// without regard to letter case ("Dummy_x64.dll" for the placeholder).
bool IsOurFile(const TVersionInfo& Info, const std::wstring& OriginalName);

// "1.0.0", from the fixed version (the fourth part when it is not 0).
std::wstring VersionText(const TVersionInfo& Info);
