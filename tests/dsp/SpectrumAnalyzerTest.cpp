/*
 * Drives the analyser from samples to a finished FrameState. configure() picks the window size and
 * band count, pushSamples() fills the window, and analyze() computes the RMS and band levels and
 * runs the ballistics, provided the window is full. Configuring again empties the window but keeps
 * the frame count, whereas reset() also clears the ballistics. analyzeSilent() advances the
 * ballistics without looking at the window. Samples stay in the window after an analysis, so
 * repeated calls step the ballistics over the same sound.
 */
#include "SpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using quilvaron::FrameState;
using quilvaron::SpectrumAnalyzer;

namespace {

// Each sample equals its own index, so a value found in the window tells which input sample it
// was. Floats hold these integers exactly.
std::vector<float> ramp(int count)
{
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<float>(i);
    return samples;
}

std::vector<float> sine(double hz, double amplitude, int count, double rate = 48000.0)
{
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate));
    return samples;
}

SpectrumAnalyzer configured(double rate = 48000.0, int bands = 28)
{
    SpectrumAnalyzer analyzer;
    analyzer.configure(rate, bands);
    return analyzer;
}

// An analyser at 48 kHz whose window holds a 1 kHz sine of amplitude 0.5,
// analysed the given number of times into frame.
SpectrumAnalyzer playingSine(FrameState& frame, int frames)
{
    SpectrumAnalyzer analyzer = configured();
    const auto samples = sine(1000, 0.5, 4096);
    // 4096 samples fill the 48 kHz window exactly, so each analysis that follows must succeed.
    analyzer.pushSamples(samples.data(), 4096);
    for (int i = 0; i < frames; ++i)
        EXPECT_TRUE(analyzer.analyze(frame));
    return analyzer;
}

} // namespace

TEST(SpectrumAnalyzer, TheWindowFollowsTheSampleRate)
{
    // The sizes are powers of two that keep the window near 85 to 128 ms over the middle rates. At
    // the ends they stop: 192000 Hz gets the same 8192 as 96000, and 100 Hz the same 1024 as 8000.
    const struct {
        double rate;
        int window;
    } cases[] = {{8000, 1024},  {16000, 2048}, {22050, 2048}, {32000, 4096},  {44100, 4096},
                 {48000, 4096}, {88200, 8192}, {96000, 8192}, {192000, 8192}, {100, 1024}};
    for (const auto& c : cases) {
        EXPECT_EQ(quilvaron::analysisWindowSize(c.rate), c.window) << c.rate << " Hz";
        SpectrumAnalyzer analyzer = configured(c.rate);
        EXPECT_EQ(analyzer.windowSize(), c.window) << c.rate << " Hz";
    }
}

TEST(SpectrumAnalyzer, IgnoresARateThatIsNotPositive)
{
    SpectrumAnalyzer analyzer;
    analyzer.configure(0.0, 28);
    analyzer.configure(-1.0, 28);
    EXPECT_FALSE(analyzer.hasTransform());
    EXPECT_EQ(analyzer.rate(), 0.0);

    // Even the largest window's worth of samples gives no frame while there is no transform. The
    // frame passed in keeps its index of 0.
    const auto samples = ramp(8192);
    analyzer.pushSamples(samples.data(), 8192);
    FrameState frame;
    EXPECT_FALSE(analyzer.analyze(frame));
    EXPECT_EQ(frame.frameIndex, 0u);

    analyzer.configure(48000.0, 28);
    // A bad rate voids the whole call, so the band count of 12 is not taken over either.
    analyzer.configure(0.0, 12);
    EXPECT_EQ(analyzer.rate(), 48000.0);
    EXPECT_EQ(analyzer.bands(), 28);
}

TEST(SpectrumAnalyzer, ClampsTheBandCount)
{
    EXPECT_EQ(configured(48000.0, 0).bands(), 1);
    EXPECT_EQ(configured(48000.0, 40).bands(), 32);
    SpectrumAnalyzer analyzer = configured(48000.0, 40);
    EXPECT_EQ(analyzer.bandMapper().bands().size(), 32u);
    // Before the first analysis each band already holds the floor level, so the vector can be read
    // straight after configure().
    EXPECT_EQ(analyzer.bandLevelsDb(), std::vector<float>(32, quilvaron::dsp::kFloorDb));
}

