/*
 * Tells from the text of a path alone what a copy of the library in that folder would serve. The
 * tests run in order: the length limit, the name as it stands, then the name without blanks at its
 * ends; the first that settles the matter gives the verdict. VerdictText reads Info for fvServes
 * and fvSpaceAtEnds, which are set only when a record was found.
 */
#include "setup/FolderNames.h"

#include "plugin/Identities.h"

namespace {

bool IsBlank(wchar_t C) { return C == L' ' || C == L'\t' || C == 0x00A0 || C == 0x3000; }

} // namespace

TFolderDiagnosis DiagnoseFolder(std::wstring_view Folder, std::wstring_view FileName)
{
    std::wstring Dir(Folder);
    if (Dir.empty() || (Dir.back() != L'\\' && Dir.back() != L'/')) Dir += L'\\';
    TFolderDiagnosis D;
    if (Dir.size() + FileName.size() > MaxLibraryPath) {
        D.Verdict = fvPathTooLong;
        D.Info = MatchIdentity(Dir);
        return D;
    }
    if ((D.Info = MatchIdentity(Dir))) {
        D.Verdict = fvServes;
        return D;
    }
    // The name alone, trimmed: a blank typed at its end is invisible in
    // the host's and the system's folder lists.
    size_t End = Dir.size() - 1;
    size_t Start = Dir.find_last_of(L"\\/:", End - 1);
    Start = Start == std::wstring::npos ? 0 : Start + 1;
    size_t A = Start, B = End;
    while (A < B && IsBlank(Dir[A])) ++A;
    while (B > A && IsBlank(Dir[B - 1])) --B;
    // Skipped when trimming changed nothing, or when the name was all blanks and nothing is left.
    if ((A != Start || B != End) && B > A) {
        std::wstring Trimmed = Dir.substr(0, Start) + Dir.substr(A, B - A) + L'\\';
        if ((D.Info = MatchIdentity(Trimmed))) {
            D.Verdict = fvSpaceAtEnds;
            return D;
        }
    }
    D.Verdict = fvNotInTable;
    return D;
}

std::string VerdictText(const TFolderDiagnosis& D)
{
    switch (D.Verdict) {
    case fvServes:
        return std::string("serves ") + D.Info->LongName;
    case fvSpaceAtEnds:
        return std::string("serves no plug-in: the folder's name has a blank at its start or end (meant: ") +
               D.Info->LongName + ")";
    case fvPathTooLong:
        return "serves no plug-in: the path of the library is longer than " + std::to_string(MaxLibraryPath) +
               " characters, more than the library can read";
    case fvNotInTable:
        break;
    }
    return "serves no plug-in: no plug-in of the table has this folder name";
}
