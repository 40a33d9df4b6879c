// TQuickScroller: the toolkit's scroll bar and value slider over the value
// model of ScrollerModel.h. The knob and the two optional arrows are buttons
// on the control, drawn by the buttons' own painting; smoothing and
// inertia tick on the shared animation timer, the arrows repeat on the
// shared scroller timer, and a relative drag hides the pointer until the
// gesture ends, the capture is lost or the control goes away.
#pragma once

#include "controls/CommonQuickControls.h"
#include "controls/MyTransBtn.h"
#include "controls/ScrollerModel.h"
#include "text/AnimationTimer.h"
#include "graphics/BtnFrames.h"

#include <cstdint>
#include <string>

enum TTrackBarOrientation : uint8_t { trHorizontal, trVertical };
enum TQuickScrollerStyle : uint8_t {
    ssDefault, ssSimple, ssSimpleOpaque, ssSimpleTransparent, ssSober, ssSoberOpaque, ssArrowEnds, ssRoundedEnds,
};

inline constexpr TIdentName NumBarOptionNames[] = {
    {L"nbInteger", nbInteger},           {L"nbCanSelect", nbCanSelect},
    {L"nbEndless", nbEndless},           {L"nbPages", nbPages},
    {L"nbSnapToPage", nbSnapToPage},     {L"nbElastic", nbElastic},
    {L"nbAutoElastic", nbAutoElastic},   {L"nbHideArrows", nbHideArrows},
    {L"nbArrowsOnly", nbArrowsOnly},     {L"nbShowNumber", nbShowNumber},
    {L"nbNoGrip", nbNoGrip},             {L"nbNotPressed", nbNotPressed},
    {L"nbSlideKnob", nbSlideKnob},       {L"nbSlideKnobOnly", nbSlideKnobOnly},
    {L"nbUpdateOnChange", nbUpdateOnChange}, {L"nbSnapKnobWidth", nbSnapKnobWidth},
    {L"nb1To1KnobWidth", nb1To1KnobWidth}, {L"nbPaint_Arrows", nbPaint_Arrows},
    {L"nbPaint_Handle", nbPaint_Handle}, {L"nbPaint_Background", nbPaint_Background},
    {L"nbIncrementalScroll", nbIncrementalScroll}, {L"nbReversed", nbReversed},
};

class TQuickScroller;

// The knob: a button drawn with the scroller's BtnStyle (frame, corners,
// hover effect, pressed look). It lets the mouse through (Solid off), so
// the scroller handles every press; the scroller sets the button's down
// and hover states from its own gesture.
class TQuickScrollerHandle : public TQuickBtn {
public:
    explicit TQuickScrollerHandle(TComponent* AOwner);
    void Paint() override;
    // The scroller's caption or number in the scroller's font, else the grip.
    void PaintContent(const TRect& R) override;

protected:
    TQuickScroller* Scroller() const;
};

// An arrow button: the knob's face with a triangle pointing away from the
// track (Index 0 towards the start, 1 towards the end).
class TQuickScrollerBtn : public TQuickScrollerHandle {
public:
    TQuickScrollerBtn(TComponent* AOwner, int AIndex) : TQuickScrollerHandle(AOwner), Index(AIndex) {}
    const int Index;
    bool Vertical = false;
    void Paint() override;
    void PaintContent(const TRect& R) override;
};

using TSetKnobWidthEvent = TEvent<TQuickScroller*, int32_t&>;

// The parts of the face a press can hit.
enum TScrollerPart : uint8_t { spNone, spTrack, spKnob, spArrow1, spArrow2 };

class TQuickScroller : public TQuickBorderedControl {
public:
    explicit TQuickScroller(TComponent* AOwner);
    ~TQuickScroller() override;

    double Min() const { return FValues.Min(); }
    double Max() const { return FValues.Max(); }
    double MoveMin() const { return FValues.MoveMin(); }
    double MoveMax() const { return FValues.MoveMax(); }
    double Position() const { return FValues.Position(); }
    double SelLength() const { return FValues.SelLength(); }
    double SelMin() const { return FValues.SelMin(); }
    double LineSize() const { return FValues.LineSize(); }
    double PageSize() const { return FValues.PageSize(); }
    TNumBarOptions Options() const { return FValues.Options(); }
    int32_t SmoothingTime() const { return FValues.SmoothingTime(); }
    int32_t InertiaTime() const { return FValues.InertiaTime(); }
    void SetMin(double V) { FValues.SetMin(V); }
    void SetMax(double V) { FValues.SetMax(V); }
    void SetRange(double A, double B, double S) { FValues.SetRange(A, B, S); }
    void SetMoveMin(double V) { FValues.SetMoveMin(V); }
    void SetMoveMax(double V) { FValues.SetMoveMax(V); }
    void SetPosition(double V) { FValues.SetPosition(V); }
    void SetSelLength(double V) { FValues.SetSelLength(V); }
    void SetSelMin(double V) { FValues.SetSelMin(V, (ComponentState() & csLoading) != 0); }
    void SetLineSize(double V) { FValues.SetLineSize(V); }
    void SetPageSize(double V) { FValues.SetPageSize(V); }
    void SetOptions(TNumBarOptions V);
    void SetSmoothingTime(int32_t V) { FValues.SetSmoothingTime(V); }
    void SetInertiaTime(int32_t V) { FValues.SetInertiaTime(V); }
    void MoveTo(double P, bool Notify, uint32_t Flags) { FValues.MoveTo(P, Notify, Flags); }
    void ReleaseScroller() { FValues.ReleaseScroller(); }
    TScrollerModel& Values() { return FValues; }
    // The knob's value on screen (smoothed, the elastic zone compressed).
    double ShownValue() const { return FValues.ShownValue(); }

