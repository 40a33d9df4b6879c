// Why a folder holding a copy of the library serves a plug-in or none, told
// with the library's own matching rule (plugin/Identities.h), for the
// installer's check. Portable: names only, no file system.
#pragma once

#include "framework/host_interface.h"

#include <string>
#include <string_view>

enum TFolderVerdict {
    fvServes,          // Info is the record the library reports
    fvSpaceAtEnds,     // the name matches a key once blanks at its start or end are removed
    fvNotInTable,      // no key of the table is this name
    fvPathTooLong,     // the library cannot read a path this long, so it sees no folder
};

struct TFolderDiagnosis {
    TFolderVerdict Verdict = fvNotInTable;
    const TPlugInfo* Info = nullptr;   // fvServes: the record; fvSpaceAtEnds: the one meant
};

// The longest path of the library file the library reads (its buffer holds
// 260 characters with the terminator).
constexpr size_t MaxLibraryPath = 259;

// Folder is the full path of the folder holding the library, with or
// without its trailing backslash; FileName the library's file name.
TFolderDiagnosis DiagnoseFolder(std::wstring_view Folder, std::wstring_view FileName);

// A short English text for a verdict other than fvServes.
std::string VerdictText(const TFolderDiagnosis& D);
