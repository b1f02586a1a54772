/*
 * Checks the free functions that measure, test, clean and downmix raw float samples. They share no
 * state, so each test feeds small buffers whose results can be worked out by hand. Null pointers
 * and zero counts are valid input throughout: the level reads -120 dB, the zero test is true, and
 * the writing functions leave their buffers alone.
 */
#include "SampleFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace quilvaron;

TEST(SampleFunctions, RmsDbOfKnownWindows)
{
    const std::vector<float> ones(4, 1.0f);
    EXPECT_FLOAT_EQ(rmsDb(ones.data(), 4), 0.0f);
    const std::vector<float> tiny(2, 1e-7f);
    // This is below 1e-12, so the level stops at -120 instead of the -140 the logarithm would
    // give.
    EXPECT_EQ(rmsDb(tiny.data(), 2), -120.0f); // mean square 1e-14
    const std::vector<float> half = {0.5f, -0.5f};
    EXPECT_FLOAT_EQ(rmsDb(half.data(), 2), static_cast<float>(10.0 * std::log10(0.25)));
    EXPECT_EQ(rmsDb(ones.data(), 0), -120.0f);
    EXPECT_EQ(rmsDb(nullptr, 4), -120.0f);
}

TEST(SampleFunctions, ExactZeroAcceptsNegativeZeroButNotNan)
{
    const std::vector<float> zeros = {0.0f, -0.0f, 0.0f};
    EXPECT_TRUE(isExactlyZero(zeros.data(), 3));
    EXPECT_TRUE(isExactlyZero(nullptr, 3));
    // No samples means no non-zero sample, so the answer is true.
    EXPECT_TRUE(isExactlyZero(zeros.data(), 0));
    const std::vector<float> nan = {0.0f, std::numeric_limits<float>::quiet_NaN()};
    EXPECT_FALSE(isExactlyZero(nan.data(), 2));
    // The smallest positive float must still count as signal. A comparison against a tolerance
    // would miss it.
    const std::vector<float> denormal = {0.0f, std::numeric_limits<float>::denorm_min()};
    EXPECT_FALSE(isExactlyZero(denormal.data(), 2));
}

TEST(SampleFunctions, SanitizeClearsOnlyNanAndInfinity)
{
    std::vector<float> samples = {std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::max(),
                                  -0.0f,
                                  0.25f};
    sanitize(samples.data(), static_cast<unsigned>(samples.size()));
    EXPECT_EQ(samples[0], 0.0f);
    // Zero and negative zero compare equal, so the sign bit needs a check of its own.
    EXPECT_FALSE(std::signbit(samples[0]));
    EXPECT_EQ(samples[1], 0.0f);
    EXPECT_EQ(samples[2], 0.0f);
    EXPECT_FALSE(std::signbit(samples[2]));
    // Finite samples pass through unchanged, however large, and a negative zero keeps its sign.
    // There is no clipping to -1..1.
    EXPECT_EQ(samples[3], std::numeric_limits<float>::max());
    EXPECT_TRUE(std::signbit(samples[4]));
    EXPECT_EQ(samples[5], 0.25f);
    sanitize(nullptr, 3); // nothing happens
}

TEST(SampleFunctions, DownmixInterleavedAveragesEachFrame)
{
    const std::vector<float> stereo = {1.0f, 3.0f, -2.0f, 2.0f, 0.5f, 0.5f};
    std::vector<float> out(3, -9.0f);
    downmixInterleaved(stereo.data(), out.data(), 3, 2);
    // The frames are (1, 3), (-2, 2) and (0.5, 0.5). Opposite samples cancel to 0, and equal ones
    // keep their level.
    EXPECT_EQ(out, (std::vector<float>{2.0f, 0.0f, 0.5f}));

    const std::vector<float> three = {3.0f, 3.0f, 3.0f};
    std::vector<float> one(1);
    downmixInterleaved(three.data(), one.data(), 1, 3);
    // The frame adds up to 9 and is scaled by a third, which still rounds to exactly 3 in float.
    EXPECT_EQ(one[0], 9.0f * (1.0f / 3.0f));

    std::vector<float> copy(6, -9.0f);
    // With one channel each sample is a frame, so the input is copied as it is.
    downmixInterleaved(stereo.data(), copy.data(), 6, 1);
    EXPECT_EQ(copy, stereo);

    // The -9 marks show that a call with no channels, no input or no frames does not even clear
    // the output.
    std::vector<float> untouched(3, -9.0f);
    downmixInterleaved(stereo.data(), untouched.data(), 3, 0);
    downmixInterleaved(nullptr, untouched.data(), 3, 2);
    downmixInterleaved(stereo.data(), untouched.data(), 0, 2);
    EXPECT_EQ(untouched, std::vector<float>(3, -9.0f));
}

TEST(SampleFunctions, DownmixPlanarCountsAMissingPlaneAsSilence)
{
    const std::vector<float> left = {1.0f, -4.0f, 0.5f};
    const float* planes[2] = {left.data(), nullptr};
    std::vector<float> out(3, -9.0f);
    downmixPlanar(planes, out.data(), 3, 2);
    // The divisor stays at two although one plane is null, so the left samples 1, -4 and 0.5 come
    // out halved.
    EXPECT_EQ(out, (std::vector<float>{0.5f, -2.0f, 0.25f}));

    const std::vector<float> right = {3.0f, 4.0f, 0.5f};
    const float* both[2] = {left.data(), right.data()};
    downmixPlanar(both, out.data(), 3, 2);
    EXPECT_EQ(out, (std::vector<float>{2.0f, 0.0f, 0.5f}));

    std::vector<float> untouched(3, -9.0f);
    downmixPlanar(both, untouched.data(), 0, 2);
    downmixPlanar(both, untouched.data(), 3, 0);
    downmixPlanar(nullptr, untouched.data(), 3, 2);
    EXPECT_EQ(untouched, std::vector<float>(3, -9.0f));
}
