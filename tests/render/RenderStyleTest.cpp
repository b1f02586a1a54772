/*
 * Pins the default of the style's fields, group by group, and checks that the groups survive a
 * trip through QVariant. The exact numbers matter to other tests too, since the renderer tests
 * build a plain RenderStyle and compute expected pixels from these defaults. The groups are first
 * checked on their own, then as members of a whole style. A typed test suite repeats the QVariant
 * check for each type listed in Groups.
 */
#include "RenderStyle.h"

#include <QMetaType>
#include <QVariant>
#include <gtest/gtest.h>

using quilvaron::RenderStyle;

TEST(RenderStyle, TopLevelFieldsStartWithTheBarLayoutAndNoColours)
{
    const RenderStyle style;
    EXPECT_EQ(style.barCount, 28);
    EXPECT_EQ(style.barWidthPt, 2.0);
    EXPECT_EQ(style.barGapPt, 1.0);
    EXPECT_EQ(style.padLeftPt, 4.0);
    EXPECT_EQ(style.padRightPt, 4.0);
    EXPECT_EQ(style.padTopPt, 3.0);
    EXPECT_EQ(style.padBottomPt, 3.5);
    EXPECT_EQ(style.peakRadiusPt, 1.0);
    EXPECT_EQ(style.peakGapPt, 1.5);
    EXPECT_EQ(style.minBarHeightPt, 2.0);
    // A default QColor is invalid, so a fresh style has no usable colours until Palette::applyTo
    // or other code sets them.
    EXPECT_FALSE(style.topColor.isValid());
    EXPECT_FALSE(style.bottomColor.isValid());
    EXPECT_FALSE(style.peakColor.isValid());
    EXPECT_FALSE(style.shadowColor.isValid());
    EXPECT_FALSE(style.rainbow);
    EXPECT_TRUE(style.dropShadow);
    // This is 0.35 rounded to a float and widened to a double. EXPECT_EQ compares doubles exactly,
    // so writing 0.35 here would fail.
    EXPECT_EQ(style.idleOpacity, 0.3499999940395355);
}

// The comparisons are exact, so a default stored through a float would fail even where it prints
// the same.
TEST(RenderStyle, RidgeGroupDefaults)
{
    const RenderStyle::Ridge ridge;
    EXPECT_EQ(ridge.rows, 64);
    EXPECT_EQ(ridge.rowStride, 1);
    EXPECT_TRUE(ridge.antialias);
    EXPECT_EQ(ridge.columnStride, 1);
    EXPECT_EQ(ridge.columnOpacity, 0.35);
    EXPECT_EQ(ridge.subdivision, 2);
    EXPECT_EQ(ridge.depth, 4.0);
    EXPECT_EQ(ridge.spread, 0.92);
    EXPECT_EQ(ridge.amplitude, 0.93);
    EXPECT_EQ(ridge.baseline, 0.88);
    EXPECT_EQ(ridge.horizon, 0.3);
    EXPECT_EQ(ridge.skew, 0.1);
    EXPECT_EQ(ridge.fadeExponent, 1.5);
    // In points, not pixels: at a device pixel ratio of 2 this pen is 1.16 px wide.
    EXPECT_EQ(ridge.lineWidthPt, 0.58);
}

TEST(RenderStyle, StrandsGroupDefaults)
{
    const RenderStyle::Strands strands;
    EXPECT_EQ(strands.count, 64);
    EXPECT_EQ(strands.points, 200);
    EXPECT_EQ(strands.radius, 0.12);
    EXPECT_EQ(strands.thicknessPt, 0.8);
    EXPECT_EQ(strands.fill, 3.55);
    EXPECT_EQ(strands.tiltDegrees, 60.4);
    EXPECT_EQ(strands.twists, 1.38);
    EXPECT_EQ(strands.opacity, 1.0);
    EXPECT_EQ(strands.audioGain, 0.87);
    EXPECT_EQ(strands.spinRate, 1.16);
}

TEST(RenderStyle, LinesAndMirrorGroupDefaults)
{
    const RenderStyle::Lines lines;
    EXPECT_EQ(lines.count, 48);
    EXPECT_EQ(lines.widthPt, 0.6);
    EXPECT_EQ(lines.verticalInset, 0.1);
    EXPECT_EQ(lines.heightResponse, 0.25);
    EXPECT_EQ(lines.floorLevel, 0.08);
    EXPECT_EQ(lines.gamma, 1.5);
    EXPECT_EQ(lines.attack, 0.85);
    EXPECT_EQ(lines.release, 0.3);

    const RenderStyle::Mirror mirror;
    EXPECT_EQ(mirror.count, 48);
    EXPECT_EQ(mirror.widthPt, 0.6);
    EXPECT_EQ(mirror.verticalInset, 0.12);
    EXPECT_EQ(mirror.minHalfPt, 0.0);
    EXPECT_EQ(mirror.stiffness, 0.16);
    EXPECT_EQ(mirror.damping, 0.88);
}

