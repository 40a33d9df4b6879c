#include "formlib/Controls.h"

#include <algorithm>

// --- TMargins -----------------------------------------------------------------

void TMargins::SetBounds(int L, int T, int R, int B)
{
    if (L == FLeft && T == FTop && R == FRight && B == FBottom) return;
    FLeft = L;
    FTop = T;
    FRight = R;
    FBottom = B;
    if (OnChange) OnChange(this);
}

void TMargins::Assign(TPersistent* Source)
{
    if (auto* M = dynamic_cast<TMargins*>(Source)) {
        SetBounds(M->FLeft, M->FTop, M->FRight, M->FBottom);
        return;
    }
    TPersistent::Assign(Source);
}

// --- TControl -----------------------------------------------------------------

void TControl::SetAlignedBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    bool Was = FAnchorValid;
    TRect R = FAnchorRect;
    TPoint O = FAnchorOrigin;
    SetBounds(ALeft, ATop, AWidth, AHeight);
    // Alignment keeps the rules taken when the control was placed.
    FAnchorValid = Was;
    FAnchorRect = R;
    FAnchorOrigin = O;
}

void TControl::UpdateAnchorRules()
{
    if (!FParent || (FParent->ControlState & csAligning)) return;
    TRect C = FParent->GetClientRect();
    FAnchorOrigin = {C.Width(), C.Height()};
    FAnchorRect = BoundsRect();
    FAnchorValid = true;
}

void TControl::RequestAlign()
{
    if (FParent && FAlign != alNone) FParent->AlignControl(this);
}

void TControl::SetAlign(TAlign Value)
{
    if (FAlign == Value) return;
    TAlign Old = FAlign;
    FAlign = Value;
    if (Old == alNone && FParent) UpdateAnchorRules();
    if (FParent) {
        if (Value == alNone) FParent->Realign();
        else RequestAlign();
    }
}

void TControl::SetAnchors(TAnchors Value)
{
    if (FAnchors == Value) return;
    FAnchors = Value;
    UpdateAnchorRules();
}

void TControl::SetAlignWithMargins(bool Value)
{
    if (FAlignWithMargins == Value) return;
    FAlignWithMargins = Value;
    RequestAlign();
}

void TControl::MarginsChanged(TObject*)
{
    if (FAlignWithMargins) RequestAlign();
}

// --- TWinControl --------------------------------------------------------------

void TWinControl::DisableAlign()
{
    ++FAlignLevel;
}

void TWinControl::EnableAlign()
{
    if (FAlignLevel > 0 && --FAlignLevel == 0 && (ControlState & csAlignmentNeeded)) Realign();
}

void TWinControl::Realign()
{
    AlignControl(nullptr);
}

void TWinControl::AlignControl(TControl* AControl)
{
    if (ComponentState() & csDestroying) return;
    if (FAlignLevel != 0 || (ComponentState() & csLoading)) {
        ControlState |= csAlignmentNeeded;
        return;
    }
    ControlState &= ~csAlignmentNeeded;
    // Nothing to place: no need to measure the client area (which, for a
    // form without a window, means working out its frame).
    if (FControls.empty()) return;
    DisableAlign();
    TRect R = GetClientRect();
    try {
        AlignControls(AControl, R);
    } catch (...) {
        --FAlignLevel;
        throw;
    }
    --FAlignLevel;
    if (AutoSize()) AdjustSize();
}

void TWinControl::AdjustClientRect(TRect& Rect)
{
    Rect.Left += FPadding->Left();
    Rect.Top += FPadding->Top();
    Rect.Right -= FPadding->Right();
    Rect.Bottom -= FPadding->Bottom();
}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect)
{
    ControlState |= csAligning;
    TRect Client = GetClientRect();
    AdjustClientRect(Rect);
    static const TAlign Order[] = {alTop, alBottom, alLeft, alRight, alClient, alCustom};
    for (TAlign A : Order) {
        std::vector<TControl*> List;
        for (TControl* C : FControls)
            if (C->Align() == A && (C->Visible() || (C->ComponentState() & csDesigning))) List.push_back(C);
        // Order by position along the edge they stick to; the control that
        // asked goes first among equals.
        auto Key = [A](TControl* C) {
            switch (A) {
            case alTop: return C->Top();
            case alBottom: return -(C->Top() + C->Height());
            case alLeft: return C->Left();
            case alRight: return -(C->Left() + C->Width());
            default: return 0;
            }
        };
        std::stable_sort(List.begin(), List.end(), [&](TControl* X, TControl* Y) {
            int KX = Key(X), KY = Key(Y);
            if (KX != KY) return KX < KY;
            return X == AControl && Y != AControl;
        });
        for (TControl* C : List) {
            int ML = 0, MT = 0, MR = 0, MB = 0;
            if (C->AlignWithMargins()) {
                ML = C->Margins()->Left();
                MT = C->Margins()->Top();
                MR = C->Margins()->Right();
                MB = C->Margins()->Bottom();
            }
            int W = Rect.Width() - ML - MR, H = Rect.Height() - MT - MB;
            switch (A) {
            case alTop:
                C->SetAlignedBounds(Rect.Left + ML, Rect.Top + MT, W, C->Height());
                Rect.Top += C->Height() + MT + MB;
                break;
            case alBottom:
                C->SetAlignedBounds(Rect.Left + ML, Rect.Bottom - MB - C->Height(), W, C->Height());
                Rect.Bottom -= C->Height() + MT + MB;
                break;
            case alLeft:
                C->SetAlignedBounds(Rect.Left + ML, Rect.Top + MT, C->Width(), H);
                Rect.Left += C->Width() + ML + MR;
                break;
            case alRight:
                C->SetAlignedBounds(Rect.Right - MR - C->Width(), Rect.Top + MT, C->Width(), H);
                Rect.Right -= C->Width() + ML + MR;
                break;
            case alClient: C->SetAlignedBounds(Rect.Left + ML, Rect.Top + MT, W, H); break;
            case alCustom: CustomAlignPosition(C, Rect); break;
            default: break;
            }
        }
    }
    // Anchored controls keep their distances to the edges they hold.
    for (TControl* C : FControls) {
        if (C->Align() != alNone || !C->FAnchorValid || C->Anchors() == (akLeft | akTop)) continue;
        int DX = Client.Width() - C->FAnchorOrigin.X, DY = Client.Height() - C->FAnchorOrigin.Y;
        TRect B = C->FAnchorRect;
        int L = B.Left, T = B.Top, W = B.Width(), H = B.Height();
        TAnchors K = C->Anchors();
        if (K & akRight) {
            if (K & akLeft) W += DX;
            else L += DX;
        } else if (!(K & akLeft)) {
            L += DX / 2;
        }
        if (K & akBottom) {
            if (K & akTop) H += DY;
            else T += DY;
        } else if (!(K & akTop)) {
            T += DY / 2;
        }
        C->SetAlignedBounds(L, T, W, H);
    }
    ControlState &= ~csAligning;
}

void TWinControl::PaddingChanged(TObject*)
{
    Realign();
}