TEST(SpectrumAnalyzer, KeepsTheNewestWindowOfSamples)
{
    SpectrumAnalyzer analyzer = configured();
    const auto many = ramp(10000);
    analyzer.pushSamples(many.data(), 10000);
    EXPECT_EQ(analyzer.filledSamples(), 4096u);
    // 10000 - 4096 = 5904 samples are dropped from the front. Index 0 is the oldest sample kept.
    EXPECT_EQ(analyzer.windowSamples()[0], 5904.0f);
    EXPECT_EQ(analyzer.windowSamples()[4095], 9999.0f);

    SpectrumAnalyzer twice = configured();
    const auto first = ramp(3000);
    std::vector<float> second(3000);
    // The second block counts down from -1, so its samples cannot be mistaken for those of the
    // first.
    for (int i = 0; i < 3000; ++i)
        second[static_cast<std::size_t>(i)] = -1.0f - static_cast<float>(i);
    twice.pushSamples(first.data(), 3000);
    EXPECT_EQ(twice.filledSamples(), 3000u);
    twice.pushSamples(second.data(), 3000);
    EXPECT_EQ(twice.filledSamples(), 4096u);
    // Of 6000 samples the first 1904 fall out, which leaves samples 1904 to 2999 of the first
    // block ahead of the second.
    EXPECT_EQ(twice.windowSamples()[0], 1904.0f); // the last 1096 of the first
    EXPECT_EQ(twice.windowSamples()[1095], 2999.0f);
    EXPECT_EQ(twice.windowSamples()[1096], -1.0f);
    EXPECT_EQ(twice.windowSamples()[4095], -3000.0f);
}

TEST(SpectrumAnalyzer, NeedsAFullWindowBeforeItAnalyses)
{
    SpectrumAnalyzer analyzer = configured();
    const auto samples = sine(1000, 0.5, 4096);
    FrameState frame;
    // One sample short is still refused, and the refused call does not advance the frame index.
    // The single sample pushed next completes the window.
    analyzer.pushSamples(samples.data(), 4095);
    EXPECT_FALSE(analyzer.analyze(frame));
    EXPECT_EQ(frame.frameIndex, 0u);
    analyzer.pushSamples(samples.data(), 1);
    EXPECT_TRUE(analyzer.analyze(frame));
    EXPECT_EQ(frame.frameIndex, 1u);
}

TEST(SpectrumAnalyzer, ReconfiguringKeepsTheTransformAndTheFrameCount)
{
    FrameState frame;
    SpectrumAnalyzer analyzer = playingSine(frame, 2);
    EXPECT_EQ(frame.frameIndex, 2u);
    const auto samples = sine(1000, 0.5, 4096);

    // Even with the same rate and band count the window is cleared and the level returns to -120
    // dB.
    analyzer.configure(48000.0, 28);
    EXPECT_EQ(analyzer.filledSamples(), 0u);
    EXPECT_EQ(analyzer.windowSamples()[4095], 0.0f);
    EXPECT_EQ(analyzer.rmsLevelDb(), -120.0f);
    FrameState next;
    EXPECT_FALSE(analyzer.analyze(next));
    analyzer.pushSamples(samples.data(), 4000);
    EXPECT_FALSE(analyzer.analyze(next));
    analyzer.pushSamples(samples.data(), 96);
    ASSERT_TRUE(analyzer.analyze(next));
    EXPECT_EQ(next.frameIndex, 3u);
    // Presence after this third frame exceeds its value after the second. Restarted ballistics
    // would have had one frame alone to rise in.
    EXPECT_GT(analyzer.ballisticsState().presenceValue(), frame.presence) << "the ballistics carry on";

    analyzer.configure(96000.0, 28);
    EXPECT_EQ(analyzer.windowSize(), 8192);
    // The window is still empty after the change of rate. The silent path does not need it and
    // carries the frame count on to 4.
    analyzer.analyzeSilent(next);
    EXPECT_EQ(next.frameIndex, 4u);
}

