/*
 * Checks plain framework objects without a host: the audio constants derived from a sample rate,
 * the request number chosen by a side list's kind, and a wrapper that only carries an address.
 * Each test builds its objects on the stack and reads their fields, so no test depends on another.
 */
#include "framework/SideIO.h"
#include "framework/SoundProcs.h"
#include "framework/VP_PathManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(AudioRenderer, ConstantsAt44100)
{
    TAudioRenderer R;
    EXPECT_EQ(R.SampleRate, 44100);
    EXPECT_DOUBLE_EQ(R.RateRatio, 1.0);
    EXPECT_DOUBLE_EQ(R.SamplePeriod, 1.0 / 44100);
    EXPECT_DOUBLE_EQ(R.PhaseStep, 6.283185307179586 / 44100);
    EXPECT_EQ(R.MaxFrequency, float(44100 * 0.4999));
    EXPECT_EQ(R.MillisecondUnit, 0.001f);
    EXPECT_EQ(R.TenMillisecondUnit, 0.001f * 10.0f);
    EXPECT_EQ(R.ScaledMillisecondUnit, 0.001f * 32768.0f);
    EXPECT_NEAR(R.ScaledMillisecondUnit, 32.768, 1e-5);
    EXPECT_DOUBLE_EQ(R.MsToSamples(15), 661.5);
    EXPECT_NEAR(R.Smoothing15ms, 0.993062, 1e-6);
    // The factor falls to one hundredth after 15 ms: 0.01 to the power 1/661.5 is about 0.993062
    // for each sample.
    EXPECT_EQ(R.Smoothing15ms, float(std::exp(std::log(0.01) / 661.5)));
    EXPECT_TRUE(R.Entries.empty());
}

TEST(AudioRenderer, ConstantsAt48000AndFromASource)
{
    TAudioRenderer A;
    A.SetSampleRate(48000);
    // The ratio is 44100 / 48000, so the millisecond units shrink as the rate rises.
    EXPECT_DOUBLE_EQ(A.RateRatio, 0.91875);
    EXPECT_DOUBLE_EQ(A.MsToSamples(15), 720.0);
    EXPECT_EQ(A.MillisecondUnit, float(0.91875 * 0.001));
    EXPECT_EQ(A.ScaledMillisecondUnit, float(0.91875 * 0.001) * 32768.0f);
    TAudioRenderer B(&A);
    EXPECT_EQ(B.SampleRate, 48000);
    EXPECT_EQ(B.Smoothing15ms, A.Smoothing15ms);
}

TEST(SideIOList, KindSelectsTheRequestNumber)
{
    struct Case { uint8_t Kind; intptr_t Request; };
    // Only kinds 0 and 1 have a request; any other value gives -1.
    for (Case C : {Case{0, 72}, Case{1, 73}, Case{2, -1}, Case{255, -1}}) {
        TRegisteredSideIOList L(nullptr, C.Kind);
        EXPECT_EQ(L.Kind, C.Kind);
        EXPECT_EQ(L.RequestNumber, C.Request) << int(C.Kind);
        EXPECT_TRUE(L.Items.empty());
    }
}

TEST(PathManagerWrapper, KeepsTheHostsAddressUntouched)
{
    // The inner scope destroys the wrapper before the value is read again, so its destructor is
    // covered too.
    int HostObject = 1234;
    {
        TPathManagerWrapper W(reinterpret_cast<intptr_t>(&HostObject));
        EXPECT_EQ(W.PathManager, reinterpret_cast<intptr_t>(&HostObject));
    }
    EXPECT_EQ(HostObject, 1234);
}

} // namespace
