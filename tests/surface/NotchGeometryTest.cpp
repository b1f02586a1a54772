/*
 * Pins down the arithmetic that turns a screen into a notch, a panel frame and a strip frame. The
 * modelled screen and the fake switch have to be set first, because notchGeometry() reads them at
 * the call and returns a snapshot that the frame functions then work from. Coordinates are AppKit
 * points with y growing upwards, so a panel hanging from the top edge has y equal to the screen's
 * top minus its own height.
 */
#include "NotchFixture.h"

namespace quilvaron::test {
namespace {

using namespace appkit;

using NotchGeometryTest = NotchTest;

TEST_F(NotchGeometryTest, TheHousingComesFromTheTopInsetAndTheAreasBesideIt)
{
    useNotchedScreen();
    const NotchGeometry g = notchGeometry();
    EXPECT_TRUE(g.available);
    EXPECT_EQ(g.screen, NSScreen::screens().front());
    EXPECT_DOUBLE_EQ(g.notchWidth, 196);
    EXPECT_DOUBLE_EQ(g.notchHeight, 37);
    EXPECT_EQ(g.screenFrame, NSMakeRect(0, 0, 1512, 1117));
}

TEST_F(NotchGeometryTest, ThePanelHangsFromTheTopEdgeCentredOnTheScreen)
{
    useNotchedScreen();
    const NotchGeometry g = notchGeometry();
    const double mid = 756;
    // The tab adds 20 to the height, 37 + 20 = 57, while the width stays that of the notch.
    EXPECT_EQ(notchPanelFrame(g, false, true), NSMakeRect(mid - 98, 1117 - 57, 196, 57));
    EXPECT_EQ(notchPanelFrame(g, false, false), NSMakeRect(mid - 98, 1117 - 37, 196, 37));
    // Expanded, the panel is 192 wider than the notch, 196 + 192 = 388, and 74 taller, 37 + 74 =
    // 111.
    EXPECT_EQ(notchPanelFrame(g, true, true), NSMakeRect(mid - 194, 1117 - 111, 388, 111));
    // Expanded, the tab flag changes nothing.
    EXPECT_EQ(notchPanelFrame(g, true, false), notchPanelFrame(g, true, true));
}

TEST_F(NotchGeometryTest, ThePanelFollowsAScreenThatIsNotAtTheOrigin)
{
    useOneScreen(1000, 700);
    ScreenModel::setCameraHousing(0, 200, 30);
    const NotchGeometry g = notchGeometry();
    EXPECT_EQ(notchPanelFrame(g, false, true), NSMakeRect(400, 650, 200, 50));
}

TEST_F(NotchGeometryTest, TheAvailableWidthLeavesRoomForTheCornersButNeverFallsBelowSixteen)
{
    // The corners take 28 off the panel width. 185 gives 157, or 185 + 192 - 28 = 349 expanded; 40
    // would give 12 and is raised to 16; 44 lands on the limit exactly.
    struct Case {
        double notchWidth;
        bool expanded;
        double available;
    } cases[] = {
        {185, false, 157}, {185, true, 349}, {40, false, 16}, {40, true, 204}, {44, false, 16}, {45, false, 17},
    };
    for (const Case& c : cases) {
        NotchGeometry g;
        g.notchWidth = c.notchWidth;
        EXPECT_DOUBLE_EQ(notchAvailableWidthPt(g, c.expanded), c.available)
            << c.notchWidth << (c.expanded ? " expanded" : " collapsed");
    }
}

TEST_F(NotchGeometryTest, ADisplayWithoutAHousingHasNoNotchUnlessTheFakeSwitchIsOn)
{
    usePlainScreen();
    NotchGeometry g = notchGeometry();
    EXPECT_FALSE(g.available);
    EXPECT_EQ(g.notchWidth, 0);
    EXPECT_EQ(g.notchHeight, 0);
    EXPECT_EQ(g.screenFrame, NSMakeRect(0, 0, 1280, 800));

    setFakeNotchEnabled(true);
    g = notchGeometry();
    EXPECT_TRUE(g.available);
    EXPECT_DOUBLE_EQ(g.notchWidth, 185);
    EXPECT_DOUBLE_EQ(g.notchHeight, 32);
    EXPECT_EQ(notchPanelFrame(g, false, true), NSMakeRect(640 - 92.5, 800 - 52, 185, 52));
    EXPECT_DOUBLE_EQ(notchAvailableWidthPt(g, false), 157);
    EXPECT_DOUBLE_EQ(notchAvailableWidthPt(g, true), 349);
}

TEST_F(NotchGeometryTest, ARealHousingWinsOverTheFakeOne)
{
    useNotchedScreen();
    setFakeNotchEnabled(true);
    EXPECT_DOUBLE_EQ(notchGeometry().notchWidth, 196);
    EXPECT_DOUBLE_EQ(notchGeometry().notchHeight, 37);
}

TEST_F(NotchGeometryTest, OnlyTheFirstScreenCounts)
{
    usePlainScreen();
    ScreenSpec second;
    second.frame = NSMakeRect(1280, 0, 1512, 982);
    ScreenModel::addScreen(second);
    // The second screen has a full housing and still does not count: the geometry looks at the
    // first entry of the screen list alone.
    ScreenModel::setCameraHousing(1, 196, 37);
    EXPECT_FALSE(notchGeometry().available);
    EXPECT_EQ(notchGeometry().screen, NSScreen::screens().front());
}

TEST_F(NotchGeometryTest, WithoutAnyScreenThereIsNoNotchEvenWithTheFakeSwitch)
{
    ScreenModel::setScreens({});
    setFakeNotchEnabled(true);
    const NotchGeometry g = notchGeometry();
    EXPECT_FALSE(g.available);
    EXPECT_FALSE(g.screen);
    EXPECT_EQ(g.screenFrame, NSZeroRect);
}

TEST_F(NotchGeometryTest, TheHousingRectangleRunsFromTheAreasToTheTopOfTheScreen)
{
    useNotchedScreen();
    // The housing runs from 660 to 856, two points right of the screen's centre, whereas the panel
    // is centred on the screen and starts at 658.
    EXPECT_EQ(cameraHousingRect(*NSScreen::mainScreen()), NSMakeRect(660, 1080, 196, 37));
}

TEST_F(NotchGeometryTest, AScreenWithoutTopInsetOrWithAnEmptyAreaHasNoHousing)
{
    useOneScreen(1512, 1117);
    EXPECT_FALSE(cameraHousingRect(*NSScreen::mainScreen()));

    // Each case spoils one input: no inset, then a left area without width, then a right one. One
    // bad value is enough to rule the housing out, although the other two are good.
    struct Case {
        CGFloat inset;
        NSRect left;
        NSRect right;
    } cases[] = {
        {0, NSMakeRect(0, 1080, 660, 38), NSMakeRect(856, 1080, 656, 38)},
        {37, NSMakeRect(0, 1080, 0, 38), NSMakeRect(856, 1080, 656, 38)},
        {37, NSMakeRect(0, 1080, 660, 38), NSMakeRect(856, 1080, 0, 38)},
    };
    for (const Case& c : cases) {
        CameraHousing housing;
        housing.topInset = c.inset;
        housing.auxiliaryTopLeftArea = c.left;
        housing.auxiliaryTopRightArea = c.right;
        ScreenModel::setCameraHousing(0, housing);
        EXPECT_FALSE(cameraHousingRect(*NSScreen::mainScreen()));
        EXPECT_FALSE(notchGeometry().available);
    }
}

TEST_F(NotchGeometryTest, AreasThatMeetLeaveNoNotch)
{
    useOneScreen(1512, 1117);
    CameraHousing housing;
    housing.topInset = 37;
    // The left area ends at 756, where the right one begins, so the gap between them is zero wide.
    housing.auxiliaryTopLeftArea = NSMakeRect(0, 1080, 756, 38);
    housing.auxiliaryTopRightArea = NSMakeRect(756, 1080, 756, 38);
    ScreenModel::setCameraHousing(0, housing);
    EXPECT_FALSE(notchGeometry().available);
    // Not even the fake switch fills in: the screen says it has a housing.
    setFakeNotchEnabled(true);
    EXPECT_FALSE(notchGeometry().available);
}

TEST_F(NotchGeometryTest, TheStripSitsCentredInTheTabOrAboveTheExpandedMargin)
{
    // 314 x 40 px at 2x: 157 x 20 pt, filling the tab of a 196 pt panel.
    EXPECT_EQ(notchStripFrame(QSize(314, 40), 2.0, 196, false), NSMakeRect(19.5, 0, 157, 20));
    // Half the height at the same scale fills 10 of the tab's 20 points, so the strip rises by 5
    // to stay centred.
    EXPECT_EQ(notchStripFrame(QSize(314, 20), 2.0, 196, false), NSMakeRect(19.5, 5, 157, 10));
    // Expanded, y is the bottom margin of 10. 698 x 108 pixels at 2x are 349 x 54 points, and x is
    // (388 - 349) / 2 = 19.5.
    EXPECT_EQ(notchStripFrame(QSize(698, 108), 2.0, 388, true), NSMakeRect(19.5, 10, 349, 54));
    EXPECT_EQ(notchStripFrame(QSize(157, 20), 1.0, 196, false), NSMakeRect(19.5, 0, 157, 20));
}

} // namespace
} // namespace quilvaron::test