    float MoveSpeed() const { return FMoveSpeed; }
    void SetMoveSpeed(float V) { FMoveSpeed = V; }
    TTrackBarOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TTrackBarOrientation V);
    int32_t ArrowsWidth() const { return FArrowsWidth; }
    void SetArrowsWidth(int32_t V);
    // The knob and the arrows (hidden while they have no room or no use).
    TQuickScrollerHandle* Knob() const { return FKnob; }
    TQuickScrollerBtn* Arrow(int Index) const { return FArrows[Index]; }

    TQuickScroller* LinkedScroller() const { return FLinked; }
    void SetLinkedScroller(TQuickScroller* V) { FLinked = V; }
    TBtnFrameStyle BtnStyle() const { return FBtnStyle; }
    void SetBtnStyle(TBtnFrameStyle V);
    // The knob's caption (nbShowNumber shows the rounded position instead).
    const std::wstring& Text() const { return FKnobText; }
    void SetText(const std::wstring& V);
    // What the knob shows now.
    std::wstring KnobCaption() const;
    TQuickScrollerStyle Style() const { return FStyle; }
    void SetStyle(TQuickScrollerStyle V);

    TNotifyEvent OnChange, OnRelease;
    TSetKnobWidthEvent OnSetKnobWidth;
    // Draws the knob instead of its button face; Sender is the knob, whose
    // QuickCanvas is set up for the call.
    TNotifyEvent OnPaintKnob;

    // The geometry of the face, in client coordinates.
    TRect KnobRect();
    TRect ArrowRect(int Index);   // 0: towards Min, 1: towards Max
    TScrollerPart PartAt(TPoint P);
    bool Dragging() const { return FDrag != dmNone; }
    bool RelativeDragging() const { return FDrag == dmRelative; }
    bool EdgeDragging() const { return FDrag == dmEdge; }
    // Whether a tick of this scroller is on the animation timer.
    bool SmoothingRegistered() const { return FSmoothTick; }
    bool InertiaRegistered() const { return FInertiaTick; }
    int ArrowPressed() const { return FArrowDown; }
    // The arrow the last wheel movement flashed pressed, -1 none.
    int ArrowFlashed() const;
    // Whether a part is painted: with none of nbPaint_Arrows,
    // nbPaint_Handle and nbPaint_Background set every part is, else only
    // the parts named.
    bool PaintsPart(TNumBarOptions Part) const;

    void Dispatch(TMessage& Message) override;
    void Paint() override;
    void SetEnabled(bool Value) override;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    void Resize() override;
    void ChangeScale(int M, int D) override;

private:
    class TValues : public TScrollerModel {
    public:
        explicit TValues(TQuickScroller* O) : Owner(O) {}
        TQuickScroller* Owner;

    protected:
        double Now() override;
        void DoChange() override;
        void DoRelease() override;
        void KnobChanged() override;
        void RepaintNow() override;
        void EnabledChanged(bool E) override;
        bool StartSmoothingTick() override;
        void StopSmoothingTick() override;
        bool StartInertiaTick() override;
        void StopInertiaTick() override;
    };
    enum TDragMode : uint8_t { dmNone, dmAbsolute, dmRelative, dmEdge };
    static constexpr UINT_PTR FlashTimerId = 1;

    void UpdateEnv();
    void Layout(int32_t& TrackStart, int32_t& TrackLength, int32_t& KnobLength);
    int32_t Along(TPoint P) const { return FOrientation == trHorizontal ? P.X : P.Y; }
    void ArrowStep();
    void ArrowTimer(TObject* Sender);
    void StopArrow();
    void EndDrag(bool Release);
    // Places and shows the knob and the arrows after a change.
    void UpdateParts();
    // The hover look of the knob or arrow under P (none for a point outside).
    void UpdateHover(TPoint P, bool Inside);
    void PaintTrack(TDIB& D, const TRect& Track, const TColorScheme& Scheme);
    void TakeCapture();
    static void SmoothingThunk(void* Object, fontcache::AnimTimer* Sender);
    static void InertiaThunk(void* Object, fontcache::AnimTimer* Sender);

    TValues FValues;
    TQuickScrollerHandle* FKnob = nullptr;
    TQuickScrollerBtn* FArrows[2] = {nullptr, nullptr};
    float FMoveSpeed = 1;
    TTrackBarOrientation FOrientation = trHorizontal;
    int32_t FArrowsWidth = 23;
    TQuickScroller* FLinked = nullptr;
    TBtnFrameStyle FBtnStyle = FS_GolFlat2;
    TQuickScrollerStyle FStyle = ssDefault;
    std::wstring FKnobText;
    bool FSmoothTick = false, FInertiaTick = false;
    int FArrowDown = -1;        // the arrow held (0 or 1), -1 none
    TDragMode FDrag = dmNone;
    int32_t FGrab = 0;          // pointer offset inside the knob (absolute drag)
    double FDragValue = 0;      // the unrounded value of a relative drag; the fixed end of an edge drag
    double FEdgeScale = 0;      // values per pixel of an edge drag
};

// Registers TQuickScroller with the form-description reader. Idempotent.
void RegisterQuickScrollerClasses();
