#include "framework/SoundProcs.h"

#include <cmath>

double Ln001 = 0;

void SmoothingStartup()
{
    static bool Done = false;
    if (Done) return;
    Done = true;
    Ln001 = std::log(0.01);
}

TAudioRenderer::TAudioRenderer(const TAudioRenderer* Source)
{
    SetSampleRate(Source ? Source->SampleRate : 44100);
}

void TAudioRenderer::SetSampleRate(int32_t Rate)
{
    // The derived values depend on the rate alone (and on a constant), so an
    // unchanged rate has them already: the framework sets the rate its
    // constructor gave once more.
    if (Rate == SampleRate && Rate != 0) return;
    SmoothingStartup();
    SampleRate = Rate;
    SamplePeriod = 1.0 / Rate;
    RateRatio = 44100.0 / Rate;
    PhaseStep = SamplePeriod * 6.283185307179586;
    MaxFrequency = float(double(Rate) * 0.4999);
    MillisecondUnit = float(RateRatio * 0.001);
    TenMillisecondUnit = MillisecondUnit * 10.0f;
    ScaledMillisecondUnit = MillisecondUnit * 32768.0f;
    Smoothing15ms = float(std::exp(Ln001 / MsToSamples(15)));
}
