/*
 * Renders hand-made band levels and peaks into an image and checks single pixels, columns and
 * empty areas against positions worked out from the layout. A test changes the fixture's frame and
 * style, then calls draw(), which allocates a new image, or render() directly where the previous
 * picture or an unusual image matters. One renderer lives through a test, so a second picture also
 * shows whether anything was wrongly carried over from the first. The last test compares whole
 * pictures with a QPainter reference that works in points instead of pixel constants.
 */
#include "BarRenderer.h"
#include "FrameState.h"
#include "ImageProbe.h"
#include "Palette.h"
#include "RenderStyle.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace quilvaron;
using namespace quilvaron::test;

namespace {

// The default layout at 22 pt and dpr 2: bar i covers pixel columns
// 6i + 8 .. 6i + 11, the base line is at pixel row 37 (18.5 pt) and the usable
// height is 31 px (15.5 pt).
constexpr double heightPt = 22.0;
constexpr double dpr = 2.0;
constexpr int baseRow = 37;
constexpr int usablePx = 31;

int barLeft(int i) { return 6 * i + 8; }
// The second of the bar's four columns. The ends are rounded with a 2 px radius, so in the outer
// column the topmost pixel is less than half covered and a count above 127 would come out one row
// short.
int barColumn(int i) { return barLeft(i) + 1; }
// Holds for the default layout only: 10 gives 10/31, and 10/31 of 15.5 pt is 5 pt, or 10 px. Below
// 4 px the minimum bar height takes over.
float levelForPixels(int px) { return float(px) / usablePx; }

class BarRendererTest : public ::testing::Test {
protected:
    // The row counts need full presence: at rest a bar's alpha is about 89, under the threshold of
    // 127, so none of its rows would count.
    BarRendererTest()
    {
        Palette::applyTo(style, Palette::defaultId(), Qt::black);
        frame.presence = 1.0f;
    }

    // The new QImage has uninitialised pixels, so the checks for empty areas rely on render()
    // clearing it. The reference is to the shared member: measure one picture before drawing the
    // next.
    QImage& draw()
    {
        image = QImage(renderer.pixelSize(style, heightPt, dpr), QImage::Format_ARGB32_Premultiplied);
        renderer.render(frame, style, heightPt, dpr, image);
        return image;
    }

    BarRenderer renderer;
    RenderStyle style;
    FrameState frame;
    QImage image;
};

} // namespace

TEST_F(BarRendererTest, DrawsEachBandAsABarAtItsSlotWithItsLevelsHeight)
{
    // Heights cycle through 5, 10, 15, 20 and 25 px, so a bar that showed its neighbour's level
    // would fail.
    for (int i = 0; i < 28; ++i)
        frame.levels[i] = levelForPixels(5 * (i % 5 + 1));
    draw();
    ASSERT_EQ(image.size(), QSize(182, 44));
    EXPECT_EQ(image.devicePixelRatio(), 1.0);
    for (int i = 0; i < 28; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rowsAbove(image, barColumn(i), 127), 5 * (i % 5 + 1));
        EXPECT_GT(alphaAt(image, barColumn(i), baseRow - 1), 127) << "bar stands on the base line";
        EXPECT_LT(alphaAt(image, barColumn(i), baseRow), 127);
        EXPECT_FALSE(hasInk(image, QRect(barLeft(i) + 4, 0, 2, 44))) << "gap after bar";
    }
    EXPECT_FALSE(hasInk(image, QRect(0, 0, barLeft(0), 44)));
}

TEST_F(BarRendererTest, SilentBarsKeepTheMinimumHeight)
{
    draw();
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(rowsAbove(image, barColumn(i), 127), 4) << i; // 2 pt
    EXPECT_FALSE(hasInk(image, QRect(0, 0, 182, baseRow - 4)));
}

