/*
 * Checks the preset table, the colours each preset writes into a RenderStyle, and the rainbow
 * sweep. The applied helper hands a default RenderStyle to Palette::applyTo and returns it, so a
 * test sees just what one preset sets. Fixed presets are compared with literal colours, while mono
 * is compared with the text colour passed in. The rainbow tests pin rainbowAt first and then hold
 * the gradient stops against it, so both must keep to one sweep.
 */
#include "Palette.h"
#include "RenderStyle.h"

#include <QLinearGradient>
#include <gtest/gtest.h>

#include <ostream>

using quilvaron::Palette;
using quilvaron::RenderStyle;

namespace {

// QColor built from a 0xRRGGBB number is opaque whatever its top byte holds, so the alpha has to
// be set separately.
QColor rgba(unsigned rgb, int alpha = 255)
{
    QColor colour(rgb);
    colour.setAlpha(alpha);
    return colour;
}

RenderStyle applied(const QString& id, const QColor& text = Qt::black)
{
    RenderStyle style;
    Palette::applyTo(style, id, text);
    return style;
}

} // namespace

TEST(Palette, ListsTheFivePresetsInMenuOrderWithSignatureFirst)
{
    const auto& presets = Palette::presets();
    ASSERT_EQ(presets.size(), 5);
    const QStringList ids{"signature", "ember", "lagoon", "rainbow", "mono"};
    const QStringList names{"Signature", "Ember", "Lagoon", "Rainbow", "Adaptive mono"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(presets[i].id, ids[i]);
        EXPECT_EQ(presets[i].name, names[i]);
        EXPECT_EQ(presets[i].adaptive, i == 4);
        EXPECT_EQ(presets[i].rainbow, i == 3);
    }
    EXPECT_EQ(Palette::defaultId(), presets.front().id);
    // Compares addresses, not contents: repeated calls must hand out the same list, which is what
    // lets byId return a reference into it.
    EXPECT_EQ(&Palette::presets(), &presets);
}

struct FixedPreset {
    const char* id;
    unsigned top;
    unsigned bottom;
    unsigned peak;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// FixedPreset. Without it a failing case would be labelled with the raw bytes of the struct.
void PrintTo(const FixedPreset& preset, std::ostream* out)
{
    *out << preset.id;
}

class PaletteFixedPreset : public ::testing::TestWithParam<FixedPreset> { };

TEST_P(PaletteFixedPreset, SetsItsThreeColoursAndTheShadow)
{
    const FixedPreset preset = GetParam();
    const RenderStyle style = applied(QString::fromLatin1(preset.id));
    EXPECT_EQ(style.topColor, rgba(preset.top));
    EXPECT_EQ(style.bottomColor, rgba(preset.bottom));
    EXPECT_EQ(style.peakColor, rgba(preset.peak, 205));
    EXPECT_EQ(style.shadowColor, QColor(0, 0, 0, 42));
    EXPECT_EQ(style.rainbow, QString::fromLatin1(preset.id) == "rainbow");
}

INSTANTIATE_TEST_SUITE_P(Presets, PaletteFixedPreset,
                         ::testing::Values(FixedPreset{"signature", 0x22d3ee, 0x7c3aed, 0x9ce8ff},
                                           FixedPreset{"ember", 0xffd166, 0xe03e3e, 0xffe8b4},
                                           FixedPreset{"lagoon", 0x55d6be, 0x086788, 0xc6fff2},
                                           FixedPreset{"rainbow", 0xb43ae8, 0xff3b30, 0xffffff}));

TEST(Palette, UnknownOrWronglyCasedIdsApplySignature)
{
    const RenderStyle signature = applied("signature");
    // Lookup is case-sensitive, and a null id is treated like an unknown one: both fall back to
    // the first preset.
    for (const QString& id : {QStringLiteral("Ember"), QString(), QStringLiteral("nope")}) {
        SCOPED_TRACE(id.toStdString());
        const RenderStyle style = applied(id);
        EXPECT_EQ(style.topColor, signature.topColor);
        EXPECT_EQ(style.bottomColor, signature.bottomColor);
        EXPECT_EQ(style.peakColor, signature.peakColor);
        EXPECT_FALSE(style.rainbow);
        EXPECT_EQ(&Palette::byId(id), &Palette::presets().front());
    }
    EXPECT_EQ(Palette::byId("lagoon").name, "Lagoon");
}

TEST(Palette, MonoFollowsTheTextColourWithADimmerBottom)
{
    // Starts from rainbow so that the flag is already set and mono has to clear it.
    RenderStyle style = applied("rainbow");
    Palette::applyTo(style, "mono", Qt::white);
    EXPECT_EQ(style.topColor, QColor(Qt::white));
    EXPECT_EQ(style.peakColor, QColor(Qt::white));
    // rgb() leaves the alpha out, so the hue and the dimming are checked apart. An alpha of 0.55
    // is 140.25 of 255, hence the tolerance of one 8-bit step.
    EXPECT_EQ(style.bottomColor.rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(style.bottomColor.alphaF(), 0.55, 1.0 / 255);
    EXPECT_FALSE(style.rainbow);
    EXPECT_EQ(style.shadowColor, QColor(0, 0, 0, 42));

    const RenderStyle dark = applied("mono", QColor(0x202020));
    EXPECT_EQ(dark.topColor, QColor(0x202020));
}

TEST(Palette, RainbowRunsFromRedToMagentaAndIsClampedAtBothEnds)
{
    const QColor red = Palette::rainbowAt(0);
    EXPECT_EQ(red.hsvHueF(), 0.0f);
    EXPECT_NEAR(red.hsvSaturationF(), 0.85, 1e-3);
    EXPECT_EQ(red.valueF(), 1.0f);
    EXPECT_EQ(red.alphaF(), 1.0f);
    EXPECT_EQ(Palette::rainbowAt(-1), red);
    // The sweep ends at hue 5/6, which is 300 degrees, because a full turn would come back to red.
    EXPECT_NEAR(Palette::rainbowAt(1).hsvHueF(), 5.0 / 6.0, 1e-4);
    EXPECT_EQ(Palette::rainbowAt(2), Palette::rainbowAt(1));
    EXPECT_NEAR(Palette::rainbowAt(0.5).hsvHueF(), 5.0 / 12.0, 1e-4);
}

TEST(Palette, RainbowStopsSampleTheSameSweepSevenTimes)
{
    QLinearGradient gradient;
    Palette::addRainbowStops(gradient);
    const QGradientStops stops = gradient.stops();
    ASSERT_EQ(stops.size(), 7);
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(stops[k].first, k / 6.0, 1e-9);
        // Stop k sits at k/6 of a sweep 5/6 long, so its hue is 5k/36; k = 3 gives 5/12, the same
        // as rainbowAt(0.5).
        EXPECT_NEAR(stops[k].second.hsvHueF(), k * 5.0 / 36.0, 1e-4);
        EXPECT_EQ(stops[k].second, Palette::rainbowAt(k / 6.0));
    }
}
