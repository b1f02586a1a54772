/*
 * The small calculations for levels, springs and opacity are checked against values worked out by
 * hand. No image is drawn; functions are called directly with plain numbers or a FrameState,
 * including inputs beyond their ranges.
 */
#include "FrameState.h"
#include "LookBasics.h"
#include "RenderStyle.h"

#include <gtest/gtest.h>

using namespace quilvaron;

TEST(LookBasics, ASpringJumpingFromZeroToOneMovesBy0_1408)
{
    float position = 0.0f;
    float velocity = 0.0f;
    stepSpring(position, velocity, 1.0f, 0.16f, 0.88f);
    // Velocity is (0 + 1 x 0.16) x 0.88 = 0.1408, and the position moves by that new velocity in
    // the same step.
    EXPECT_FLOAT_EQ(velocity, 0.1408f);
    EXPECT_FLOAT_EQ(position, 0.1408f);
}

TEST(LookBasics, SpringsStayWithinTheirSpeedAndOvershootLimits)
{
    float position = 0.0f;
    float velocity = 0.0f;
    float highest = 0.0f;
    for (int i = 0; i < 200; ++i) {
        // Targets far outside the range and a damping of 1 push the spring against its limits,
        // first the upper, then the lower.
        stepSpring(position, velocity, i < 100 ? 5.0f : -5.0f, 0.9f, 1.0f);
        highest = std::max(highest, position);
        EXPECT_LE(std::abs(velocity), 0.5f) << i;
        EXPECT_GE(position, 0.0f) << i;
        EXPECT_LE(position, 1.4f) << i;
    }
    EXPECT_FLOAT_EQ(highest, 1.4f);
    EXPECT_FLOAT_EQ(position, 0.0f);
}

TEST(LookBasics, LevelsBetweenBandsAreInterpolated)
{
    FrameState frame;
    frame.bandCount = 5;
    for (int i = 0; i < 5; ++i)
        frame.levels[i] = 0.1f * float(i);
    frame.levels[5] = 9.0f; // beyond the band count
    EXPECT_FLOAT_EQ(bandLevelAt(frame, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(bandLevelAt(frame, 0.5f), 0.2f);
    // 0.625 x 4 = 2.5 lies halfway between bands 2 and 3, so 0.2 and 0.3 give 0.25.
    EXPECT_FLOAT_EQ(bandLevelAt(frame, 0.625f), 0.25f);
    EXPECT_FLOAT_EQ(bandLevelAt(frame, 1.0f), 0.4f);

    frame.bandCount = 0; // one band counts
    EXPECT_FLOAT_EQ(bandLevelAt(frame, 1.0f), 0.0f);
    // A count above 32 is held to 32, so the last band read is index 31.
    frame.bandCount = 40;
    frame.levels[31] = 0.7f;
    EXPECT_FLOAT_EQ(bandLevelAt(frame, 1.0f), 0.7f);
}

TEST(LookBasics, OpacityRunsFromIdleToFullWithPresence)
{
    RenderStyle style;
    FrameState frame;
    // Halfway is 0.35 + 0.65 x 0.5 = 0.675; a presence outside 0..1 gives the value at the nearer
    // end.
    for (const auto& [presence, opacity] :
         {std::pair{0.0f, 0.35}, std::pair{1.0f, 1.0}, std::pair{0.5f, 0.675}, std::pair{-2.0f, 0.35},
          std::pair{4.0f, 1.0}}) {
        frame.presence = presence;
        EXPECT_NEAR(presenceOpacity(style, frame), opacity, 1e-7) << presence;
    }
}