// The expected ring geometry elsewhere follows from these values; baseRadius 0.74 of an available
// 17.35 px, for instance, gives 12.839 px.
TEST(RenderStyle, RingGroupDefaults)
{
    const RenderStyle::Ring ring;
    EXPECT_EQ(ring.segments, 180);
    EXPECT_EQ(ring.baseRadius, 0.74);
    EXPECT_EQ(ring.reach, 0.15);
    EXPECT_EQ(ring.lineWidthPt, 0.8);
    EXPECT_EQ(ring.layerOpacity, 0.9);
    EXPECT_EQ(ring.fillOpacity, 0.55);
    EXPECT_EQ(ring.separation, 0.22);
    EXPECT_EQ(ring.constantOffset, 0.035);
    EXPECT_EQ(ring.margin, 0.14);
    EXPECT_EQ(ring.stiffness, 0.18);
    EXPECT_EQ(ring.damping, 0.88);
}

TEST(RenderStyle, BloomGroupIsDisabledByDefault)
{
    const RenderStyle::Bloom bloom;
    // The remaining bloom values are set even while the effect is off, so turning on the flag
    // alone gives a complete configuration.
    EXPECT_FALSE(bloom.enabled);
    EXPECT_EQ(bloom.threshold, 0.14);
    EXPECT_EQ(bloom.knee, 0.25);
    EXPECT_EQ(bloom.intensity, 2.4);
    EXPECT_EQ(bloom.radius, 3.0);
    EXPECT_EQ(bloom.dispersion, 0.035);
    EXPECT_EQ(bloom.radialBlur, 0.1);
    EXPECT_EQ(bloom.rayLength, 0.45);
    EXPECT_EQ(bloom.rayDecay, 0.93);
}

// Catches a RenderStyle that overrides a group's own defaults where it declares the member; the
// tests above build the groups alone and would miss that.
TEST(RenderStyle, EmbeddedGroupsStartAtTheirOwnDefaults)
{
    const RenderStyle style;
    EXPECT_EQ(style.ridge, RenderStyle::Ridge{});
    EXPECT_EQ(style.strands, RenderStyle::Strands{});
    EXPECT_EQ(style.lines, RenderStyle::Lines{});
    EXPECT_EQ(style.mirror, RenderStyle::Mirror{});
    EXPECT_EQ(style.ring, RenderStyle::Ring{});
    EXPECT_EQ(style.bloom, RenderStyle::Bloom{});
}

// Every group travels through QVariant (and so through queued signals) intact.
template <typename Group>
class RenderStyleGroup : public ::testing::Test { };

using Groups = ::testing::Types<RenderStyle::Ridge, RenderStyle::Strands, RenderStyle::Lines, RenderStyle::Mirror,
                                RenderStyle::Ring, RenderStyle::Bloom>;
// A new group needs an entry in Groups and a changed overload below.
TYPED_TEST_SUITE(RenderStyleGroup, Groups);

namespace {

// Each overload moves one field off its default, such as skew from 0.1 to -0.4. They must stay
// above the typed test: they lie outside the namespace of RenderStyle, so argument-dependent
// lookup would not find them later.
RenderStyle::Ridge changed(RenderStyle::Ridge g) { g.skew = -0.4; return g; }
RenderStyle::Strands changed(RenderStyle::Strands g) { g.points = 17; return g; }
RenderStyle::Lines changed(RenderStyle::Lines g) { g.gamma = 2.25; return g; }
RenderStyle::Mirror changed(RenderStyle::Mirror g) { g.damping = 0.5; return g; }
RenderStyle::Ring changed(RenderStyle::Ring g) { g.segments = 7; return g; }
RenderStyle::Bloom changed(RenderStyle::Bloom g) { g.enabled = true; return g; }

} // namespace

TYPED_TEST(RenderStyleGroup, IsAMetaTypeCarriedWholeByAVariant)
{
    const TypeParam value = changed(TypeParam{});
    // A failed QVariant conversion returns a default-constructed value. If the sample equalled the
    // default, the last check could pass with nothing carried over.
    ASSERT_NE(value, TypeParam{});
    const QVariant variant = QVariant::fromValue(value);
    EXPECT_EQ(variant.metaType(), QMetaType::fromType<TypeParam>());
    EXPECT_EQ(variant.value<TypeParam>(), value);
}