TEST_F(BarRendererTest, ShadowFallsThirtyFiveHundredthsOfAPointBelowTheBar)
{
    frame.levels[0] = levelForPixels(10);
    style.dropShadow = false;
    const double barCentre = alphaCentreY(draw(), barColumn(0));
    EXPECT_FALSE(hasInk(image, QRect(0, baseRow, 182, 44 - baseRow)));

    style.dropShadow = true;
    // Transparent gradient ends hide the bar and leave the shadow by itself. Both shapes have the
    // same height, so the distance between their centres is the offset: 0.35 pt at scale 2 is 0.7
    // px.
    style.topColor = style.bottomColor = Qt::transparent;
    const double shadowCentre = alphaCentreY(draw(), barColumn(0));
    EXPECT_NEAR(shadowCentre - barCentre, 0.35 * dpr, 0.05);
    EXPECT_NEAR(alphaAt(image, barColumn(0), baseRow - 5), 42, 2);
    EXPECT_TRUE(hasInk(image, QRect(barLeft(0), baseRow, 4, 1)));
}

TEST_F(BarRendererTest, PeakDotRestsOnThePeakLineOnlyWhenClearlyAboveItsBar)
{
    // Silent bars are 2 pt high; a dot needs a peak above 2 + 1.5 pt.
    const float usablePt = 15.5f;
    // Peaks of 5.5, 3.6 and 3.4 pt lie on both sides of the 3.5 pt limit, so the first two bars
    // get a dot and the third gets none.
    frame.peaks[0] = 5.5f / usablePt;
    frame.peaks[1] = 3.6f / usablePt;
    frame.peaks[2] = 3.4f / usablePt;
    draw();
    // Dot of bar 0: centre (5, 18.5 - 5.5 - 1) pt = (10, 24) px, radius 2 px.
    EXPECT_LE(channelDistance(image.pixelColor(9, 23), style.peakColor), 2);
    EXPECT_LE(channelDistance(image.pixelColor(10, 24), style.peakColor), 2);
    // The dot fills rows 22 to 25 and the silent bar starts at row 33. Empty rows above the dot
    // and between the two show that it floats at the peak.
    EXPECT_FALSE(hasInk(image, QRect(barLeft(0), 0, 4, 21)));
    EXPECT_FALSE(hasInk(image, QRect(barLeft(0), 27, 4, 6)));
    EXPECT_TRUE(hasInk(image, QRect(barLeft(1), 0, 4, baseRow - 4)));
    EXPECT_FALSE(hasInk(image, QRect(barLeft(2), 0, 4, baseRow - 4)));
}

TEST_F(BarRendererTest, NoPeakDotWhenThePeakIsNotAboveTheBar)
{
    frame.levels[0] = frame.peaks[0] = 1.0f;
    frame.levels[1] = levelForPixels(10);
    frame.peaks[1] = levelForPixels(10 + 2); // 1 pt above: inside the gap
    draw();
    EXPECT_EQ(rowsAbove(image, barColumn(0), 0), usablePx + 1); // bar plus its shadow's tail
    EXPECT_FALSE(hasInk(image, QRect(barLeft(1), 0, 4, baseRow - 10)));
}

TEST_F(BarRendererTest, RainbowBarsRunFromRedToMagentaAcrossTheWidth)
{
    Palette::applyTo(style, "rainbow", Qt::black);
    for (int i = 0; i < 28; ++i) {
        frame.levels[i] = levelForPixels(12);
        frame.peaks[i] = 0.9f;
    }
    draw();
    const int middleRow = baseRow - 6;
    // The gradient spans the 182 px content width, red to magenta.
    EXPECT_NEAR(hueAt(image, barColumn(0), middleRow), (barColumn(0) + 0.5) / 182 * 300, 8);
    // Half a pixel is added because a pixel takes the colour at its centre. Here the column is
    // 171, so the hue is 171.5 / 182 * 300, about 283 degrees.
    EXPECT_NEAR(hueAt(image, barColumn(27), middleRow), (barColumn(27) + 0.5) / 182 * 300, 8);
    EXPECT_NEAR(hueAt(image, barColumn(13), middleRow), (barColumn(13) + 0.5) / 182 * 300, 8);

    // Dots: the first a lightened red, the last a lightened magenta.
    const int dotRow = int((18.5 - 0.9 * 15.5 - 1.0) * dpr);
    // Dot colours follow the bar's index, scaled to 0 to 1, and not its x position: the first dot
    // has hue 0 although the first bar's column is near hue 16.
    const QColor firstDot = Palette::rainbowAt(0.0).lighter(155);
    const QColor lastDot = Palette::rainbowAt(1.0).lighter(155);
    EXPECT_LE(channelDistance(image.pixelColor(barColumn(0), dotRow), firstDot), 2);
    EXPECT_LE(channelDistance(image.pixelColor(barColumn(27), dotRow), lastDot), 2);
    EXPECT_NEAR(firstDot.hsvHueF(), 0.0, 1e-3);
    EXPECT_NEAR(lastDot.hsvHueF(), 5.0 / 6.0, 1e-3);
    EXPECT_LT(firstDot.hsvSaturationF(), Palette::rainbowAt(0.0).hsvSaturationF());
}

