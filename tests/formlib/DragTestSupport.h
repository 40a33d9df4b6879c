// Real mouse drags for the docking and drag-and-drop tests: a press, moves
// with the button held, the release, and shown forms to drag between.
#pragma once

#include "formlib/Forms.h"
#include "support/Input.h"
#include "support/Pump.h"

inline void Settle(DWORD Ms = 40)
{
    PumpFor(Ms);
}

// A left press at From and moves in four steps to To, the button still
// held.
inline void PressAndMove(TPoint From, TPoint To)
{
    MoveMouseTo(From.X, From.Y);
    Settle();
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    Settle();
    for (int I = 1; I <= 4; ++I) {
        MoveMouseTo(From.X + (To.X - From.X) * I / 4, From.Y + (To.Y - From.Y) * I / 4);
        Settle(20);
    }
    Settle();
}

inline void Release()
{
    MouseButton(MOUSEEVENTF_LEFTUP);
    Settle();
}

// Lets go of whatever a test left held: the left button, Escape and Ctrl.
inline void LetGoOfInput()
{
    MouseButton(MOUSEEVENTF_LEFTUP);
    Key(VK_ESCAPE, false);
    Key(VK_CONTROL, false);
    Settle();
}

// A borderless form at R, shown.
inline TCustomForm* MakeShownForm(TRect R)
{
    TCustomForm* F = TObject::Create<TForm>(nullptr);
    F->SetBorderStyle(TFormBorderStyle::bsNone);
    F->SetBoundsRect(R);
    F->Show();
    return F;
}

// The ways a user cancels a drag: Escape, or a press of the right button.
struct TDragCancel {
    const char* Name;
    void (*Cancel)();
};
inline const TDragCancel DragCancels[] = {
    {"Escape", [] { PressKey(VK_ESCAPE); }},
    {"right press", [] {
         MouseButton(MOUSEEVENTF_RIGHTDOWN);
         MouseButton(MOUSEEVENTF_RIGHTUP);
     }},
};

// What a dragged control's end event reports (OnEndDock and OnEndDrag have
// one shape).
struct TEndRecord {
    int Ends = 0;
    TObject* EndTarget = nullptr;
    TPoint EndAt{};
    void End(TObject*, TObject* Target, int X, int Y)
    {
        ++Ends;
        EndTarget = Target;
        EndAt = {X, Y};
    }
};

// The dragged control a handler frees while it is dragged.
struct TVictim {
    TControl* Victim = nullptr;
    void Free()
    {
        delete Victim;
        Victim = nullptr;
    }
};
