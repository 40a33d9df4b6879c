#include "plugin/Identities.h"

namespace {

constexpr TPlugInfo Info(const char* LongName, const char* ShortName, int32_t Flags, int32_t ParamCount,
                         int32_t DefaultPolyphony, int32_t OutputControllerCount)
{
    return TPlugInfo{1, LongName, ShortName, Flags, ParamCount, DefaultPolyphony, OutputControllerCount, 0, {}};
}

const char VexoQuarn[] = "Vexo Quarn";
const char Tolvex[] = "Tolvex";
const char Hesk[] = "HESK";
const char HeskZR[] = "HESK ZR";
const char Morvay[] = "Morvay";

// IdentityKeys points into this table by index, so a row inserted in the middle or moved means
// renumbering those pointers.
const TPlugInfo Records[14] = {
    Info(VexoQuarn, VexoQuarn, 0x400000, 1, 0, 0),
    Info(Tolvex, Tolvex, 0xE04411, 128, 0, 0),
    Info("Vexo Marnel", "Marnel", 0x604071, 257, 0, 1024),
    Info("Corvant Jax", "CorvJax", 0x600011, 0, 0, 0),
    Info("Vexo Fentor", "VFentr", 0xC00000, 14, 0, 0),
    Info(Hesk, Hesk, 0x408011, 41, 4, 0),
    Info(HeskZR, HeskZR, 0x408011, 56, 4, 0),
    Info("Vexo Prask Player", "PR Player", 0x618411, 13, 32, 0),
    Info(Morvay, Morvay, 0x204031, 50000, 0, 1024),     // Jorvinworks as a generator
    Info(Morvay, Morvay, 0x204020, 50000, 0, 1024),     // Jorvinworks as an effect
    Info("Zilbar Generator Adapter", "Zilbar Gen.", 0x4011, 256, 0, 0),
    Info("Zilbar Effect Adapter", "Zilbar Eff.", 0, 256, 0, 0),
    Info("Ulmo Tavish", "Tavish", 0x400000, 10, 0, 0),
    Info("SV Klamb", "Klamb", 0x604011, 29, 0, 0),
};

bool IsDelimiter(wchar_t C) { return C == L'\\' || C == L'/' || C == L':'; }

// The folder part of a path without its trailing delimiter, and its last
// component; a drive root such as "C:" has an empty last component.
std::wstring_view LastComponent(std::wstring_view Dir)
{
    // For "C:\Effects\Tolvex" the scan stops at 11, just after the last backslash, and leaves
    // "Tolvex". Without a delimiter the whole text is the component.
    size_t I = Dir.size();
    while (I > 0 && !IsDelimiter(Dir[I - 1])) --I;
    return Dir.substr(I);
}

std::wstring_view ParentDir(std::wstring_view Dir)
{
    // "C:\Effects\Tolvex" stops at 11 and drops the backslash, giving "C:\Effects"; "C:Tolvex"
    // stops at 2 and keeps "C:".
    size_t I = Dir.size();
    while (I > 0 && !IsDelimiter(Dir[I - 1])) --I;
    // Keep a drive's colon (ExtractFileDir semantics), drop a backslash.
    if (I > 0 && Dir[I - 1] != L':') --I;
    return Dir.substr(0, I);
}

// Whole-text equality, folding ASCII a-z only.
bool EqualsKey(std::wstring_view Name, const char* Key)
{
    // Only Name is folded, so a key has to be stored in upper case or it can never match.
    size_t I = 0;
    for (; I < Name.size() && Key[I]; ++I) {
        wchar_t C = Name[I];
        if (C >= L'a' && C <= L'z') C = wchar_t(C - L'a' + L'A');
        if (C != wchar_t(static_cast<unsigned char>(Key[I]))) return false;
    }
    // Both texts must end together; otherwise "HESK" would also match a folder named "HESK ZR".
    return I == Name.size() && Key[I] == 0;
}

} // namespace

const TIdentityKey IdentityKeys[13] = {
    {"VEXO QUARN", &Records[0], &Records[0]},
    {"TOLVEX", &Records[1], &Records[1]},
    {"MARNEL", &Records[2], &Records[2]},
    {"CORVANT JAX", &Records[3], &Records[3]},
    {"VEXO FENTOR", &Records[4], &Records[4]},
    {"HESK", &Records[5], &Records[5]},
    {"HESK ZR", &Records[6], &Records[6]},
    {"VEXO PRASK PLAYER", &Records[7], &Records[7]},
    {"JORVINWORKS", &Records[8], &Records[9]},
    {"ZILBAR GENERATOR ADAPTER", &Records[10], &Records[10]},
    {"ZILBAR EFFECT ADAPTER", &Records[11], &Records[11]},
    {"ULMO TAVISH", &Records[12], &Records[12]},
    {"SV KLAMB", &Records[13], &Records[13]},
};

const wchar_t* const IdentityFolders[14] = {
    L"Generators\\Vexo Quarn", L"Generators\\Tolvex", L"Generators\\Marnel",
    L"Generators\\Corvant Jax", L"Effects\\Vexo Fentor", L"Generators\\HESK",
    L"Generators\\HESK ZR", L"Generators\\Vexo Prask Player", L"Generators\\Jorvinworks",
    L"Effects\\Jorvinworks", L"Generators\\Zilbar Generator Adapter", L"Effects\\Zilbar Effect Adapter",
    L"Effects\\Ulmo Tavish", L"Effects\\SV Klamb",
};

const TPlugInfo* SelectedInfo = nullptr;

const TPlugInfo* MatchIdentity(std::wstring_view LibraryFolder)
{
    std::wstring_view Dir = LibraryFolder;
    // With the trailing delimiter left on, the last component would be empty and no key would
    // match. Just one is removed.
    if (!Dir.empty() && (Dir.back() == L'\\' || Dir.back() == L'/')) Dir.remove_suffix(1);
    std::wstring_view Name = LastComponent(Dir);
    bool UnderEffects = EqualsKey(LastComponent(ParentDir(Dir)), "EFFECTS");
    for (const TIdentityKey& K : IdentityKeys)
        if (EqualsKey(Name, K.FolderKey)) return UnderEffects ? K.Effect : K.Generator;
    return nullptr;
}
