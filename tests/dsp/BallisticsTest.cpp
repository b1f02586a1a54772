/*
 * Pins down how band levels in dB turn into display levels and peak markers, and how an automatic
 * gain and a presence value follow the sound. One process call is one frame, so durations are
 * counted in calls and the state lives on in the object between them. Most level and peak tests
 * pass an RMS below the gate, which keeps the gain at 0 and makes the expected values simple. The
 * gain and presence tests pass a loud one to set those moving.
 */
#include "Ballistics.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using quilvaron::Ballistics;

namespace {

// The -1 lies outside the range of real results, so an entry that process did not write can be
// recognised.
struct Frame {
    std::vector<float> levels = std::vector<float>(32, -1.0f);
    std::vector<float> peaks = std::vector<float>(32, -1.0f);
};

// Runs one frame with every one of count bands at db.
Frame run(Ballistics& ballistics, float db, float rms, int count = 28)
{
    const std::vector<float> bands(static_cast<std::size_t>(count), db);
    Frame frame;
    ballistics.process(bands.data(), count, rms, frame.levels.data(), frame.peaks.data());
    return frame;
}

constexpr float kQuiet = -100.0f; // below the gate: the gain holds
constexpr float kLoud = -20.0f;

} // namespace

TEST(Ballistics, AFullRowAttacksByTheAttackConstant)
{
    Ballistics ballistics;
    // -15 dB with no gain is the top of the display range, u = 1.
    const Frame frame = run(ballistics, -15.0f, kQuiet);
    for (int i = 0; i < 28; ++i) {
        // A level keeps 0.51341712 of its distance to the target: from 0 towards 1 it reaches
        // about 0.487 in one frame. A rising marker goes straight along with it.
        EXPECT_FLOAT_EQ(frame.levels[i], 1.0f - 0.51341712f) << i;
        EXPECT_FLOAT_EQ(frame.peaks[i], frame.levels[i]) << i;
    }
    EXPECT_EQ(frame.levels[28], -1.0f) << "only count bands are written";
}

TEST(Ballistics, LevelsReleaseByTheReleaseConstant)
{
    Ballistics ballistics;
    const float risen = run(ballistics, -15.0f, kQuiet).levels[0];
    // -200 dB is clamped to u = 0, so only the release factor acts: about 0.487 x 0.912 = 0.444.
    const Frame frame = run(ballistics, -200.0f, kQuiet);
    EXPECT_FLOAT_EQ(frame.levels[0], risen * 0.91156483f);
}

TEST(Ballistics, SmoothingMixesTheNeighbours)
{
    Ballistics ballistics;
    // -60 dB maps to 0 and -15 dB to 1, a range of 45 dB. Each band takes 0.7 of itself and 0.15
    // of each neighbour. At the ends the weights must still add up to 1, or the full row above
    // would not come out even.
    std::vector<float> bands(3, -60.0f);
    bands[1] = -15.0f; // u = 0, 1, 0
    std::vector<float> levels(3), peaks(3);
    ballistics.process(bands.data(), 3, kQuiet, levels.data(), peaks.data());
    const float step = 1.0f - 0.51341712f;
    EXPECT_FLOAT_EQ(levels[0], 0.15f * step);
    EXPECT_FLOAT_EQ(levels[1], 0.7f * step);
    EXPECT_FLOAT_EQ(levels[2], 0.15f * step);
}

TEST(Ballistics, AFallingPeakIsCaughtByTheLevel)
{
    Ballistics ballistics;
    for (int i = 0; i < 100; ++i)
        run(ballistics, -15.0f, kQuiet, 1);
    Frame frame;
    // 30 frames of hold and 30 of fall bring the marker to about 0.79 while the level is nearly 0.
    // The rise below passes it in the third frame, at about 0.86.
    for (int i = 0; i < 60; ++i)
        frame = run(ballistics, -200.0f, kQuiet, 1);
    ASSERT_GT(frame.peaks[0], frame.levels[0]);
    // The level rises into the falling marker and takes it along.
    for (int i = 0; i < 10; ++i)
        frame = run(ballistics, -15.0f, kQuiet, 1);
    EXPECT_EQ(frame.peaks[0], frame.levels[0]);
}

