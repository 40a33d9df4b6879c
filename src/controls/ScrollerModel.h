// The value model of the scrollers: range, normal range and elastic zone,
// position and selection with their clamping, the moves with their flags,
// the two-stage smoothing of the shown position, the inertia of a throw,
// spring-back and snapping, the knob geometry and the wheel step. It needs
// no window: TQuickScroller (QuickScroller.h) owns one and answers its
// hooks with the control's events and the shared timers.
#pragma once

#include <cstdint>

// TNumBarOptions, as bits.
enum : uint32_t {
    nbInteger = 0x1,
    nbCanSelect = 0x2,
    nbEndless = 0x4,
    nbPages = 0x8,
    nbSnapToPage = 0x10,
    nbElastic = 0x20,
    nbAutoElastic = 0x40,
    nbHideArrows = 0x80,
    nbArrowsOnly = 0x100,
    nbShowNumber = 0x200,
    nbNoGrip = 0x400,
    nbNotPressed = 0x800,
    nbSlideKnob = 0x1000,
    nbSlideKnobOnly = 0x2000,
    nbUpdateOnChange = 0x4000,
    nbSnapKnobWidth = 0x8000,
    nb1To1KnobWidth = 0x10000,
    nbPaint_Arrows = 0x20000,
    nbPaint_Handle = 0x40000,
    nbPaint_Background = 0x80000,
    nbIncrementalScroll = 0x100000,
    nbReversed = 0x200000,
};
using TNumBarOptions = uint32_t;

// Flags of TScrollerModel::MoveTo.
enum : uint32_t {
    mfSmooth = 1,        // smoothing allowed
    mfSpeedSample = 2,   // record a speed sample
    mfInertia = 4,       // the move comes from inertia (or spring-back and snap)
    mfGestureEnd = 8,    // a gesture ends here
    mfKeepInside = 16,   // keep the selection inside [MoveMin, MoveMax]
};

// Marks ShownPosition and ShownSelLength while not smoothing.
constexpr double kNotSmoothing = 2147483647.0;

// The shared settings the model reads on every step (display metrics and
// timers); the control fills them from the toolkit's globals.
struct TScrollerEnv {
    int32_t FancyAnimations = 2;
    int32_t SmoothingFactor = 128;
    int32_t AnimationInterval = 16;   // ms
    int32_t ElasticZone = 300;        // ScaleInt(300) of the canvas metrics
};

// The toolkit-wide scale the smoothing filter applies to its time constant.
constexpr double kSmoothingScale = 1.0;

// Knob and track geometry along the scroller's length, in pixels.
struct TKnobInput {
    int32_t TrackLength = 0;
    int32_t ClientHeight = 0;     // across the track (nbPages: the knob is that long)
    int32_t LineWidth = 1;
    int32_t Scale22 = 22, Scale11 = 11, Scale16 = 16, Scale3 = 3;   // ScaleInt of each
    int32_t NumberWidth = 0;      // widest number drawn on the knob (nbShowNumber)
    bool SnapStyle = false;       // the style snaps the knob length (ssDefault)
};

class TScrollerModel {
public:
    TScrollerModel();
    virtual ~TScrollerModel() = default;

    TScrollerEnv Env;

    double Min() const { return FMin; }
    double Max() const { return FMax; }
    double MoveMin() const { return FMoveMin; }
    double MoveMax() const { return FMoveMax; }
    double Position() const { return FPosition; }
    double SelLength() const { return FSelLength; }
    double SelMin() const { return FSelMin; }
    double SelMax() const { return FSelMax; }
    double LineSize() const { return FLineSize; }
    double PageSize() const { return FPageSize; }
    TNumBarOptions Options() const { return FOptions; }
    int32_t SmoothingTime() const { return FSmoothingTime; }
    int32_t InertiaTime() const { return FInertiaTime; }
    double RestThreshold() const { return (FOptions & nbInteger) ? 0.5 : 1.0 / 1048576.0; }
    double ShownPosition() const { return FShownPosition; }
    double ShownSelLength() const { return FShownSelLength; }
    double InertiaVelocity() const { return FInertiaVelocity; }
    bool Smoothing() const { return FShownPosition != kNotSmoothing; }
    bool InertiaRunning() const { return FInertiaRunning; }

