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

// A borderless form at R, shown.
inline TCustomForm* MakeShownForm(TRect R)
{
    TCustomForm* F = TObject::Create<TForm>(nullptr);
    F->SetBorderStyle(TFormBorderStyle::bsNone);
    F->SetBoundsRect(R);
    F->Show();
    return F;
}
