// The audio renderer every plug-in instance owns: its sample rate and the
// constants derived from it. Also the signal-smoothing module's start-up.
#pragma once

#include <cstdint>
#include <vector>

// ln(0.01), computed once by the signal-smoothing start-up; the per-sample
// factor of a one-pole smoother that decays to 1 % in N samples is
// exp(Ln001 / N).
extern double Ln001;
void SmoothingStartup();

#pragma pack(push, 1)
struct TRendererEntry {
    int32_t Kind;
    int32_t Value;
    float Level;
};
#pragma pack(pop)
static_assert(sizeof(TRendererEntry) == 12);

class TAudioRenderer {
public:
    // Takes the rate of Source when given, else 44100.
    explicit TAudioRenderer(const TAudioRenderer* Source = nullptr);
    virtual ~TAudioRenderer() = default;

    virtual void SetSampleRate(int32_t Rate);

    double MsToSamples(double Ms) const { return Ms * 0.001 * SampleRate; }

    int32_t SampleRate = 0;
    std::vector<TRendererEntry> Entries;
    double SamplePeriod = 0;
    double RateRatio = 0;
    double PhaseStep = 0;
    float MaxFrequency = 0;
    float MillisecondUnit = 0;
    float TenMillisecondUnit = 0;
    float ScaledMillisecondUnit = 0;
    float Smoothing15ms = 0;
};
