/*
 * Checks the synthetic audio source against fixed numbers for its noise and first samples, and
 * then against a direct evaluation of its formula over long runs. The oscillator phases, the
 * elapsed time and the noise state carry over from one generate call to the next. Results
 * therefore depend on everything generated before, and each comparison starts from fresh objects.
 */
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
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
        // Exact comparison is right here: the values are multiples of 1/32768, such as
        // -26666/32768, which a double holds without rounding. The state is checked after the call
        // because next() advances it.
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
    // The noise state must match exactly, since it depends only on how many values were drawn. The
    // samples get a small margin, as time is added up in different steps.
    EXPECT_EQ(inPieces.noise().state(), whole.noise().state());
    for (std::size_t i = 0; i < once.size(); ++i)
        ASSERT_NEAR(pieces[i], once[i], 1e-6f) << "sample " << i;
}

TEST(TestSignal, StaysWithinFullScale)
{
    TestSignal signal;
    std::vector<float> block(48000);
    // One second covers two beats. By the formula below the sum cannot pass 0.22 x (0.85 + 5 x
    // 0.28 + 0.22), about 0.54, for noise within 1. The lower bound keeps a silent generator from
    // passing.
    signal.generate(block.data(), 48000, 48000.0);
    float largest = 0.0f;
    for (const float s : block)
        largest = std::max(largest, std::abs(s));
    EXPECT_LT(largest, 1.0f);
    EXPECT_GT(largest, 0.1f);
}

namespace {

// The signal evaluated sample by sample, every sine and the beat computed
// afresh: what the generator must match to within a float's rounding.
class PlainTestSignal {
public:
    void generate(float* out, int count, double rate)
    {
        // 2 pi times 80, 160, 320, 640, 1280 and 2560 Hz: six sines an octave apart.
        constexpr double angular[6] = {502.6548245743669, 1005.3096491487338, 2010.6192982974676,
                                       4021.238596594935, 8042.47719318987,   16084.95438637974};
        constexpr double twoPi = 2.0 * 3.14159265358979323846;
        for (int i = 0; i < count; ++i) {
            const double t = time + i / rate;
            for (int k = 0; k < 6; ++k) {
                // The phase moves before it is used, so the very first sample already lies one
                // step in. One subtraction is enough to wrap, as the largest step at 44100 Hz is
                // about 0.36.
                phases[k] += angular[k] * (1.0 / rate);
                if (phases[k] > twoPi)
                    phases[k] -= twoPi;
            }
            // Jumps to 1 every half second and decays to about 0.05, which is exp(-3), just before
            // the next beat.
            const double beat = std::exp(-6.0 * std::fmod(t, 0.5));
            double tone = 0.0;
            for (int k = 0; k < 6; ++k) {
                const double drift = 0.7 + 0.31 * k;
                // Only the lowest sine follows the beat. The others swell slowly, each at its own
                // drift rate and offset, so they do not rise together.
                const double weight = k == 0 ? (0.35 + 0.5 * beat) * (0.5 + 0.5 * std::sin(drift * t))
                                             : 0.28 * (0.5 + 0.5 * std::sin(drift * t + k));
                tone += weight * std::sin(phases[k]);
            }
            // Draws exactly one noise value per sample, which is what lets the noise states be
            // compared at the end.
            out[i] = static_cast<float>(0.22 * (tone + 0.22 * noise.next() * (0.4 + 0.6 * beat)));
        }
        // Time is added once per block and not per sample. The final comparison of times is exact,
        // so the rounding has to build up in the same way on both sides.
        time += count / rate;
    }

    double timeSeconds() const { return time; }
    std::uint32_t noiseState() const { return noise.state(); }

private:
    double phases[6] = {};
    double time = 0.0;
    NoiseGenerator noise;
};

} // namespace

// Minutes of signal in the blocks the worker asks for, and in blocks longer
// than the generator's own stretch: every sample within one float step of the
// signal's full scale, so the two differ only where the float rounds.
TEST(TestSignal, MatchesThePlainFormulaOverALongRun)
{
    // These come to 128 s, about 28 s and about 42 s of signal.
    const struct {
        double rate;
        int block;
        int blocks;
    } runs[] = {{48000.0, 4096, 1500}, {44100.0, 4096, 300}, {48000.0, 10000, 200}};
    const float tolerance = std::numeric_limits<float>::epsilon() / 2; // one step just below 1.0
    for (const auto& run : runs) {
        SCOPED_TRACE(testing::Message() << run.rate << " Hz, blocks of " << run.block);
        TestSignal fast;
        PlainTestSignal plain;
        std::vector<float> got(std::size_t(run.block));
        std::vector<float> want(std::size_t(run.block));
        float worst = 0.0f;
        for (int b = 0; b < run.blocks; ++b) {
            fast.generate(got.data(), run.block, run.rate);
            plain.generate(want.data(), run.block, run.rate);
            for (int i = 0; i < run.block; ++i) {
                const float difference = std::abs(got[std::size_t(i)] - want[std::size_t(i)]);
                worst = std::max(worst, difference);
                ASSERT_LE(difference, tolerance) << "block " << b << ", sample " << i;
            }
        }
        EXPECT_LE(worst, tolerance);
        EXPECT_EQ(fast.timeSeconds(), plain.timeSeconds());
        EXPECT_EQ(fast.noise().state(), plain.noiseState());
    }
}