TEST_F(BarRendererTest, OpacityGoesFromIdleAtRestToFullWithPresence)
{
    frame.levels[0] = 1.0f;
    // A shadow under a translucent bar would add to the probed alpha.
    style.dropShadow = false;
    const int probeRow = baseRow - 15;
    struct Case {
        float presence;
        int alpha;
    };
    // Opacity is linear in presence: 0.5 gives (89 + 255) / 2 = 172. Presence is clamped to 0 to
    // 1, so 3 acts like 1 and -1 like 0.
    for (const Case c : {Case{0.0f, 89}, Case{0.5f, 172}, Case{1.0f, 255}, Case{3.0f, 255}, Case{-1.0f, 89}}) {
        SCOPED_TRACE(c.presence);
        frame.presence = c.presence;
        draw();
        EXPECT_NEAR(alphaAt(image, barColumn(0), probeRow), c.alpha, 1);
    }
}

TEST_F(BarRendererTest, CompactStyleShowsOnlyTheLowestBands)
{
    style.barCount = 14;
    // Each band gets its own height, so bars of 4 to 17 px show that bands 0 to 13 are taken as
    // they are, not merged in pairs or picked by stride.
    for (int i = 0; i < 28; ++i)
        frame.levels[i] = levelForPixels(4 + i);
    draw();
    ASSERT_EQ(image.width(), 2 * (14 * 2 + 13 + 8));
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(rowsAbove(image, barColumn(i), 127), 4 + i) << i;
    EXPECT_FALSE(hasInk(image, QRect(barLeft(13) + 4, 0, 40, 44)));
}

TEST_F(BarRendererTest, EachFrameReplacesThePreviousPicture)
{
    for (float& level : frame.levels)
        level = 1.0f;
    draw();
    frame = FrameState{};
    frame.presence = 1.0f;
    // Draws into the image that still holds the full bars. Calling draw() here would hide
    // leftovers, because it makes a new image.
    renderer.render(frame, style, heightPt, dpr, image);
    EXPECT_FALSE(hasInk(image, QRect(0, 0, 182, baseRow - 4)));
}

TEST_F(BarRendererTest, NothingToDrawLeavesATransparentImage)
{
    frame.levels[0] = 1.0f;
    draw();
    frame.bandCount = 0;
    // The bar from the first picture must vanish even with no bands, so render() may not return
    // early before it has cleared the image.
    renderer.render(frame, style, heightPt, dpr, image);
    EXPECT_FALSE(hasInk(image, image.rect()));

    frame.bandCount = 28;
    style.barCount = 0;
    draw();
    EXPECT_FALSE(hasInk(image, image.rect()));

    QImage null;
    renderer.render(frame, style, heightPt, dpr, null);
    EXPECT_TRUE(null.isNull());
}

TEST_F(BarRendererTest, AnImageInAnotherFormatIsConvertedBeforeDrawing)
{
    frame.levels[0] = levelForPixels(10);
    image = QImage(renderer.pixelSize(style, heightPt, dpr), QImage::Format_RGB888);
    // An opaque background makes the last check meaningful: alpha 0 in the corner shows that the
    // old pixels are cleared and not just converted.
    image.fill(Qt::red);
    renderer.render(frame, style, heightPt, dpr, image);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(rowsAbove(image, barColumn(0), 127), 10);
    EXPECT_EQ(alphaAt(image, 0, 0), 0);
}

