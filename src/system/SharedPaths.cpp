#include "system/SharedPaths.h"

#include "system/QuickRegistry.h"

#include <xmmintrin.h>

std::wstring SharedFolder;
std::wstring EngineFolder;
std::wstring ExeFolder;

const wchar_t EngineLibraryName[] = L"SVEngine_x64.dll";

namespace {

size_t FileNameStart(const std::wstring& Path)
{
    size_t P = Path.find_last_of(L"\\/:");
    return P == std::wstring::npos ? 0 : P + 1;
}

// The position of the extension's dot in the file-name part, or npos.
size_t ExtensionDot(const std::wstring& Path)
{
    size_t Dot = Path.find_last_of(L'.');
    if (Dot == std::wstring::npos || Dot < FileNameStart(Path)) return std::wstring::npos;
    return Dot;
}

bool EndsWithNoCase(const std::wstring& Text, const std::wstring& Suffix)
{
    if (Text.size() < Suffix.size()) return false;
    for (size_t I = 0; I < Suffix.size(); ++I) {
        wchar_t A = Text[Text.size() - Suffix.size() + I];
        if (A >= L'A' && A <= L'Z') A = wchar_t(A - L'A' + L'a');
        if (A != Suffix[I]) return false;
    }
    return true;
}

// The floating-point control state a loaded library's start-up may change.
struct TFPState {
    uint16_t X87;
    uint32_t SSE;
    TFPState()
    {
        asm volatile("fnstcw %0" : "=m"(X87));
        SSE = _mm_getcsr();
    }
    void Restore() const
    {
        asm volatile("fnclex\n\tfldcw %0" : : "m"(X87));
        _mm_setcsr(SSE);
    }
};

bool IsUsableSearchFolder(const std::wstring& Folder)
{
    if (Folder.empty() || Folder.size() >= MAX_PATH) return false;
    DWORD A = GetFileAttributesW(Folder.c_str());
    return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

std::wstring IncludeTrailingBackslash(const std::wstring& Path)
{
    if (Path.empty() || Path.back() == L'\\') return Path;
    return Path + L'\\';
}

std::wstring ExtractFilePath(const std::wstring& Path)
{
    size_t P = Path.find_last_of(L"\\/");
    return P == std::wstring::npos ? std::wstring() : Path.substr(0, P + 1);
}

bool FileExistsFollowingLinks(const std::wstring& Path)
{
    DWORD A = GetFileAttributesW(Path.c_str());
    if (A == INVALID_FILE_ATTRIBUTES) return false;
    if (!(A & FILE_ATTRIBUTE_REPARSE_POINT)) return !(A & FILE_ATTRIBUTE_DIRECTORY);
    // A link: the target decides.
    HANDLE H = CreateFileW(Path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (H == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION Info{};
    bool IsFile = GetFileInformationByHandle(H, &Info) && !(Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(H);
    return IsFile;
}

std::wstring GetEngineLibraryPath()
{
    std::wstring Engine = ReadSharedPath(L"Sonvale engine", false);
    if (Engine.empty()) return {};
    return ExtractFilePath(Engine) + EngineLibraryName;
}

std::wstring GetEngineFolder() { return IncludeTrailingBackslash(ExtractFilePath(GetEngineLibraryPath())); }

std::wstring GetSharedLibrariesFolder() { return IncludeTrailingBackslash(ReadSharedPath(L"Shared DLLs", true)); }

void InitPaths()
{
    if (!SharedFolder.empty()) return;
    ExeFolder.clear();
    wchar_t Buffer[520];
    SetLastError(ERROR_SUCCESS);
    DWORD N = GetModuleFileNameW(nullptr, Buffer, 520);
    // A path that does not fit is cut short and reported as an error.
    if (N > 0 && GetLastError() == ERROR_SUCCESS) ExeFolder = ExtractFilePath(std::wstring(Buffer, N));
    EngineFolder = GetEngineFolder();
    SharedFolder = GetSharedLibrariesFolder();
    if (SharedFolder.empty()) SharedFolder = EngineFolder;
}

void ClearPaths()
{
    SharedFolder.clear();
    EngineFolder.clear();
    ExeFolder.clear();
}

namespace {

std::wstring Resolve(const std::wstring& Name, bool Use64, bool& Found)
{
    Found = false;
    std::wstring N = Name;
    if (ExtensionDot(N) == std::wstring::npos) N += L".dll";
    if (Use64 && !EndsWithNoCase(Name, L"_x64.dll")) N = N.substr(0, ExtensionDot(N)) + L"_x64.dll";
    if (Use64) N = N.substr(FileNameStart(N));
    for (const std::wstring* Folder : {&SharedFolder, &EngineFolder, &ExeFolder}) {
        // An unknown folder is skipped: testing the bare name would look in
        // the current folder.
        if (Folder->empty()) continue;
        std::wstring Candidate = *Folder + N;
        if (FileExistsFollowingLinks(Candidate)) {
            Found = true;
            return Candidate;
        }
    }
    return N;
}

} // namespace

std::wstring ResolveLibraryName(const std::wstring& Name, bool Use64)
{
    bool Found;
    return Resolve(Name, Use64, Found);
}

HMODULE LoadSharedLibrary(const std::wstring& Name, bool Use64)
{
    InitPaths();
    bool Found;
    std::wstring P = Resolve(Name, Use64, Found);
    std::wstring D = ExtractFilePath(P);
    if (D.empty()) D = SharedFolder;
    // Its own dependencies are found next to it. The setting is process-wide
    // and stays: a folder that does not exist, or a path the loader cannot
    // take, would spoil every later load of the host by name, so such a
    // folder counts as unknown. An empty text also takes the current folder
    // out of the search.
    if (!IsUsableSearchFolder(D)) D.clear();
    SetDllDirectoryW(D.c_str());

    TFPState FP;
    UINT OldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    HMODULE M;
    if (Found)
        M = LoadLibraryW(P.c_str());
    else
        // Not in any of our folders: the program's folder, the system folder
        // and the added folders only. The full search would also look in the
        // current folder, where a project folder can hold a planted library.
        M = LoadLibraryExW(P.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    SetErrorMode(OldMode);
    FP.Restore();
    return M;
}