TEST(Ballistics, APeakHoldsThirtyFramesThenFallsFasterAndFasterEachTimeFromRest)
{
    Ballistics ballistics;
    // Rise, hold and fall; in the second round the rising level has caught the
    // falling marker, which then holds and falls from rest once more: a first
    // step of v/60, then 2v/60, and so on.
    for (int round = 1; round <= 2; ++round) {
        for (int i = 0; i < 200; ++i)
            run(ballistics, -15.0f, kQuiet, 1);
        float peak = run(ballistics, -15.0f, kQuiet, 1).peaks[0];
        ASSERT_NEAR(peak, 1.0f, 1e-5f);
        for (int frame = 1; frame <= 30; ++frame)
            ASSERT_EQ(run(ballistics, -200.0f, kQuiet, 1).peaks[0], peak) << "round " << round << ", held frame " << frame;
        for (int falling = 1; falling <= 20; ++falling) {
            const Frame frame = run(ballistics, -200.0f, kQuiet, 1);
            // Each step is one unit of about 0.000444 longer than the one before. Starting again
            // at one unit in the second round shows that the speed was cleared when the level
            // caught the marker.
            EXPECT_NEAR(peak - frame.peaks[0], falling * 0.026666669f * 0.016666668f, 1e-6f)
                << "round " << round << ", falling frame " << falling;
            ASSERT_GT(frame.peaks[0], frame.levels[0]);
            peak = frame.peaks[0];
        }
    }
}

TEST(Ballistics, PresenceRisesAtOnceAndFallsFromThe25thQuietFrame)
{
    Ballistics ballistics;
    run(ballistics, kLoud, kLoud);
    // The rise per frame, so presence is full after eight loud frames and is then held at 1.
    EXPECT_FLOAT_EQ(ballistics.presenceValue(), 0.13888888f);
    for (int i = 0; i < 10; ++i)
        run(ballistics, kLoud, kLoud);
    EXPECT_EQ(ballistics.presenceValue(), 1.0f);

    for (int quiet = 1; quiet <= 24; ++quiet) {
        run(ballistics, kLoud, kQuiet);
        EXPECT_EQ(ballistics.presenceValue(), 1.0f) << "quiet frame " << quiet;
    }
    run(ballistics, kLoud, kQuiet);
    EXPECT_FLOAT_EQ(ballistics.presenceValue(), 1.0f - 0.027777776f);
    // At about 0.0278 per frame the fall takes some 36 frames; the surplus shows that it stops at
    // 0.
    for (int i = 0; i < 40; ++i)
        run(ballistics, kLoud, kQuiet);
    EXPECT_EQ(ballistics.presenceValue(), 0.0f);
}

TEST(Ballistics, OneLoudFrameRestartsTheQuietCount)
{
    Ballistics ballistics;
    for (int i = 0; i < 10; ++i)
        run(ballistics, kLoud, kLoud);
    for (int round = 0; round < 3; ++round) {
        // One frame short of the 25 that start the fall. Without the restart, the second round
        // would drop below 1.
        for (int i = 0; i < 24; ++i)
            run(ballistics, kLoud, kQuiet);
        run(ballistics, kLoud, kLoud);
        EXPECT_EQ(ballistics.presenceValue(), 1.0f);
        EXPECT_EQ(ballistics.quietFrameCount(), 0);
    }
}

TEST(Ballistics, AtExactlyMinus68TheGainHoldsButPresenceRises)
{
    Ballistics ballistics;
    // The two comparisons differ at the threshold itself: the gain needs more than -68 dB, while
    // presence accepts -68 exactly.
    run(ballistics, -40.0f, -68.0f);
    EXPECT_EQ(ballistics.gainDb(), 0.0f);
    EXPECT_GT(ballistics.presenceValue(), 0.0f);

    run(ballistics, -40.0f, -67.99f);
    EXPECT_GT(ballistics.gainDb(), 0.0f);
}

