/*
 * Answers the system's touch hit test by collecting screen rectangles and keeping the one with the
 * best proximity score. A form that is solid for touch offers its client area alone; otherwise its
 * sizing strips and its solid, enabled quick controls compete. The message result is written only
 * when a candidate was accepted.
 */
#include "forms/FormTouch.h"

#include "controls/QuickControls.h"
#include "forms/WPForms.h"
#include "system/OptionalFunctions.h"

#include <windows.h>

#include <vector>

namespace {

// Both flags are needed; either one alone does not count.
bool SolidForTouch(TQuickFlags Flags) { return (Flags & (qfSolid | qfTouchHitTest)) == (qfSolid | qfTouchHitTest); }

RECT ScreenRect(TControl* C, const TRect& R)
{
    // Converts one corner and adds the size.
    const TPoint A = C->ClientToScreen(TPoint{R.Left, R.Top});
    return RECT{A.X, A.Y, A.X + R.Width(), A.Y + R.Height()};
}

} // namespace

bool AnswerTouchHitTesting(TCustomWPForm* Form, TMessage& Message)
{
    const auto* Input = reinterpret_cast<const TOUCH_HIT_TESTING_INPUT*>(Message.LParam);
    if (!Input || !Form->HandleAllocated()) return false;
    std::vector<RECT> Candidates;
    if (SolidForTouch(Form->GetQuickFlags())) {
        Candidates.push_back(ScreenRect(Form, Form->GetClientRect()));
    } else {
        const TRect& B = Form->NCBorder();
        RECT W{}, C = ScreenRect(Form, Form->GetClientRect());
        GetWindowRect(Form->Handle(), &W);
        if (Form->IsSizeable() && (B.Left || B.Top || B.Right || B.Bottom)) {
            if (Form->MinHeight() != Form->MaxHeight()) {
                // Strips lie between window and client edges: a window from 0 to 400 with its
                // client from 8 to 392 gives side strips 0 to 8 and 392 to 400. A fixed height or
                // width drops its pair.
                Candidates.push_back(RECT{W.left, W.top, W.right, C.top});
                Candidates.push_back(RECT{W.left, C.bottom, W.right, W.bottom});
            }
            if (Form->MinWidth() != Form->MaxWidth()) {
                Candidates.push_back(RECT{W.left, W.top, C.left, W.bottom});
                Candidates.push_back(RECT{C.right, W.top, W.right, W.bottom});
            }
        }
        for (int I = 0; I < Form->ControlCount(); ++I) {
            auto* Q = dynamic_cast<TQuickGraphicControl*>(Form->Controls(I));
            if (!Q || !Q->Visible() || !Q->Enabled() || !SolidForTouch(Q->GetQuickFlags())) continue;
            Candidates.push_back(ScreenRect(Q, Q->GetClientRect()));
        }
    }
    // The lowest score wins; an empty strip or one the evaluation rejects
    // is no candidate. Without any, the system chooses.
    bool Found = false;
    TOUCH_HIT_TESTING_PROXIMITY_EVALUATION Best{};
    for (const RECT& R : Candidates) {
        if (R.right <= R.left || R.bottom <= R.top) continue;
        TOUCH_HIT_TESTING_PROXIMITY_EVALUATION E{};
        if (!EvaluateProximity(R, *Input, E)) continue;
        // On equal scores the earlier candidate stays, so strips win over controls.
        if (!Found || E.score < Best.score) {
            Best = E;
            Found = true;
        }
    }
    if (!Found) return false;
    Message.Result = PackProximityEvaluation(*Input, Best);
    return true;
}
