/*
 * Opens registry keys for reading and returns their values as text or numbers, with an ini-style
 * view of sections and identifiers on top. One key at a time is current: its handle and its path
 * under the root change together, and the value readers work on that key. OpenSubKey resolves a
 * path and opens a new handle, which OpenKeyReadOnly keeps and KeyExists closes at once. The ini
 * class needs no earlier open, since each read opens its section, reads through the base class and
 * closes the key again.
 */
#include "formlib/Registry.h"

#include "base/Errors.h"
#include "base/IntConv.h"
#include "base/TextConv.h"

namespace {

constexpr REGSAM ViewBits = KEY_WOW64_32KEY | KEY_WOW64_64KEY;

// Format must contain "%s": without it find gives npos and replace throws std::out_of_range
// instead.
[[noreturn]] void RaiseRegistry(const char* Format, const std::wstring& Name)
{
    std::string Text = Format;
    Text.replace(Text.find("%s"), 2, WideToUtf8(Name));
    throw ERegistryException(Text);
}

// REG_EXPAND_SZ text is returned as stored, with its %NAME% references unexpanded.
bool IsStringType(DWORD Type) { return Type == REG_SZ || Type == REG_EXPAND_SZ; }

} // namespace

// ---- TRegistry ----

TRegistry::TRegistry(REGSAM Access) : FAccess(Access) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY Value)
{
    if (FRootKey == Value) return;
    // The current path is relative to the old root, so the key cannot outlive the change.
    CloseKey();
    FRootKey = Value;
}

// The caller owns the returned handle. With "A\B" open, "C" gives the path "A\B\C", while "\C"
// starts again at the root and gives "C".
HKEY TRegistry::OpenSubKey(const std::wstring& Key, std::wstring& FullPath) const
{
    bool Relative = Key.empty() || Key[0] != L'\\';
    std::wstring Sub = Relative ? Key : Key.substr(1);
    HKEY Parent = FRootKey;
    FullPath = Sub;
    if (Relative && FCurrentKey) {
        Parent = FCurrentKey;
        FullPath = FCurrentPath.empty() ? Sub : (Sub.empty() ? FCurrentPath : FCurrentPath + L"\\" + Sub);
    }
    REGSAM View = FAccess & ViewBits;
    HKEY Result = nullptr;
    if (RegOpenKeyExW(Parent, Sub.c_str(), 0, KEY_READ | View, &Result) == ERROR_SUCCESS) return Result;
    // A key whose subkeys may not be listed can still give its values.
    if (RegOpenKeyExW(Parent, Sub.c_str(), 0, KEY_QUERY_VALUE | View, &Result) == ERROR_SUCCESS) return Result;
    return nullptr;
}

bool TRegistry::OpenKeyReadOnly(const std::wstring& Key)
{
    std::wstring Path;
    HKEY K = OpenSubKey(Key, Path);
    if (!K) return false;
    // The old key closes only now because a relative path is resolved against it, and a failed
    // open must leave it current.
    CloseKey();
    FCurrentKey = K;
    FCurrentPath = Path;
    return true;
}

void TRegistry::CloseKey()
{
    if (!FCurrentKey) return;
    RegCloseKey(FCurrentKey);
    FCurrentKey = nullptr;
    FCurrentPath.clear();
}

bool TRegistry::KeyExists(const std::wstring& Key)
{
    std::wstring Path;
    HKEY K = OpenSubKey(Key, Path);
    if (!K) return false;
    RegCloseKey(K);
    return true;
}

