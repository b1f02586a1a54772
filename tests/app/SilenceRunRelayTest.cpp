/*
 * Pins down which reports a SilenceRunRelay lets through. In the cases here 0 stands for a signal
 * and a positive number for a growing run of silence. What passes depends on the reports before
 * it, so each sequence is fed to a fresh relay.
 */
#include "SilenceRunRelay.h"

#include <gtest/gtest.h>

#include <vector>

using quilvaron::SilenceRunRelay;

namespace {

// Which of the reports pass.
std::vector<int> passed(const std::vector<int>& reports)
{
    SilenceRunRelay relay;
    std::vector<int> out;
    for (int frames : reports) {
        if (relay.pass(frames))
            out.push_back(frames);
    }
    return out;
}

} // namespace

TEST(SilenceRunRelay, TheFirstReportAndEveryTurnBetweenZeroAndARunPassAtOnce)
{
    struct Case {
        const char* name;
        std::vector<int> reports;
        std::vector<int> expected;
    };
    const std::vector<Case> cases{
        {"a steady signal", {0, 0, 0, 0}, {0}},
        {"silence from the start", {1, 2, 3, 4}, {1}},
        {"a signal, then silence, then a signal", {0, 0, 1, 2, 0, 0}, {0, 1, 0}},
        {"a single silent window between signals", {0, 1, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passed(c.reports), c.expected) << c.name;
}

TEST(SilenceRunRelay, AnUnchangedZeroPassesAgainEveryThirtiethReport)
{
    SilenceRunRelay relay;
    ASSERT_TRUE(relay.pass(0));
    for (int round = 0; round < 3; ++round) {
        // Counts from 1 because the report that passes, RefreshFrames after the last one, also
        // opens the next round.
        for (int i = 1; i < SilenceRunRelay::RefreshFrames; ++i)
            ASSERT_FALSE(relay.pass(0)) << "report " << i << " of round " << round;
        EXPECT_TRUE(relay.pass(0)) << "round " << round;
    }
}

TEST(SilenceRunRelay, AGrowingRunPassesAgainEveryThirtiethReport)
{
    SilenceRunRelay relay;
    int passes = 0;
    // Passes fall at 1, 1 + RefreshFrames and 1 + 2 * RefreshFrames. Passing at multiples of
    // RefreshFrames as well as at 1 would give 4.
    for (int frames = 1; frames <= 3 * SilenceRunRelay::RefreshFrames; ++frames)
        passes += relay.pass(frames) ? 1 : 0;
    EXPECT_EQ(passes, 3);
}
