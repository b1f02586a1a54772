/*
 * Checks how a look turns its height and pixel ratio into a width in points and a size in pixels.
 * Two small looks separate the inherited sizing from an overridden width, and the bar renderer
 * shows the different rounding it uses.
 */
#include "BarRenderer.h"
#include "FrameState.h"
#include "RenderStyle.h"
#include "Visualiser.h"

#include <QImage>
#include <gtest/gtest.h>

using quilvaron::BarRenderer;
using quilvaron::FrameState;
using quilvaron::RenderStyle;
using quilvaron::Visualiser;

namespace {

// A look that keeps the interface's sizing rules, to test them on their own.
class DefaultSizedLook : public Visualiser {
public:
    void render(const FrameState&, const RenderStyle&, double, double, QImage&) override { }
};

// A look that is as wide as it is high, like the ring.
class SquareLook : public DefaultSizedLook {
public:
    double widthPt(const RenderStyle&, double heightPt) const override { return heightPt; }
};

} // namespace

TEST(Visualiser, DefaultWidthIsTheBarLayoutWhateverTheHeight)
{
    const DefaultSizedLook look;
    RenderStyle style;
    // The default style gives 28 bars: 28 * 2 + 27 * 1 + 8 = 91. With 14 bars the same sum is 49.
    EXPECT_DOUBLE_EQ(look.widthPt(style, 22.0), 91.0);
    EXPECT_DOUBLE_EQ(look.widthPt(style, 54.0), 91.0);
    style.barCount = 14;
    EXPECT_DOUBLE_EQ(look.widthPt(style, 22.0), 14 * 2.0 + 13 * 1.0 + 8.0);
}

TEST(Visualiser, DefaultPixelSizeRoundsToNearest)
{
    const DefaultSizedLook look;
    const RenderStyle style;
    EXPECT_EQ(look.pixelSize(style, 22.0, 2.0), QSize(182, 44));
    EXPECT_EQ(look.pixelSize(style, 22.3, 1.5), QSize(137, 33)); // 136.5 rounds away from zero
}

TEST(Visualiser, DefaultPixelSizeUsesTheLooksOwnWidth)
{
    const SquareLook look;
    // The inherited pixel size has to call the overridden width: 22 * 2 = 44 both ways, not 182.
    EXPECT_EQ(look.pixelSize(RenderStyle{}, 22.0, 2.0), QSize(44, 44));
}

TEST(Visualiser, PixelSizeIsNeverZero)
{
    const DefaultSizedLook look;
    const BarRenderer bars;
    RenderStyle style;
    EXPECT_EQ(look.pixelSize(style, 0.0, 2.0).height(), 1);
    EXPECT_EQ(bars.pixelSize(style, 0.0, 2.0).height(), 1);
    // Bars, padding and gaps all go to zero so that the layout has no width left and the one-pixel
    // minimum decides.
    style.barCount = 0;
    style.padLeftPt = style.padRightPt = 0.0;
    style.barGapPt = 0.0;
    EXPECT_EQ(look.pixelSize(style, 22.0, 2.0).width(), 1);
    EXPECT_EQ(bars.pixelSize(style, 22.0, 2.0).width(), 1);
}

TEST(BarRendererSize, RoundsUp)
{
    const BarRenderer bars;
    const RenderStyle style;
    EXPECT_EQ(bars.pixelSize(style, 22.0, 2.0), QSize(182, 44));
    // The height is 22.3 * 1.5 = 33.45, which becomes 34 here but 33 under the default rounding.
    EXPECT_EQ(bars.pixelSize(style, 22.3, 1.5), QSize(137, 34));
    EXPECT_EQ(BarRenderer::sizeFor(style, 22.3, 1.5), QSize(137, 34));
    EXPECT_DOUBLE_EQ(bars.widthPt(style, 22.0), 91.0);
}
