/*
 * Holds the process-wide registry through which one set of application events serves many plug-in
 * instances. FrameworkStartup creates it and binds the idle event; instances then enter themselves
 * in its lists and bind its other handlers. The hint tracker writes the control under the mouse
 * and its hint into Application, and HintForwarder, bound to the hint event, passes the text to
 * one editor's instance. Start-up must come before the first instance, and shutdown unbinds the
 * handlers before it deletes the registry.
 */
#include "framework/PlugHelper.h"

#include "formlib/Application.h"
#include "formlib/Controls.h"
#include "base/Debug.h"
#include "framework/LibraryStartup.h"
#include "framework/VP_NativePlug.h"
#include "base/NumberFormat.h"
#include "text/AnimationTimer.h"

TPlugHelper* Registry = nullptr;
std::wstring LibraryFolder;

TPlugHelper::TPlugHelper()
    : LiveList(std::make_unique<TQuickList>(false)), EditorList(std::make_unique<TQuickList>(false))
{
}

TPlugHelper::~TPlugHelper()
{
    // The hint tracker's registration names the registry.
    UnregisterAnimationObject(this);
    EditorList.reset();
    LiveList.reset();
}

void TPlugHelper::GetMainFormHandle(HWND& Handle) { Handle = MainWindow; }

void TPlugHelper::Idle(TApplication*, bool&)
{
    // Instances come and go on the host's other threads too.
    TLibraryLock Lock;
    if (LiveList->Count() > 0) LiveInstance(0)->Request(REQ_Idle, 0, 0);
}

std::wstring GetLongHint(const std::wstring& Hint)
{
    // "Open|Opens a project" gives "Opens a project"; "Open|" gives an empty string.
    size_t Bar = Hint.find(L'|');
    return Bar == std::wstring::npos ? Hint : Hint.substr(Bar + 1);
}

void TPlugHelper::HintForwarder(TApplication* Sender)
{
    if (EditorList->Count() == 0) return;
    // Stays 0 when there is no hint control or no editor holds it, so the first editor in the list
    // gets the hint.
    int32_t Index = 0;
    if (TControl* C = Sender->HintControl) {
        for (int32_t I = EditorList->Count() - 1; I >= 0; --I)
            if (EditorContains(EditorInstance(I), C)) {
                Index = I;
                break;
            }
    }
    EditorInstance(Index)->ShowHint(GetLongHint(Sender->Hint()));
}

namespace {

void HintTracker(void*, fontcache::AnimTimer*)
{
    GuardedVoid(L"HintTracker", [] {
        // While a control holds the mouse capture, the last hint stays as it is.
        if (GetCaptureControl()) return;
        POINT P;
        if (!GetCursorPos(&P)) return;
        TControl* C = FindDragTarget(FromPOINT(P), true);
        if (!C || !Application) return;
        Application->HintControl = C;
        Application->SetHint(C->Hint());
    });
}

// Registering and unregistering must build the same pair, so both need the same Registry value.
fontcache::TickPair HintTrackerPair() { return {&HintTracker, Registry}; }

}  // namespace

void RegisterHintTracker() { RegisterAnimationTick(HintTrackerPair(), false); }
void UnregisterHintTracker() { UnregisterAnimationTick(HintTrackerPair()); }

std::wstring LibraryModuleFolder()
{
    HMODULE Self = nullptr;
    // An address inside the library selects its own module, where a null handle would name the
    // host's program. The reference count stays unchanged, so no FreeLibrary has to follow.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&LibraryModuleFolder), &Self);
    wchar_t Path[MAX_PATH];
    DWORD N = GetModuleFileNameW(Self, Path, MAX_PATH);
    if (N == 0 || N >= MAX_PATH) return {};   // a truncated path would name a wrong folder
    std::wstring P(Path, N);
    size_t Slash = P.find_last_of(L"\\/:");
    return Slash == std::wstring::npos ? std::wstring() : P.substr(0, Slash + 1);
}

namespace {

bool FrameworkStarted = false;

} // namespace

void FrameworkStartup()
{
    if (FrameworkStarted) return;
    // The C++ run time's heap serialises every allocation already, so the
    // thread-safe heap mode needs no switch here.
    LibraryFolder = LibraryModuleFolder();
    FormatSettings.DecimalSeparator = L'.';
    Registry = new TPlugHelper;
    Application->OnIdle = TIdleEvent::Bind<&TPlugHelper::Idle>(Registry);
    FrameworkStarted = true;
}

void FrameworkRelease()
{
    if (!FrameworkStarted) return;
    // FrameworkStarted stays true, so a later FrameworkStartup returns at once and keeps this
    // registry.
    if (Application) Application->SetHandle(nullptr);
    if (Registry) Registry->MainWindow = nullptr;
}

void FrameworkShutdown()
{
    if (!FrameworkStarted) return;
    FrameworkStarted = false;
    if (Application) {
        Application->OnIdle = {};
        Application->SetHandle(nullptr);
        Application->OnGetMainFormHandle = {};
        // Every constructor points the hint event at the registry, which is
        // about to go.
        Application->OnHint = {};
    }
    TPlugHelper* R = Registry;
    // Cleared before the delete, so code that tests Registry, such as an instance's Teardown,
    // never sees a half-destroyed one.
    Registry = nullptr;
    delete R;
    LibraryFolder.clear();
}
