// What the popup-menu tests under Wine share: the product's start-ups, a
// plain window of "the host" that records what reaches it and holds the
// keyboard focus, and scripts that run inside a menu's modal loop.
#pragma once

#include "formlib/Application.h"
#include "framework/LibraryStartup.h"
#include "menus/QuickPopup.h"
#include "support/Input.h"
#include "support/Pump.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace menutest {

// The host's window: it records what reaches it and holds the keyboard
// focus.
struct THostWindow : TRecordingWindow {
    THostWindow(int X, int Y, int W, int H) : TRecordingWindow(X, Y, W, H) { TakeFocus(); }
};

// The menu tests' ground: the module table started, a host window over the
// screen, the pointer parked in its corner, and no menu left open after.
class TMenuHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(RunModuleStartups()); }
    void SetUp() override
    {
        Host = std::make_unique<THostWindow>(0, 0, 1024, 700);
        MoveMouseTo(900, 650);
        PumpFor(50);
    }
    void TearDown() override
    {
        EXPECT_FALSE(IsMenuOpen());
        Host.reset();
        PumpMessages();
    }
    std::unique_ptr<THostWindow> Host;
};

// Steps that run one after another from a thread timer, so inside whatever
// message loop the thread runs (the menu's). A step answers false to be
// run again at the next tick (waiting for a state); a step that waits
// longer than its limit fails the test and the script closes the menu.
class TScript {
public:
    struct TStep {
        std::function<bool()> Body;
        DWORD Limit;
        std::string What;
    };
    void Then(std::string What, std::function<void()> F)
    {
        Steps.push_back({[F] {
                             F();
                             return true;
                         },
                         0, std::move(What)});
    }
    void WaitFor(std::string What, std::function<bool()> F, DWORD LimitMs = 3000)
    {
        Steps.push_back({std::move(F), LimitMs, std::move(What)});
    }
    void Start(UINT Period = 20)
    {
        Current = this;
        Index = 0;
        StepStart = GetTickCount();
        Timer = SetTimer(nullptr, 0, Period, &Tick);
    }
    void Stop()
    {
        if (Timer) KillTimer(nullptr, Timer);
        Timer = 0;
        if (Current == this) Current = nullptr;
    }
    ~TScript() { Stop(); }
    // Opens Menu at (X, Y) with the script running inside its loop, which
    // ends when the menu closes.
    void RunPopup(TQuickPopupMenu* Menu, int X, int Y)
    {
        Start();
        Menu->Popup(X, Y);
        Stop();
    }
    bool Finished() const { return Index >= Steps.size(); }
    std::vector<std::string> Failures;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        TScript* S = Current;
        if (!S || S->Running) return;
        S->Running = true;
        while (S->Index < S->Steps.size()) {
            TStep& St = S->Steps[S->Index];
            if (St.Body()) {
                ++S->Index;
                S->StepStart = GetTickCount();
                if (S->Index < S->Steps.size() && S->Steps[S->Index].Limit) break;   // give a wait a tick
                continue;
            }
            if (GetTickCount() - S->StepStart > St.Limit) {
                S->Failures.push_back("timed out: " + St.What);
                S->Index = S->Steps.size();
                if (TQuickPopupMenu* M = ActiveQuickMenu()) M->CloseWindow(nullptr);
            }
            break;
        }
        if (S->Finished()) S->Stop();
        S->Running = false;
    }
    static inline TScript* Current = nullptr;
    std::vector<TStep> Steps;
    size_t Index = 0;
    DWORD StepStart = 0;
    UINT_PTR Timer = 0;
    bool Running = false;
};

}  // namespace menutest
