#include "setup/Setup_win.h"

#include "base/TextConv.h"
#include "system/DSP_IPP.h"
#include "system/SharedPaths.h"
#include "text/QuickFont_win.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

const wchar_t PlaceholderFile[] = L"Dummy_x64.dll";
const wchar_t OptionalFolder[] = L"Optional shared files";
const wchar_t RecordFile[] = L"Dummy x64 installation.txt";
const wchar_t SharedFontsSubfolder[] = L"Artwork\\Fonts\\";

void Say(const std::wstring& Line)
{
    std::string Text = WideToUtf8(Line);
    Text += '\n';
    std::fwrite(Text.data(), 1, Text.size(), stdout);
    std::fflush(stdout);
}

bool IsFolder(const std::wstring& Path)
{
    DWORD A = GetFileAttributesW(Path.c_str());
    return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::wstring& Path)
{
    DWORD A = GetFileAttributesW(Path.c_str());
    return A != INVALID_FILE_ATTRIBUTES && !(A & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

bool ReadAll(const std::wstring& Path, std::string& Bytes)
{
    HANDLE H = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER Size{};
    bool Ok = GetFileSizeEx(H, &Size) && Size.QuadPart < (int64_t(1) << 31);
    if (Ok) {
        Bytes.resize(size_t(Size.QuadPart));
        DWORD Done = 0;
        Ok = Bytes.empty() || (ReadFile(H, Bytes.data(), DWORD(Bytes.size()), &Done, nullptr) && Done == Bytes.size());
    }
    CloseHandle(H);
    return Ok;
}

std::vector<std::wstring> Entries(const std::wstring& Folder, bool Folders)
{
    std::vector<std::wstring> Names;
    WIN32_FIND_DATAW F;
    HANDLE H = FindFirstFileW((Folder + L"*").c_str(), &F);
    if (H == INVALID_HANDLE_VALUE) return Names;
    do {
        std::wstring Name = F.cFileName;
        if (Name == L"." || Name == L"..") continue;
        if (((F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == Folders) Names.push_back(Name);
    } while (FindNextFileW(H, &F));
    FindClose(H);
    std::sort(Names.begin(), Names.end());
    return Names;
}

} // namespace

bool SameContent(const std::wstring& A, const std::wstring& B)
{
    std::string X, Y;
    return ReadAll(A, X) && ReadAll(B, Y) && X == Y;
}

std::wstring ContentStamp(const std::wstring& Path)
{
    std::string Bytes;
    if (!ReadAll(Path, Bytes)) return {};
    uint64_t Hash = 0xcbf29ce484222325ull;
    for (unsigned char C : Bytes) Hash = (Hash ^ C) * 0x100000001b3ull;
    wchar_t Text[40];
    wsprintfW(Text, L"%08x%08x", unsigned(Hash >> 32), unsigned(Hash));
    return std::to_wstring(Bytes.size()) + L":" + Text;
}

std::vector<std::wstring> FilesIn(const std::wstring& Folder) { return Entries(Folder, false); }
std::vector<std::wstring> FoldersIn(const std::wstring& Folder) { return Entries(Folder, true); }

std::wstring SystemMessage(unsigned long Error)
{
    wchar_t* Buffer = nullptr;
    DWORD N = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, Error, 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
    std::wstring Text = N && Buffer ? std::wstring(Buffer, N) : L"error " + std::to_wstring(Error);
    if (Buffer) LocalFree(Buffer);
    while (!Text.empty() && (Text.back() == L'\n' || Text.back() == L'\r' || Text.back() == L'.')) Text.pop_back();
    return Text + L" (" + std::to_wstring(Error) + L")";
}

// The record is UTF-8 text, one entry a line: "folder<TAB>path" or
// "shared-file<TAB>path<TAB>stamp"; the first line says what it is.
bool TInstallRecord::Read(const std::wstring& PluginsFolder)
{
    *this = TInstallRecord();
    std::string Bytes;
    if (!ReadAll(PluginsFolder + RecordFile, Bytes)) return false;
    std::istringstream In(Bytes);
    std::string Line;
    while (std::getline(In, Line)) {
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        std::vector<std::wstring> Fields;
        std::wstring W = Utf8ToWide(Line);
        for (size_t P = 0;;) {
            size_t T = W.find(L'\t', P);
            Fields.push_back(W.substr(P, T == std::wstring::npos ? std::wstring::npos : T - P));
            if (T == std::wstring::npos) break;
            P = T + 1;
        }
        if (Fields.size() == 2 && Fields[0] == L"folder" && !Fields[1].empty()) Folders.push_back(Fields[1]);
        if (Fields.size() == 3 && Fields[0] == L"shared-file" && !Fields[1].empty())
            SharedFiles.push_back({Fields[1], Fields[2]});
    }
    return true;
}

bool TInstallRecord::Write(const std::wstring& PluginsFolder) const
{
    const std::wstring Path = PluginsFolder + RecordFile;
    if (Empty()) return DeleteFileW(Path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    std::wstring Text = L"Dummy x64: what its installer made here. Its uninstall command reads this file; leave it "
                        L"in place.\r\n";
    for (const std::wstring& F : Folders) Text += L"folder\t" + F + L"\r\n";
    for (const File& F : SharedFiles) Text += L"shared-file\t" + F.Path + L"\t" + F.Stamp + L"\r\n";
    const std::string Bytes = WideToUtf8(Text);
    HANDLE H = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) return false;
    DWORD Done = 0;
    bool Ok = WriteFile(H, Bytes.data(), DWORD(Bytes.size()), &Done, nullptr) && Done == Bytes.size();
    CloseHandle(H);
    return Ok;
}

void ReadHostPaths()
{
    ClearPaths();
    InitPaths();
    ExeFolder.clear();
}

std::wstring SupportFileName(const std::wstring& Name)
{
    std::wstring P = ResolveLibraryName(Name, true);
    return P.substr(P.find_last_of(L"\\/") + 1);
}

std::vector<std::wstring> SupportLibraries() { return {SignalLibraryName, FontCacheLibraryName}; }
