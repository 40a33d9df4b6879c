// A hook left installed by a library points into it once it is unloaded:
// the next mouse message of the thread would run code that is gone. The
// scenario runs in a child process, so that such a crash fails the test
// instead of ending the test program.
#include "support/Input.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Exit codes of the child.
enum { ChildOk = 0, NoLibrary = 2, NoHookWhileActive = 3, HookOutlivedUnload = 4 };

int RunChild()
{
    HMODULE L = LoadLibraryW(L"modalhook_library.dll");
    if (!L) return NoLibrary;
    auto Activate = reinterpret_cast<HHOOK (*)()>(reinterpret_cast<void*>(GetProcAddress(L, "ActivateModalForm")));
    auto Shutdown = reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(L, "ShutdownModules")));
    if (!Activate || !Shutdown) return NoLibrary;
    HHOOK H = Activate();
    if (!H) return NoHookWhileActive;
    Shutdown();
    FreeLibrary(L);
    // Real mouse input over a window of this thread, after the unload.
    HWND W = CreateWindowExW(0, L"STATIC", L"after", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    for (int I = 0; I < 10; ++I) {
        MoveMouseTo(100 + I * 10, 100 + I * 5);
        PumpFor(20);
    }
    DestroyWindow(W);
    // The system no longer knows the hook.
    return UnhookWindowsHookEx(H) ? HookOutlivedUnload : ChildOk;
}

TEST(FormsUnload, NoMouseHookOutlivesTheLibrary)
{
    wchar_t Self[MAX_PATH];
    GetModuleFileNameW(nullptr, Self, MAX_PATH);
    std::wstring Cmd = L"\"" + std::wstring(Self) + L"\" --child";
    STARTUPINFOW SI{};
    SI.cb = sizeof(SI);
    PROCESS_INFORMATION PI{};
    ASSERT_TRUE(CreateProcessW(nullptr, Cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &SI, &PI));
    ASSERT_EQ(WaitForSingleObject(PI.hProcess, 60000), WAIT_OBJECT_0);
    DWORD Code = 1;
    GetExitCodeProcess(PI.hProcess, &Code);
    CloseHandle(PI.hThread);
    CloseHandle(PI.hProcess);
    EXPECT_EQ(Code, DWORD(ChildOk)) << "2: no library, 3: no hook while active, 4: hook outlived the unload, "
                                       "anything else: the child crashed";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--child") return RunChild();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
