/*
 * Checks that HannWindow builds the periodic window, keeps its coefficients when resized to the
 * same size, and multiplies samples by them. A window is empty until resize(), so the other tests
 * call that before reading data() or sum().
 */
#include "HannWindow.h"

#include <gtest/gtest.h>

#include <vector>

using quilvaron::HannWindow;

TEST(HannWindow, IsEmptyUntilResized)
{
    HannWindow window;
    EXPECT_EQ(window.size(), 0);
    EXPECT_EQ(window.sum(), 0.0f);
}

TEST(HannWindow, ThePeriodicFormOf4096)
{
    HannWindow window;
    window.resize(4096);
    ASSERT_EQ(window.size(), 4096);
    EXPECT_EQ(window.data()[0], 0.0f);
    EXPECT_EQ(window.data()[2048], 1.0f);
    // In the periodic form the closing zero would be sample 4096, outside the table. A symmetric
    // window would end in zero here.
    EXPECT_GT(window.data()[4095], 0.0f);
    EXPECT_FLOAT_EQ(window.data()[1024], 0.5f);
    EXPECT_FLOAT_EQ(window.data()[1], window.data()[4095]);
    // The cosine cancels over a full period, leaving the mean of 0.5 times 4096.
    EXPECT_EQ(window.sum(), 2048.0f);
}

TEST(HannWindow, ResizingToTheSameSizeChangesNothing)
{
    HannWindow window;
    window.resize(4096);
    const float* before = window.data();
    const std::vector<float> values(before, before + 4096);
    window.resize(4096);
    // An unchanged pointer shows that the table was kept in place, so pointers from data() outlast
    // such a call.
    EXPECT_EQ(window.data(), before);
    EXPECT_EQ(std::vector<float>(window.data(), window.data() + 4096), values);
    EXPECT_EQ(window.sum(), 2048.0f);

    window.resize(1024);
    EXPECT_EQ(window.size(), 1024);
    EXPECT_EQ(window.sum(), 512.0f);
    EXPECT_EQ(window.data()[512], 1.0f);
}

TEST(HannWindow, ApplyMultipliesEachSampleByItsCoefficient)
{
    HannWindow window;
    window.resize(8);
    std::vector<float> in(8, 2.0f), out(8, -1.0f);
    window.apply(in.data(), out.data());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], 2.0f * window.data()[i]) << i;
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[4], 2.0f);
}
