#include "TestSignal.h"

#include <gtest/gtest.h>

#include <vector>

using quilvaron::NoiseGenerator;
using quilvaron::TestSignal;

TEST(TestSignal, TheNoiseFollowsItsGenerator)
{
    NoiseGenerator noise;
    EXPECT_EQ(noise.state(), 22222u);
    const struct {
        std::uint32_t state;
        double value;
    } expected[] = {{2347493871u, -0.81378173828125}, {311663868u, -0.70977783203125}, {1234620293u, 0.1497802734375}};
    for (const auto& step : expected) {
        EXPECT_EQ(noise.next(), step.value);
        EXPECT_EQ(noise.state(), step.state);
    }
}

TEST(TestSignal, TheFirstSamplesAt48kHz)
{
    TestSignal signal;
    std::vector<float> block(4096);
    signal.generate(block.data(), 4096, 48000.0);
    EXPECT_FLOAT_EQ(block[0], -0.03015135f);
    EXPECT_FLOAT_EQ(block[1], -0.015986465f);
    EXPECT_FLOAT_EQ(block[2], 0.034533218f);
    EXPECT_DOUBLE_EQ(signal.timeSeconds(), 4096.0 / 48000.0);
}

TEST(TestSignal, CarriesOnAcrossBlocks)
{
    TestSignal inPieces;
    std::vector<float> pieces(8192);
    inPieces.generate(pieces.data(), 4096, 48000.0);
    inPieces.generate(pieces.data() + 4096, 4096, 48000.0);
    EXPECT_DOUBLE_EQ(inPieces.timeSeconds(), 2 * 4096.0 / 48000.0);

    TestSignal whole;
    std::vector<float> once(8192);
    whole.generate(once.data(), 8192, 48000.0);
    EXPECT_EQ(inPieces.noise().state(), whole.noise().state());
    for (std::size_t i = 0; i < once.size(); ++i)
        ASSERT_NEAR(pieces[i], once[i], 1e-6f) << "sample " << i;
}

TEST(TestSignal, StaysWithinFullScale)
{
    TestSignal signal;
    std::vector<float> block(48000);
    signal.generate(block.data(), 48000, 48000.0);
    float largest = 0.0f;
    for (const float s : block)
        largest = std::max(largest, std::abs(s));
    EXPECT_LT(largest, 1.0f);
    EXPECT_GT(largest, 0.1f);
}
