// The thirteen plug-ins this library stands in for, chosen by the name of the
// folder that holds the library file.
#pragma once

#include "framework/host_interface.h"

#include <string_view>

// The record of the last successful selection; read by the placeholder's
// constructor. Null until a selection succeeds.
extern const TPlugInfo* SelectedInfo;

// The record for a library folder (full path with its trailing backslash),
// or null when its name matches no key. Pure: reads no process state.
const TPlugInfo* MatchIdentity(std::wstring_view LibraryFolder);


// The identity table in test order, for hosts and tests that enumerate it.
struct TIdentityKey {
    const char* FolderKey;
    const TPlugInfo* Generator;   // the record used outside an Effects folder
    const TPlugInfo* Effect;      // the record used under an Effects folder
};
extern const TIdentityKey IdentityKeys[13];

// Where an installation puts a copy of the library for every identity,
// relative to the host's plug-in folder: the generators' and the effects'
// folders, Jorvinworks in both (its record depends on which).
extern const wchar_t* const IdentityFolders[14];