TEST_F(BarRendererTest, NeverReadsBeyondTheThirtyTwoBands)
{
    // Both counts ask for 40 bars but there are levels for 32 bands, so bar 31 is the last one
    // drawn and the slots from column 200 on stay empty.
    style.barCount = 40;
    frame.bandCount = 40;
    for (float& level : frame.levels)
        level = 1.0f;
    draw();
    EXPECT_EQ(rowsAbove(image, barColumn(31), 127), usablePx);
    EXPECT_FALSE(hasInk(image, QRect(barLeft(32), 0, image.width() - barLeft(32), 44)));
}

TEST_F(BarRendererTest, ColourChangesShowAtOnce)
{
    frame.levels[0] = 1.0f;
    frame.peaks[1] = 0.8f;
    draw();
    const int nearBottom = baseRow - 2;
    EXPECT_LE(channelDistance(image.pixelColor(barColumn(0), nearBottom), style.bottomColor), 12);

    // Nothing but colours changes between the two frames, so any colour table the renderer keeps
    // must be rebuilt on a colour change too, not just on a new size.
    style.bottomColor = QColor(0, 255, 0);
    style.peakColor = QColor(255, 0, 0);
    draw();
    EXPECT_LE(channelDistance(image.pixelColor(barColumn(0), nearBottom), style.bottomColor), 12);
    const int dotRow = int((18.5 - 0.8 * 15.5 - 1.0) * dpr);
    EXPECT_LE(channelDistance(image.pixelColor(barColumn(1), dotRow), style.peakColor), 2);
}

TEST_F(BarRendererTest, RainbowSpansTheNewWidthAfterTheBarCountChanges)
{
    Palette::applyTo(style, "rainbow", Qt::black);
    for (float& level : frame.levels)
        level = 1.0f;
    draw();
    style.barCount = 14;
    draw();
    // The last of 14 bars sits near the end of the 49 pt content width.
    const int last = barColumn(13);
    // The content is now 98 px wide, so column 87 has hue 87.5 / 98 * 300, about 268. A ramp left
    // over from 28 bars would give about 144.
    EXPECT_NEAR(hueAt(image, last, baseRow - 10), (last + 0.5) / (2 * 49.0) * 300, 8);
}

TEST_F(BarRendererTest, GradientFollowsANewHeightAndNewPaddings)
{
    frame.levels[0] = 1.0f;
    draw();
    const QColor top = style.topColor;
    const QColor bottom = style.bottomColor;
    const QColor half((top.red() + bottom.red()) / 2, (top.green() + bottom.green()) / 2,
                      (top.blue() + bottom.blue()) / 2);

    // Half way up a full bar the gradient is half way between its ends.
    const double tallerPt = 30.0;
    image = QImage(renderer.pixelSize(style, tallerPt, dpr), QImage::Format_ARGB32_Premultiplied);
    renderer.render(frame, style, tallerPt, dpr, image);
    // The usable height is 23.5 pt, so its middle is at 3 + 11.75 = 14.75 pt, in row 29. A
    // gradient kept from 22 pt would already be three quarters of the way to the bottom colour
    // there.
    EXPECT_LE(channelDistance(image.pixelColor(barColumn(0), int((3.0 + (tallerPt - 6.5) / 2) * dpr)), half), 6);

    // Height and image stay the same this time. The full bar now spans 8 to 28 pt, which puts its
    // middle at 18 pt, in row 36.
    style.padTopPt = 8.0;
    style.padBottomPt = 2.0;
    renderer.render(frame, style, tallerPt, dpr, image);
    EXPECT_LE(channelDistance(image.pixelColor(barColumn(0), int((8.0 + (tallerPt - 10.0) / 2) * dpr)), half), 6);
}