    void SetMin(double V);
    void SetMax(double V);
    void SetRange(double A, double B, double S);
    void SetMoveMin(double V);
    void SetMoveMax(double V);
    void SetSelMin(double V, bool Loading = false);
    void SetPosition(double P) { MoveTo(P, FSelLength, true, 0); }
    void SetSelLength(double L) { ApplySelection(FPosition, FPosition + L); }
    void SetLineSize(double V) { FLineSize = V; }
    void SetPageSize(double V) { FPageSize = V; }
    void SetOptions(TNumBarOptions V);
    void SetSmoothingTime(int32_t V);
    void SetInertiaTime(int32_t V);

    double ClampPosition(double P) const;
    // Orders and clamps the selection [A, B] and moves there.
    void ApplySelection(double A, double B, bool Notify = true, uint32_t Flags = 0);
    void MoveTo(double P, double L, bool Notify, uint32_t Flags);
    void MoveTo(double P, bool Notify, uint32_t Flags) { MoveTo(P, FSelLength, Notify, Flags); }

    // End of a drag, key or wheel gesture: OnRelease, inertia or spring-back,
    // then the snap to a page.
    void ReleaseScroller();
    void SpringBack();
    void Snap();
    // Forgets the speed samples (a new gesture begins).
    void ResetSpeedSamples() { FSampleCount = 0; }
    int32_t SampleCount() const { return FSampleCount; }

    // One animation tick of the smoothing, Steps filter steps.
    void SmoothingTick(int32_t Steps);
    void StopSmoothing();
    // One animation tick of the inertia at the timer's interval.
    void InertiaTick(int32_t IntervalMs);
    void StopInertia();

    // What the knob and a linked view display (the elastic zone compressed).
    double ShownValue() const;
    double ElasticShown(double V) const;

    // Knob length for the track (before OnSetKnobWidth and the snap).
    int32_t KnobLength(const TKnobInput& In) const;
    // Knob length after the caller's change: at most the track, snapped.
    int32_t FinishKnobLength(int32_t Length, const TKnobInput& In) const;
    // Offset of the knob's start from the track's start for value V.
    int32_t KnobOffset(int32_t TrackLength, int32_t KnobLength, double V) const;
    // The value under a knob offset (absolute dragging).
    double ValueAtOffset(int32_t TrackLength, int32_t KnobLength, int32_t Offset) const;

    // The distance one wheel movement moves towards Min (positive Delta is
    // a turn away from the user). WheelLines is the system's setting; the
    // value that means "a page per notch" (0xFFFFFFFF) moves a page. Shift
    // holds the 0x40 flag that reverses the direction.
    double WheelDistance(int32_t Delta, uint32_t WheelLines, bool Reversed) const;

protected:
    // The hooks: the control's events and timers.
    virtual double Now() { return 0; }   // milliseconds
    virtual void DoChange() {}
    virtual void DoRelease() {}
    virtual void KnobChanged() {}
    virtual void RepaintNow() {}
    virtual void EnabledChanged(bool) {}
    // Register the tick with the animation timer; false when it does not run.
    virtual bool StartSmoothingTick() { return false; }
    virtual void StopSmoothingTick() {}
    virtual bool StartInertiaTick() { return false; }
    virtual void StopInertiaTick() {}

private:
    void ResetFilter();
    bool InElasticZone() const { return FPosition < FMoveMin || FPosition > FMoveMax; }

    double FMin = 0, FMax = 100, FMoveMin = 0, FMoveMax = 100;
    double FPosition = 0, FSelLength = 0, FSelMin = 0, FSelMax = 2147483647.0;
    double FLineSize = 1, FPageSize = 10;
    TNumBarOptions FOptions = nbHideArrows | nbSlideKnob;
    int32_t FSmoothingTime = 0, FInertiaTime = 0;

    double FShownPosition = kNotSmoothing, FShownSelLength = kNotSmoothing;
    double FFilterPos[2] = {0, 0}, FFilterLen[2] = {0, 0};
    double FFilterFactor = 0;

    double FInertiaVelocity = 0;
    bool FInertiaRunning = false;
    struct TSample { double Time, Pos; };
    TSample FSamples[2] = {};
    int32_t FSampleCount = 0;
};
