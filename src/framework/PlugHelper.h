// The process-wide glue: the registry of live instances and of shown
// editors, the application event handlers that answer for all instances,
// and the framework module's start-up and shutdown.
#pragma once

#include "graphics/QuickLists.h"

#include <windows.h>

#include <memory>
#include <string>

class TApplication;
class TNativeVexoPlug;

class TPlugHelper {
public:
    TPlugHelper();
    ~TPlugHelper();

    // Handler of the application's event that asks for the main form.
    void GetMainFormHandle(HWND& Handle);
    // Handler of the application's idle event: the first live instance
    // sends request 59 to its host.
    void Idle(TApplication* Sender, bool& Done);
    // Handler of the application's hint event: the hint's long part goes to
    // the host of the editor that holds the hint control.
    void HintForwarder(TApplication* Sender);

    TNativeVexoPlug* LiveInstance(int32_t I) const { return static_cast<TNativeVexoPlug*>((*LiveList)[I]); }
    TNativeVexoPlug* EditorInstance(int32_t I) const { return static_cast<TNativeVexoPlug*>((*EditorList)[I]); }

    HWND MainWindow = nullptr;
    // Instances enter and leave on whichever thread the host creates and
    // releases them: LiveList changes and is read under TLibraryLock.
    std::unique_ptr<TQuickList> LiveList;     // unordered; never owns
    std::unique_ptr<TQuickList> EditorList;   // unordered; never owns
};

extern TPlugHelper* Registry;

// The hint tracker: on every animation tick the control under the mouse
// becomes the application's hint control and its hint the application's
// hint. One registration for the process, with the registry as object.
void RegisterHintTracker();
void UnregisterHintTracker();
// Folder of the library file, with its trailing backslash.
extern std::wstring LibraryFolder;
// The same, read from the module itself; needs no start-up.
std::wstring LibraryModuleFolder();

// The part of a hint after the first "|", or the whole hint without one.
std::wstring GetLongHint(const std::wstring& Hint);

void FrameworkStartup();
void FrameworkShutdown();
// When the last instance goes but the library stays: forgets the windows of
// the host that released it; the registry stays for the next instance.
void FrameworkRelease();
