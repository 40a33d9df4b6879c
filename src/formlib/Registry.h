// The form library's registry classes, read-only: the system reads settings
// that the host's installation writes and never writes one itself, so no
// operation here creates, changes or deletes a key or a value.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class TRegistry {
public:
    // Access may add KEY_WOW64_32KEY or KEY_WOW64_64KEY to choose the
    // registry view; the other access bits are ignored, keys are always
    // opened for reading.
    explicit TRegistry(REGSAM Access = KEY_READ);
    virtual ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return FRootKey; }
    // Closes the open key when the root changes.
    void SetRootKey(HKEY Value);
    REGSAM Access() const { return FAccess; }
    void SetAccess(REGSAM Value) { FAccess = Value; }

    // The open key, or null.
    HKEY CurrentKey() const { return FCurrentKey; }
    const std::wstring& CurrentPath() const { return FCurrentPath; }

    // Opens Key for reading. A leading backslash makes the path absolute
    // under the root; otherwise it is relative to the open key, or to the
    // root when none is open. False when the key is absent or access is
    // refused; the previously open key stays open then.
    bool OpenKeyReadOnly(const std::wstring& Key);
    void CloseKey();
    bool KeyExists(const std::wstring& Key);

    bool ValueExists(const std::wstring& Name) const;
    // The value's text; empty when the value is absent or has no data.
    // Raises ERegistryException "Invalid data type for '<Name>'" when the
    // value is not a string, "Failed to get data for '<Name>'" when it
    // cannot be read.
    std::wstring ReadString(const std::wstring& Name) const;
    // A 32-bit number value. Raises "Invalid data type for '<Name>'" when the
    // value is of another type and "Failed to get data for '<Name>'" when it
    // is absent or unreadable.
    int32_t ReadInteger(const std::wstring& Name) const;
    // The names of the open key's values, in the registry's order; empty
    // when no key is open.
    std::vector<std::wstring> GetValueNames() const;

private:
    HKEY OpenSubKey(const std::wstring& Key, std::wstring& FullPath) const;

    HKEY FRootKey = HKEY_CURRENT_USER;
    REGSAM FAccess;
    HKEY FCurrentKey = nullptr;
    std::wstring FCurrentPath;
};

// A registry key seen as an ini file: sections are key paths, identifiers
// are value names. With an empty FileName the sections are paths under the
// root; otherwise they are paths under the key FileName.
class TRegIniFile : public TRegistry {
public:
    explicit TRegIniFile(const std::wstring& FileName = std::wstring(), REGSAM Access = KEY_READ);

    const std::wstring& FileName() const { return FFileName; }

    // The value read as a string, or Default when the section or the value
    // is absent or the text is empty. Type errors of ReadString pass on.
    std::wstring ReadString(const std::wstring& Section, const std::wstring& Ident,
                            const std::wstring& Default);
    // The value's text as a decimal signed 32-bit integer, or Default when
    // the section or the value is absent, the text is empty or is not such
    // an integer. Type errors of ReadString pass on.
    int32_t ReadInteger(const std::wstring& Section, const std::wstring& Ident, int32_t Default);

    using TRegistry::ReadInteger;
    using TRegistry::ReadString;

private:
    // Opens Section as the current key; false when it cannot be opened.
    bool OpenSection(const std::wstring& Section);

    std::wstring FFileName;
};