TEST(SpectrumAnalyzer, ASineLightsTheBandThatHoldsItsFrequency)
{
    FrameState frame;
    SpectrumAnalyzer analyzer = playingSine(frame, 30);

    // A sine of amplitude 0.5 has a mean square of 0.5 * 0.5 / 2 = 0.125, about -9.03 dB.
    EXPECT_NEAR(frame.rmsDb, 10.0f * std::log10(0.125f), 0.01f);
    EXPECT_EQ(frame.bandCount, 28);
    int loudest = 0;
    for (int b = 1; b < 28; ++b)
        if (frame.levels[b] > frame.levels[loudest])
            loudest = b;
    const auto& band = analyzer.bandMapper().bands()[static_cast<std::size_t>(loudest)];
    // 1000 Hz falls at bin 85.33, between two bins, so the band found may miss the tone by one bin
    // width on either side.
    EXPECT_LE(band.firstBin * 11.71875, 1000.0 + 11.71875);
    EXPECT_GE(band.lastBin * 11.71875, 1000.0 - 11.71875);
    EXPECT_GT(frame.presence, 0.9f);
    EXPECT_NE(frame.agcDb, 0.0f);
    for (int b = 0; b < 28; ++b)
        EXPECT_GE(frame.peaks[b], frame.levels[b]) << b;
    // Entries past bandCount must read zero, so whoever reads all 32 does not pick up leftovers.
    for (int b = 28; b < 32; ++b) {
        EXPECT_EQ(frame.levels[b], 0.0f);
        EXPECT_EQ(frame.peaks[b], 0.0f);
    }
}

// The Hann window spreads a sine on a bin centre over three bins: its whole
// power A^2 in that bin (the window's coherent gain is divided out) and
// (A/2)^2 in each neighbour. At 48 kHz with 4096 samples bins 4, 5 and 6 are
// bands 0, 1 and 2 by themselves, and band 14 spans bins 69 to 84.
TEST(SpectrumAnalyzer, BandLevelsAreCalibratedToTheWindow)
{
    // Tones at whole multiples of the bin width fit the window in full cycles. Any other frequency
    // would leak past the three bins the expected powers assume.
    constexpr double binHz = 48000.0 / 4096.0;
    struct Case {
        int bin;
        double amplitude;
        int band;
        double centrePower; // in the tone's band, before the tilt
        double neighbourPower; // in the bands of the two neighbouring bins, if any
    };
    // Amplitude 0.5 gives 0.25 in its own bin and 0.0625 in each neighbour. At bin 76 all three
    // land in band 14 and add up to 0.375, so no separate neighbour power is expected.
    const Case cases[] = {
        {5, 0.5, 1, 0.25, 0.0625},
        {5, 0.1, 1, 0.01, 0.0025},
        {76, 0.5, 14, 0.25 + 2 * 0.0625, 0.0}, // all three bins in one band
    };
    for (const Case& c : cases) {
        SpectrumAnalyzer analyzer = configured();
        const auto samples = sine(c.bin * binHz, c.amplitude, 4096);
        analyzer.pushSamples(samples.data(), 4096);
        FrameState frame;
        ASSERT_TRUE(analyzer.analyze(frame));

        const auto& bands = analyzer.bandMapper().bands();
        const auto& levels = analyzer.bandLevelsDb();
        // The 1e-12 is the same floor that makes silence read -120 dB. The tilt is added after the
        // logarithm.
        auto expected = [&bands](int band, double power) {
            return 10.0 * std::log10(power + 1e-12) + bands[static_cast<std::size_t>(band)].tiltDb;
        };
        EXPECT_NEAR(levels[static_cast<std::size_t>(c.band)], expected(c.band, c.centrePower), 0.01)
            << "bin " << c.bin << ", amplitude " << c.amplitude;
        if (c.neighbourPower > 0.0) {
            for (const int band : {c.band - 1, c.band + 1})
                EXPECT_NEAR(levels[static_cast<std::size_t>(band)], expected(band, c.neighbourPower), 0.01)
                    << "bin " << c.bin << ", amplitude " << c.amplitude << ", band " << band;
        }
    }
}