bool TRegistry::ValueExists(const std::wstring& Name) const
{
    if (!FCurrentKey) return false;
    return RegQueryValueExW(FCurrentKey, Name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::wstring TRegistry::ReadString(const std::wstring& Name) const
{
    if (!FCurrentKey) return {};
    DWORD Type = 0;
    DWORD Size = 0;
    LONG R = RegQueryValueExW(FCurrentKey, Name.c_str(), nullptr, &Type, nullptr, &Size);
    if (R == ERROR_FILE_NOT_FOUND) return {};
    if (R != ERROR_SUCCESS && R != ERROR_MORE_DATA) RaiseRegistry("Failed to get data for '%s'", Name);
    if (!IsStringType(Type)) RaiseRegistry("Invalid data type for '%s'", Name);
    // The value may grow between the two calls; ask again until it fits.
    std::wstring Text;
    for (;;) {
        if (Size == 0) return {};
        // One character more than the reported size leaves room if the value grows slightly. "abc"
        // stored without a terminator is 6 bytes: the buffer holds 4 characters, Got returns 6 and
        // the text is cut to 3.
        Text.assign(Size / sizeof(wchar_t) + 1, L'\0');
        DWORD Got = DWORD(Text.size() * sizeof(wchar_t));
        R = RegQueryValueExW(FCurrentKey, Name.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(Text.data()), &Got);
        if (R == ERROR_MORE_DATA) {
            Size = Got;
            continue;
        }
        if (R == ERROR_FILE_NOT_FOUND) return {};
        if (R != ERROR_SUCCESS) RaiseRegistry("Failed to get data for '%s'", Name);
        // The type is checked again because the value may have been replaced since the size query.
        if (!IsStringType(Type)) RaiseRegistry("Invalid data type for '%s'", Name);
        // Stored strings need not end in a terminator, and may hold one early.
        Text.resize(Got / sizeof(wchar_t));
        size_t End = Text.find(L'\0');
        if (End != std::wstring::npos) Text.resize(End);
        return Text;
    }
}

int32_t TRegistry::ReadInteger(const std::wstring& Name) const
{
    DWORD Type = 0;
    DWORD Value = 0;
    DWORD Size = sizeof Value;
    LONG R = FCurrentKey ? RegQueryValueExW(FCurrentKey, Name.c_str(), nullptr, &Type,
                                            reinterpret_cast<BYTE*>(&Value), &Size)
                         : LONG(ERROR_FILE_NOT_FOUND);
    // Data longer than four bytes cannot be a REG_DWORD, so this counts as a wrong type, not a
    // failed read.
    if (R == ERROR_MORE_DATA) RaiseRegistry("Invalid data type for '%s'", Name);
    if (R != ERROR_SUCCESS) RaiseRegistry("Failed to get data for '%s'", Name);
    if (Type != REG_DWORD || Size != sizeof Value) RaiseRegistry("Invalid data type for '%s'", Name);
    return int32_t(Value);
}

std::vector<std::wstring> TRegistry::GetValueNames() const
{
    std::vector<std::wstring> Names;
    if (!FCurrentKey) return Names;
    DWORD Count = 0;
    DWORD MaxLen = 0;
    if (RegQueryInfoKeyW(FCurrentKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &Count, &MaxLen,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return Names;
    std::wstring Buffer(size_t(MaxLen) + 1, L'\0');
    for (DWORD I = 0;; ++I) {
        // Len is the capacity going in and the name's length without terminator coming out, so it
        // is set anew for each call.
        DWORD Len = DWORD(Buffer.size());
        LONG R = RegEnumValueW(FCurrentKey, I, Buffer.data(), &Len, nullptr, nullptr, nullptr, nullptr);
        if (R == ERROR_MORE_DATA) {
            // A longer name was added since the size query.
            Buffer.assign(Buffer.size() * 2, L'\0');
            // Repeats the same index after the loop's increment; at 0 the unsigned value wraps
            // around and comes back to 0.
            --I;
            continue;
        }
        // The end of the list and any other error both stop here, keeping the names read so far.
        if (R != ERROR_SUCCESS) break;
        Names.emplace_back(Buffer.data(), Len);
    }
    return Names;
}

// ---- TRegIniFile ----

TRegIniFile::TRegIniFile(const std::wstring& FileName, REGSAM Access) : TRegistry(Access), FFileName(FileName)
{
    if (!FFileName.empty() && FFileName[0] == L'\\') FFileName.erase(0, 1);
}

bool TRegIniFile::OpenSection(const std::wstring& Section)
{
    std::wstring Path = Section;
    if (!Path.empty() && Path[0] == L'\\') Path.erase(0, 1);
    if (!FFileName.empty()) Path = Path.empty() ? FFileName : FFileName + L"\\" + Path;
    // The leading backslash makes the path absolute, so a key left open does not affect it.
    // "Software\App" with section "View" opens "\Software\App\View".
    return OpenKeyReadOnly(L"\\" + Path);
}

std::wstring TRegIniFile::ReadString(const std::wstring& Section, const std::wstring& Ident,
                                     const std::wstring& Default)
{
    if (!OpenSection(Section)) return Default;
    // Closes the section on every way out, including when ReadString raises.
    struct Closer {
        TRegistry* R;
        ~Closer() { R->CloseKey(); }
    } Close{this};
    std::wstring Text = TRegistry::ReadString(Ident);
    return Text.empty() ? Default : Text;
}

int32_t TRegIniFile::ReadInteger(const std::wstring& Section, const std::wstring& Ident, int32_t Default)
{
    if (!OpenSection(Section)) return Default;
    struct Closer {
        TRegistry* R;
        ~Closer() { R->CloseKey(); }
    } Close{this};
    // The number is expected as text; a REG_DWORD value raises in ReadString rather than giving
    // Default.
    return StrToIntDef(TRegistry::ReadString(Ident), Default);
}
