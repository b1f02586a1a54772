/*
 * The tests give ScreenModel a set of displays, or leave it with the desktop's own, and then read
 * the result through NSScreen and ScreenSpace. The laptop's frame of 1512 by 982 points feeds most
 * of the expected numbers, with y counted up from the bottom edge as AppKit does. A camera housing
 * is attached to a screen by index, so the screens are set before it. The fixture's recorder
 * listens for the change notification and counts the model's changes from the end of SetUp on.
 */
#include "AppKitFixture.h"
#include "appkit/ScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>

namespace quilvaron::appkit::test {
namespace {

class ScreenModelTest : public AppKitTest {
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // Registered after the base SetUp, so whatever that step posts is not counted; the test
        // that expects exactly four calls depends on this order.
        NSNotificationCenter::defaultCenter()->addObserver(recorder, SEL(&Recorder::noted),
                                                           NSApplicationDidChangeScreenParametersNotification, nullptr);
    }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

ScreenSpec laptop()
{
    ScreenSpec spec;
    spec.frame = NSMakeRect(0, 0, 1512, 982);
    spec.backingScale = 2.0;
    return spec;
}

TEST_F(ScreenModelTest, TheDesktopsScreensComeFromQScreenWithThePrimaryFirst)
{
    // No screens are set here, so the list must mirror Qt's. The first frame starts at (0, 0) with
    // the primary's size, wherever Qt places that screen.
    const auto screens = NSScreen::screens();
    ASSERT_EQ(screens.size(), std::size_t(QGuiApplication::screens().size()));
    QScreen* primary = QGuiApplication::primaryScreen();
    EXPECT_EQ(screens.front()->frame(), NSMakeRect(0, 0, primary->geometry().width(), primary->geometry().height()));
    EXPECT_EQ(screens.front()->backingScaleFactor(), primary->devicePixelRatio());
    EXPECT_EQ(NSScreen::mainScreen(), screens.front());
    EXPECT_EQ(screens.front()->safeAreaInsets(), NSEdgeInsetsZero);
    EXPECT_EQ(screens.front()->auxiliaryTopLeftArea(), NSZeroRect);
}

TEST_F(ScreenModelTest, ACentredHousingGivesTheTopInsetAndTheAreasBesideIt)
{
    ScreenModel::setScreens({laptop()});
    ScreenModel::setCameraHousing(0, 196, 37);
    const auto screen = NSScreen::mainScreen();
    EXPECT_EQ(screen->safeAreaInsets(), NSEdgeInsetsMake(37, 0, 0, 0));
    // The housing is centred: (1512 - 196) / 2 = 658 points remain on either side, and the right
    // area starts at 658 + 196 = 854. Both areas begin at 982 - 37 = 945, since y grows upwards.
    EXPECT_EQ(screen->auxiliaryTopLeftArea(), NSMakeRect(0, 945, 658, 37));
    EXPECT_EQ(screen->auxiliaryTopRightArea(), NSMakeRect(854, 945, 658, 37));
    EXPECT_EQ(NSMaxX(screen->auxiliaryTopLeftArea()) + 196, NSMinX(screen->auxiliaryTopRightArea()));
}

TEST_F(ScreenModelTest, AHousingCanBeGivenByItsAreasAndTakenAway)
{
    ScreenSpec spec;
    spec.frame = NSMakeRect(0, 0, 1512, 1117);
    ScreenModel::setScreens({spec});
    CameraHousing housing;
    housing.topInset = 37;
    // These areas are 38 high while the inset is 37, so areas worked out again from the inset
    // would not match: the model has to hand back what it was given.
    housing.auxiliaryTopLeftArea = NSMakeRect(0, 1080, 660, 38);
    housing.auxiliaryTopRightArea = NSMakeRect(856, 1080, 656, 38);
    ScreenModel::setCameraHousing(0, housing);
    EXPECT_EQ(NSScreen::mainScreen()->auxiliaryTopRightArea(), housing.auxiliaryTopRightArea);
    ScreenModel::removeCameraHousing(0);
    EXPECT_EQ(NSScreen::mainScreen()->safeAreaInsets().top, 0);
    EXPECT_EQ(NSScreen::mainScreen()->auxiliaryTopLeftArea(), NSZeroRect);
}

TEST_F(ScreenModelTest, EveryChangeOfTheDisplaysPostsTheScreenParametersNotification)
{
    ScreenModel::setScreens({laptop()});
    ScreenModel::setCameraHousing(0, 185, 32);
    ScreenSpec external;
    external.frame = NSMakeRect(1512, 0, 1920, 1080);
    // The return value is the index of the new screen, 1 after the laptop's 0.
    EXPECT_EQ(ScreenModel::addScreen(external), 1);
    ScreenModel::postScreenParametersChanged();
    // One call each for setting the screens, the housing, the added screen and the explicit post.
    EXPECT_EQ(recorder->calls, 4);
    EXPECT_EQ(recorder->lastObject, NSApp());
    EXPECT_EQ(NSScreen::screens().size(), 2u);
}

TEST_F(ScreenModelTest, ScreenObjectsStayTheSameAcrossChangesOfTheirValues)
{
    ScreenModel::setScreens({laptop()});
    const auto before = NSScreen::mainScreen();
    ScreenModel::setCameraHousing(0, 185, 32);
    ScreenModel::setBackingScale(0, 1.0);
    // Code may hold on to a screen pointer: a change of housing or scale updates the same object,
    // so the values are read through the old pointer below.
    EXPECT_EQ(NSScreen::mainScreen(), before);
    EXPECT_EQ(before->backingScaleFactor(), 1.0);
    EXPECT_EQ(before->safeAreaInsets().top, 32);
}

TEST_F(ScreenModelTest, ScreenPointsMapToQtsCoordinatesFlippedAtThePrimaryScreensHeight)
{
    ScreenModel::setScreens({laptop()});
    EXPECT_EQ(ScreenSpace::toQt(NSMakePoint(10, 982)), QPointF(10, 0));
    // A rectangle flips by its top edge: 982 - (900 + 82) = 0. Flipping its origin alone would
    // give 82.
    EXPECT_EQ(ScreenSpace::toQt(NSMakeRect(100, 900, 50, 82)), QRectF(100, 0, 50, 82));
    EXPECT_EQ(ScreenSpace::fromQt(QRectF(100, 0, 50, 82)), NSMakeRect(100, 900, 50, 82));
    EXPECT_EQ(ScreenSpace::fromQt(ScreenSpace::toQt(NSMakePoint(33, 44))), NSMakePoint(33, 44));
}

TEST_F(ScreenModelTest, TheVisibleFrameOfThePrimaryScreenLeavesOutTheMenuBar)
{
    ScreenModel::setScreens({laptop()});
    // The bar takes 24 points off the top, so the height shrinks to 958 and the origin stays at
    // the bottom left.
    EXPECT_EQ(NSScreen::mainScreen()->visibleFrame(), NSMakeRect(0, 0, 1512, 982 - 24));
}

TEST_F(ScreenModelTest, TheResetReturnsToTheDesktopWithoutHousings)
{
    ScreenModel::setScreens({laptop()});
    ScreenModel::setCameraHousing(0, 185, 32);
    AppKitModel::reset();
    ASSERT_EQ(NSScreen::screens().size(), size_t(QGuiApplication::screens().size()));
    // Compares the whole rectangle, so the mapping must also restore the primary screen's offset
    // in Qt's coordinates, not just its size.
    EXPECT_EQ(ScreenSpace::toQt(NSScreen::mainScreen()->frame()), QRectF(QGuiApplication::primaryScreen()->geometry()));
    EXPECT_EQ(NSScreen::mainScreen()->safeAreaInsets().top, 0);
}

} // namespace
} // namespace quilvaron::appkit::test