TEST(SpectrumAnalyzer, AWindowOfZerosCountsTowardsTheZeroRun)
{
    SpectrumAnalyzer analyzer = configured();
    const std::vector<float> zeros(4096, 0.0f);
    analyzer.pushSamples(zeros.data(), 4096);
    FrameState frame;
    ASSERT_TRUE(analyzer.analyze(frame));
    // The second analysis sees the same zeros again. The run counts analysed frames, not samples.
    ASSERT_TRUE(analyzer.analyze(frame));
    EXPECT_EQ(frame.rmsDb, -120.0f);
    EXPECT_EQ(analyzer.zeroRunLength(), 2);
    for (std::size_t b = 0; b < 28; ++b)
        EXPECT_NEAR(analyzer.bandLevelsDb()[b], -120.0f + analyzer.bandMapper().bands()[b].tiltDb, 1e-3f);

    std::vector<float> one = zeros;
    // One tiny sample ends the run while the RMS stays at its floor, so the run depends on exact
    // zeros and not on the level.
    one[2000] = 1e-20f;
    analyzer.pushSamples(one.data(), 4096);
    ASSERT_TRUE(analyzer.analyze(frame));
    EXPECT_EQ(analyzer.zeroRunLength(), 0);
    EXPECT_EQ(frame.rmsDb, -120.0f) << "a mean square of at most 1e-12 reads -120";
}

TEST(SpectrumAnalyzer, LevelsReleaseOnZerosAfterASignal)
{
    FrameState frame;
    SpectrumAnalyzer analyzer = playingSine(frame, 10);
    const std::vector<float> zeros(4096, 0.0f);
    analyzer.pushSamples(zeros.data(), 4096);
    FrameState later;
    // Results go to a second frame, so the levels from before the silence remain for comparison. A
    // hundred steps are enough for them to fall below 1e-3.
    for (int i = 0; i < 100; ++i)
        analyzer.analyze(later);
    for (int b = 0; b < 28; ++b) {
        EXPECT_LE(later.levels[b], frame.levels[b]);
        EXPECT_LT(later.levels[b], 1e-3f) << b;
    }
}

TEST(SpectrumAnalyzer, TheSilentPathSettlesAtTheGainOver45)
{
    FrameState frame;
    SpectrumAnalyzer analyzer = playingSine(frame, 1); // an RMS above the gate for the gain to move
    // runBallistics() takes band levels directly, so the gain can be led to a known value without
    // finding a sound that produces it.
    std::vector<float> bands(28, -31.5f);              // an automatic gain target of 9 dB
    // The gain moves slowly, and it must have settled before the silent path is measured.
    for (int i = 0; i < 6000; ++i)
        analyzer.runBallistics(frame, bands.data());
    ASSERT_NEAR(frame.agcDb, 9.0f, 1e-3f);

    // Both counters are read after the setup, so the checks below measure the 300 silent calls
    // alone.
    const std::uint32_t before = frame.frameIndex;
    const int zeroRun = analyzer.zeroRunLength();
    for (int i = 0; i < 300; ++i)
        analyzer.analyzeSilent(frame);
    EXPECT_EQ(frame.frameIndex, before + 300);
    EXPECT_EQ(frame.rmsDb, -120.0f);
    EXPECT_EQ(frame.presence, 0.0f);
    // Silence holds the gain where it was instead of letting it drift.
    EXPECT_NEAR(frame.agcDb, 9.0f, 1e-3f);
    EXPECT_EQ(analyzer.zeroRunLength(), zeroRun + 300);
    // The levels do not fall to zero: a gain of 9 dB over 45 gives 0.2 in each band.
    for (int b = 0; b < 28; ++b)
        EXPECT_NEAR(frame.levels[b], 0.2f, 1e-4f) << b;
    EXPECT_EQ(analyzer.filledSamples(), 4096u) << "the window is untouched";
}

TEST(SpectrumAnalyzer, ResetEmptiesTheWindowAndTheBallistics)
{
    FrameState frame;
    SpectrumAnalyzer analyzer = playingSine(frame, 10);
    analyzer.reset();
    EXPECT_EQ(analyzer.filledSamples(), 0u);
    EXPECT_EQ(analyzer.ballisticsState().presenceValue(), 0.0f);
    // After a reset a full window has to be pushed again before a frame comes out.
    EXPECT_FALSE(analyzer.analyze(frame));
}