namespace {

// The picture as a general painter draws it: the same shapes as rounded
// rectangles and ellipses through a scaled, antialiased QPainter.
QImage paintedWithQPainter(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                           QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(dpr, dpr);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(style.idleOpacity + (1 - style.idleOpacity) * std::clamp(double(frame.presence), 0.0, 1.0));
    const int n = std::min(style.barCount, frame.bandCount);
    const double base = heightPt - style.padBottomPt;
    const double usable = base - style.padTopPt;
    const double r = style.barWidthPt / 2;
    QList<QRectF> bars;
    for (int i = 0; i < n; ++i) {
        const double h = std::max(double(frame.levels[i]) * usable, style.minBarHeightPt);
        bars.append(QRectF((style.barWidthPt + style.barGapPt) * i + style.padLeftPt, base - h, style.barWidthPt, h));
    }
    // The shift is undone after the shadows, or the bars, the gradient and the dots would move
    // down with them.
    if (style.dropShadow) {
        painter.setBrush(style.shadowColor);
        painter.translate(0, 0.35);
        for (const QRectF& bar : bars)
            painter.drawRoundedRect(bar, r, r, Qt::AbsoluteSize);
        painter.translate(0, -0.35);
    }
    // Spans the whole usable height and not each bar's own, so a short bar shows just the colours
    // near the bottom one.
    QLinearGradient gradient(0, style.padTopPt, 0, base);
    // The rainbow covers the content width with its paddings: 56 + 27 + 8 = 91 pt for 28 bars. It
    // uses barCount, not n, so having fewer bands does not squeeze it.
    if (style.rainbow) {
        gradient = QLinearGradient(0, 0, style.barCount * style.barWidthPt + (style.barCount - 1) * style.barGapPt
                                                + style.padLeftPt + style.padRightPt,
                                   0);
        Palette::addRainbowStops(gradient);
    } else {
        gradient.setColorAt(0, style.topColor);
        gradient.setColorAt(1, style.bottomColor);
    }
    painter.setBrush(gradient);
    for (const QRectF& bar : bars)
        painter.drawRoundedRect(bar, r, r, Qt::AbsoluteSize);
    for (int i = 0; i < n; ++i) {
        const double peak = frame.peaks[i] * usable;
        // The negated less-than also skips the dot when the peak is not a number.
        if (!(bars[i].height() + style.peakGapPt < peak))
            continue;
        // With a single bar, i / (n - 1) would be 0 / 0, so that bar takes the start of the
        // rainbow.
        painter.setBrush(style.rainbow ? Palette::rainbowAt(n == 1 ? 0.0 : double(i) / (n - 1)).lighter(155)
                                       : style.peakColor);
        painter.drawEllipse(QPointF(bars[i].center().x(), base - peak - style.peakRadiusPt), style.peakRadiusPt,
                            style.peakRadiusPt);
    }
    return image;
}

} // namespace

TEST_F(BarRendererTest, LooksLikeTheSameShapesDrawnByAGeneralPainter)
{
    struct Case {
        const char* preset;
        double dpr;
        double heightPt;
        float presence;
    };
    for (const Case c : {Case{"signature", 2.0, 22.0, 1.0f}, Case{"rainbow", 2.0, 22.0, 0.6f},
                         Case{"ember", 1.5, 22.3, 0.0f}, Case{"mono", 3.0, 24.0, 1.0f}}) {
        SCOPED_TRACE(c.preset);
        Palette::applyTo(style, c.preset, Qt::white);
        frame.presence = c.presence;
        for (int i = 0; i < 28; ++i) {
            frame.levels[i] = 0.03f * float(i) + 0.013f * float(i % 3);
            // The peak leads by 0, 0.05, 0.10 or 0.15. At 22 pt these are 0, 0.78, 1.55 and 2.33
            // pt, so bars above the minimum height fall on both sides of the 1.5 pt gap.
            frame.peaks[i] = std::min(1.0f, frame.levels[i] + 0.05f * float(i % 4));
        }
        image = QImage(renderer.pixelSize(style, c.heightPt, c.dpr), QImage::Format_ARGB32_Premultiplied);
        renderer.render(frame, style, c.heightPt, c.dpr, image);
        const QImage reference = paintedWithQPainter(frame, style, c.heightPt, c.dpr, image.size());
        // The two rasterisers may round the coverage of curved and fractional edges differently,
        // hence a tolerance instead of equality.
        EXPECT_LE(largestChannelDifference(image, reference), 10);
    }
}