TEST(Ballistics, TheGainMovesSlowlyUpAndFasterDown)
{
    // The target for a loudest band at -40 dB is (-19.5 + 40) x 0.75 = 15.375.
    Ballistics ballistics;
    run(ballistics, -40.0f, kLoud);
    // One upward frame covers about 0.4% of the distance, here some 0.064 dB.
    EXPECT_FLOAT_EQ(ballistics.gainDb(), 15.375f - 15.375f * 0.99584198f);

    Ballistics falling;
    for (int i = 0; i < 5000; ++i)
        run(falling, -40.0f, kLoud);
    ASSERT_NEAR(falling.gainDb(), 15.375f, 1e-3f);
    const float before = falling.gainDb();
    run(falling, -19.5f, kLoud); // target 0
    // Downwards a frame covers about 5.4%, here some 0.83 dB, which is 13 times as fast.
    EXPECT_NEAR(falling.gainDb(), before * 0.94595945f, 1e-5f);
}

TEST(Ballistics, TheGainStaysWithinMinus6AndPlus24)
{
    Ballistics loud;
    for (int i = 0; i < 1000; ++i)
        run(loud, 0.0f, kLoud); // target -14.625
    EXPECT_NEAR(loud.gainDb(), -6.0f, 1e-3f);

    Ballistics soft;
    for (int i = 0; i < 6000; ++i)
        run(soft, -60.0f, kLoud); // target 30.375
    EXPECT_NEAR(soft.gainDb(), 24.0f, 1e-3f);
    for (int i = 0; i < 100; ++i)
        EXPECT_LE(run(soft, -60.0f, kLoud).levels[0], 1.0f);
}

TEST(Ballistics, NotANumberIsNotTheLoudestBand)
{
    Ballistics ballistics;
    // Each gain is built from the one before, so a NaN let in once would stay. The result must
    // equal that of the -40 dB band alone.
    std::vector<float> bands = {-40.0f, std::numeric_limits<float>::quiet_NaN()};
    std::vector<float> levels(2), peaks(2);
    ballistics.process(bands.data(), 2, kLoud, levels.data(), peaks.data());
    EXPECT_FLOAT_EQ(ballistics.gainDb(), 15.375f - 15.375f * 0.99584198f);
}

TEST(Ballistics, TheFloorWithAPositiveGainSettlesAtGainOver45)
{
    Ballistics ballistics;
    // (-19.5 + 31.5) x 0.75 = 9.
    for (int i = 0; i < 6000; ++i)
        run(ballistics, -31.5f, kLoud); // target 9 dB
    ASSERT_NEAR(ballistics.gainDb(), 9.0f, 1e-3f);
    Frame frame;
    // The quiet RMS freezes the gain at 9 dB while the levels release. The gain still lifts the
    // floor, by 9 / 45 = 0.2 of the display range.
    for (int i = 0; i < 300; ++i)
        frame = run(ballistics, quilvaron::dsp::kFloorDb, -120.0f);
    for (int b = 0; b < 28; ++b)
        EXPECT_NEAR(frame.levels[b], 0.2f, 1e-4f) << b;
}

TEST(Ballistics, WithoutBandsOnlyGainAndPresenceMove)
{
    Ballistics ballistics;
    Frame frame;
    // With a count of 0 the null pointer is never read. The raw target would be (-19.5 + 160) x
    // 0.75, about 105, so the value expected below also shows that the target is limited to 24
    // before the gain moves towards it.
    ballistics.process(nullptr, 0, kLoud, frame.levels.data(), frame.peaks.data());
    EXPECT_EQ(frame.levels[0], -1.0f);
    EXPECT_GT(ballistics.presenceValue(), 0.0f);
    // No band: the loudest stays at -160, target 24 dB.
    EXPECT_FLOAT_EQ(ballistics.gainDb(), 24.0f - 24.0f * 0.99584198f);
}

TEST(Ballistics, ResetZeroesEverything)
{
    Ballistics ballistics;
    for (int i = 0; i < 50; ++i)
        run(ballistics, -30.0f, kLoud);
    ballistics.reset();
    EXPECT_EQ(ballistics.gainDb(), 0.0f);
    EXPECT_EQ(ballistics.presenceValue(), 0.0f);
    // A level left over from before the reset would only shrink by the release factor, and an old
    // marker would still be held, so exact zeros prove that both were cleared.
    const Frame frame = run(ballistics, -200.0f, kQuiet);
    EXPECT_EQ(frame.levels[0], 0.0f);
    EXPECT_EQ(frame.peaks[0], 0.0f);
}
