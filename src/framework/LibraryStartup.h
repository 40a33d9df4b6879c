// The library's module table: every module's start-up runs once, in table
// order, on the first call of CreatePlugInstance (never inside DllMain: the
// start-ups load other libraries, which can deadlock under the loader lock).
// The table then stays started while the library is loaded: when the last
// instance is released, each module only gives back what must not outlive
// the library's code (windows, classes, hooks, timers, cursors), outside the
// loader lock, and keeps its memory for the next instance; the unload frees
// that memory and nothing else. Programs that run the table themselves
// (tests, tools) end it whole with RunModuleShutdowns.
#pragma once

#include <cstddef>
#include <cstdint>

// True when every module has started. A module whose start-up raised is
// reported and tried again on the next call.
bool RunModuleStartups() noexcept;
void RunModuleShutdowns() noexcept;

// The entry's form: the modules were started for instances, so they stay
// started until the unload, and ReleaseWhenIdle gives back their system
// objects whenever no instance is left. Programs that run the table
// themselves (tests, the gallery) keep it until they shut it down.
bool RunModuleStartupsForInstances() noexcept;
// Runs every started module's release, in reverse order, when the table was
// started for instances and none is live, unless a call into the host is
// still on the stack (the host released its last instance from inside a
// request): then the next release or instance takes care of it.
void ReleaseWhenIdle() noexcept;
// Called by the entry when a FreeLibrary detaches the library (not at
// process exit): frees the memory the table kept for instances. Calls no
// system function and no other library, as the loader lock demands.
void FreeModulesAtUnload() noexcept;
// Called when an editor is about to show: the first one after a last
// release reads the shared GUI settings again (they may have changed while
// the table waited for an instance), and the modules follow them through
// the settings-changed notification.
void RefreshSettingsForEditor() noexcept;

// Hosts call in from several threads at once: start-up, creation, release
// and shutdown hold this lock, which a thread may take more than once.
class TLibraryLock {
public:
    TLibraryLock() noexcept;
    ~TLibraryLock();
    TLibraryLock(const TLibraryLock&) = delete;
    TLibraryLock& operator=(const TLibraryLock&) = delete;
};

// Marks a call into the host: ReleaseWhenIdle waits for its return.
class THostCallout {
public:
    THostCallout() noexcept;
    ~THostCallout();
    THostCallout(const THostCallout&) = delete;
    THostCallout& operator=(const THostCallout&) = delete;
};

// The name of the module at Index in table order; null past the end.
const char* ModuleName(size_t Index);

// Whether this thread holds the loader lock: true inside DllMain.
bool LoaderLockHeld() noexcept;

// What the table did since the library was loaded; a test probe reads it
// through an export of its own build of the library.
struct TStartupRecord {
    int32_t TableStarts;           // runs that began with no module started
    int32_t ModuleStarts;          // start-up bodies that returned
    int32_t TableShutdowns;        // runs of the shutdowns
    int32_t StepsUnderLoaderLock;  // start-up or shutdown steps run with the loader lock held
    int32_t MostThreadsInside;     // most threads ever inside the table at once
    int32_t LoaderLockAtAttach;    // 1 when the lock check saw the loader lock during attach
    int32_t Releases;              // runs of the modules' releases after a last instance
};
static_assert(sizeof(TStartupRecord) == 28, "the probe reads this record by layout");
const TStartupRecord& StartupRecord() noexcept;
// Called by the library's entry at attach: shows that the lock check sees the
// loader lock where it is held. Reads a field only; safe under the lock.
void NoteLibraryAttach() noexcept;
