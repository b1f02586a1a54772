/*
 * Checks the arithmetic that prepares the bloom passes, without drawing anything. A full size
 * leads to a reduction factor and a small size; both sizes and the style then give one uniform
 * slot per pass, indexed by the pass. The slots are checked by field and as raw bytes, since their
 * memory layout matters as well as their values.
 */
#include "BloomLayout.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quilvaron;

TEST(BloomLayout, TheReductionFactorFollowsTheShorterSide)
{
    // The cases fit the largest factor of 1, 2 and 4 that leaves the shorter side at least 64: 130
    // / 2 = 65 passes, while 108 / 2 = 54 does not. Sides under 64 stay unreduced, and 4 is the
    // ceiling even for 4000.
    const struct {
        QSize full;
        int factor;
        QSize small;
    } cases[] = {
        {{4, 4}, 1, {4, 4}},         {{44, 44}, 1, {44, 44}},       {{63, 500}, 1, {63, 500}},
        {{64, 64}, 1, {64, 64}},     {{128, 128}, 2, {64, 64}},     {{200, 130}, 2, {100, 65}},
        {{182, 44}, 1, {182, 44}},   {{714, 108}, 1, {714, 108}},   {{300, 256}, 4, {75, 64}},
        {{1000, 600}, 4, {250, 150}}, {{5000, 4000}, 4, {1250, 1000}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bloom::reductionFactor(c.full), c.factor) << c.full.width() << "x" << c.full.height();
        EXPECT_EQ(bloom::smallSize(c.full), c.small) << c.full.width() << "x" << c.full.height();
    }
}

TEST(BloomLayout, EachPassHasItsStepAndAxis)
{
    RenderStyle::Bloom style;
    style.radius = 3.0;
    const auto perPass = bloom::passUniforms({200, 130}, {100, 65}, style);
    const struct {
        bloom::Pass pass;
        float x;
        float y;
        float direction;
    } cases[] = {
        {bloom::Bright, 1.0f / 200, 1.0f / 130, 0.0f},
        {bloom::HorizontalBlur, 3.0f / 100, 3.0f / 65, 0.0f},
        {bloom::VerticalBlur, 3.0f / 100, 3.0f / 65, 1.0f},
        {bloom::Rays, 3.0f / 100, 3.0f / 65, 1.0f},
        {bloom::Composite, 1.0f / 200, 1.0f / 130, 1.0f},
    };
    for (const auto& c : cases) {
        // Bright and Composite step by one texel of the full image and ignore the radius; the
        // other passes step by radius texels of the small one, here 3 / 100 across.
        EXPECT_FLOAT_EQ(perPass[c.pass].texelSize[0], c.x) << c.pass;
        EXPECT_FLOAT_EQ(perPass[c.pass].texelSize[1], c.y) << c.pass;
        EXPECT_EQ(perPass[c.pass].direction, c.direction) << c.pass;
    }
}

TEST(BloomLayout, EverySlotCarriesTheGroupAndEndsInZeros)
{
    RenderStyle::Bloom style;
    style.threshold = 0.2;
    style.knee = 0.3;
    style.intensity = 1.5;
    style.dispersion = 0.04;
    style.radialBlur = 0.2;
    style.rayLength = 0.5;
    style.rayDecay = 0.9;
    for (const auto& slot : bloom::passUniforms({40, 40}, {40, 40}, style)) {
        const auto* bytes = reinterpret_cast<const char*>(&slot);
        float at[10];
        std::memcpy(at, bytes, sizeof at);
        EXPECT_FLOAT_EQ(at[2], 0.2f);
        EXPECT_FLOAT_EQ(at[3], 0.3f);
        EXPECT_FLOAT_EQ(at[4], 1.5f);
        EXPECT_FLOAT_EQ(at[6], 0.04f);
        EXPECT_FLOAT_EQ(at[7], 0.2f);
        EXPECT_FLOAT_EQ(at[8], 0.5f);
        EXPECT_FLOAT_EQ(at[9], 0.9f);
        // Ten floats take bytes 0 to 39, so the zeros must fill bytes 40 to 47.
        const char zeros[8] = {};
        EXPECT_EQ(std::memcmp(bytes + 40, zeros, 8), 0);
    }
}

TEST(BloomLayout, ARadiusOfZeroOrBelowStepsATenthOfATexel)
{
    // 0.05 is raised as well, so 0.1 is a lower bound and not a special case for zero.
    for (const double radius : {0.0, -2.0, 0.05}) {
        RenderStyle::Bloom style;
        style.radius = radius;
        const auto perPass = bloom::passUniforms({200, 130}, {100, 65}, style);
        EXPECT_FLOAT_EQ(perPass[bloom::HorizontalBlur].texelSize[0], 0.1f / 100) << radius;
        EXPECT_FLOAT_EQ(perPass[bloom::Rays].texelSize[1], 0.1f / 65) << radius;
    }
}
