/*
 * Status items are created on a simulated menu bar, and the tests check their layout, painting and
 * clicks. NSStatusBar hands out the items, MenuBarModel sets how much of the bar is taken on the
 * left and right and gives the Qt widget that draws the strip, and EventModel sends the clicks.
 * Items are packed leftwards from the right-hand occupied width on a screen of 1000 by 700, which
 * is where the expected positions come from. Frames count y from the bottom of the screen, while
 * pixels grabbed from the strip count it from the top.
 */
#include "AppKitFixture.h"

#include <QWidget>

namespace quilvaron::appkit::test {
namespace {

class StatusBarTest : public AppKitTest {
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        useOneScreen(1000, 700);
    }

    // Fetched while the fixture is constructed, before SetUp puts the single screen in place, so
    // the layout has to follow a screen set after the bar was obtained.
    std::shared_ptr<NSStatusBar> bar = NSStatusBar::systemStatusBar();
};

NSRect itemFrame(const std::shared_ptr<NSStatusItem>& item)
{
    // The frame is in screen coordinates. The item must still be on the bar, because the button of
    // a removed item has no window.
    return item->button()->window()->frame();
}

TEST_F(StatusBarTest, TheBarIsAStripAlongTheTopOfThePrimaryScreen)
{
    EXPECT_EQ(bar->thickness(), 24.0);
    // The strip does not exist until the first item is asked for.
    EXPECT_EQ(MenuBarModel::window(), nullptr);
    auto item = bar->statusItemWithLength(40);
    QWidget* strip = MenuBarModel::window();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    // The item ends at the right edge: x = 1000 - 40 = 960 and y = 700 - 24 = 676. The strip
    // itself has y = 0 in Qt's coordinates.
    EXPECT_EQ(itemFrame(item), NSMakeRect(960, 676, 40, 24));
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 1000, 24));
    EXPECT_TRUE(strip->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(strip->windowFlags() & Qt::WindowStaysOnTopHint);
    bar->removeStatusItem(item);
    // The strip is hidden, not destroyed, when its last item goes; the pointer taken earlier is
    // still used here.
    EXPECT_FALSE(strip->isVisible());
}

TEST_F(StatusBarTest, ItemsAreLaidOutFromTheRightTheFirstRightmost)
{
    MenuBarModel::setOccupiedWidths(200, 100);
    auto first = bar->statusItemWithLength(40);
    auto second = bar->statusItemWithLength(60);
    // With 100 taken on the right, the first item starts at 1000 - 100 - 40 = 860 and the second
    // at 860 - 60 = 800.
    EXPECT_EQ(itemFrame(first), NSMakeRect(860, 676, 40, 24));
    EXPECT_EQ(itemFrame(second), NSMakeRect(800, 676, 60, 24));
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(first->button()->frame(), NSMakeRect(0, 0, 40, 24));

    first->setLength(100);
    // A longer first item pushes its neighbour left: 1000 - 100 - 100 - 60 = 740. Once the first
    // is removed the second closes the gap, at 900 - 60 = 840.
    EXPECT_EQ(itemFrame(second), NSMakeRect(740, 676, 60, 24));
    EXPECT_EQ(first->button()->frame().size.width, 100);
    bar->removeStatusItem(first);
    EXPECT_EQ(itemFrame(second), NSMakeRect(840, 676, 60, 24));
}

TEST_F(StatusBarTest, AnItemThatNoLongerFitsIsNotVisible)
{
    auto early = bar->statusItemWithLength(50);
    MenuBarModel::fill();
    auto late = bar->statusItemWithLength(30);
    // Filling the bar leaves no room for newcomers, but the item already there keeps its place.
    EXPECT_TRUE(early->isVisible());
    EXPECT_FALSE(late->isVisible());
    // The item's window must agree with isVisible(), since code may watch the occlusion state
    // instead.
    EXPECT_EQ(late->button()->window()->occlusionState() & NSWindowOcclusionStateVisible, 0u);
    EXPECT_TRUE(early->button()->window()->occlusionState() & NSWindowOcclusionStateVisible);

    // Room made on the left lets it in again.
    MenuBarModel::setOccupiedWidths(0, 1000 - 50 - 30);
    // 920 taken, plus 50 and 30, makes exactly 1000: an item that just touches the limit still
    // fits.
    EXPECT_TRUE(late->isVisible());
}

TEST_F(StatusBarTest, TheRoomTakenOnTheLeftLimitsTheItems)
{
    MenuBarModel::setOccupiedWidths(900, 0);
    // Exactly the 100 points left over, so this one fits and a further item of a single point does
    // not.
    auto fits = bar->statusItemWithLength(100);
    auto overflows = bar->statusItemWithLength(1);
    EXPECT_TRUE(fits->isVisible());
    EXPECT_FALSE(overflows->isVisible());
}

TEST_F(StatusBarTest, WithoutItemsOnOfferTheBarGivesNone)
{
    MenuBarModel::setStatusItemsAvailable(false);
    // The caller gets a null item and has to check for it before using the button.
    EXPECT_FALSE(bar->statusItemWithLength(40));
}

TEST_F(StatusBarTest, TheButtonsImageIsShownInTheStrip)
{
    MenuBarModel::setOccupiedWidths(0, 100);
    auto item = bar->statusItemWithLength(40);
    item->button()->setImage(std::make_shared<NSImage>(solid(16, 16, QColor(255, 0, 255))));
    const QImage strip = MenuBarModel::window()->grab().toImage();
    // The item spans 860 to 900, so its centre is at 880. Points are multiplied by the pixel ratio
    // because the grabbed image is in device pixels; the second sample lies 5 points left of the
    // item, where the image must not show.
    const QPoint centre(1000 - 100 - 20, 12);
    EXPECT_EQ(strip.pixelColor(centre * strip.devicePixelRatio()), QColor(255, 0, 255));
    EXPECT_NE(strip.pixelColor(QPoint(1000 - 100 - 40 - 5, 12) * strip.devicePixelRatio()), QColor(255, 0, 255));
}

TEST_F(StatusBarTest, ALayerBackedSubviewOfTheButtonIsPaintedInTheStrip)
{
    auto item = bar->statusItemWithLength(30);
    auto view = std::make_shared<NSView>(NSMakeRect(0, 0, 30, 24));
    view->setWantsLayer(true);
    view->layer()->setBackgroundColor(quartz::CGColorCreateSRGB(0, 1, 0, 1));
    // Both flags are set because the model resizes a subview along with its superview only when it
    // is sizable both ways.
    view->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    item->button()->addSubview(view);
    const QImage strip = MenuBarModel::window()->grab().toImage();
    EXPECT_EQ(strip.pixelColor(QPoint(985, 12) * strip.devicePixelRatio()), QColor(0, 255, 0));
    item->setLength(50);
    // The new length passes from the item to the button and on to the subview through its mask.
    EXPECT_EQ(view->frame().size.width, 50);
}

TEST_F(StatusBarTest, ACameraHousingIsDrawnOverTheItemsUnderIt)
{
    ScreenModel::setCameraHousing(0, 200, 24);
    MenuBarModel::setOccupiedWidths(0, 1000 - 600);
    auto item = bar->statusItemWithLength(40); // 560..600, under the housing at 400..600
    item->button()->setImage(std::make_shared<NSImage>(solid(16, 16, Qt::red)));
    // Lying under the housing does not count as failing to fit: the item reports itself visible
    // although its pixels are covered.
    EXPECT_TRUE(item->isVisible());
    const QImage strip = MenuBarModel::window()->grab().toImage();
    EXPECT_EQ(strip.pixelColor(QPoint(580, 12) * strip.devicePixelRatio()), QColor(Qt::black));
}

TEST_F(StatusBarTest, AClickOnTheButtonSendsItsActionOnTheMaskedEvents)
{
    auto target = std::make_shared<Recorder>();
    auto item = bar->statusItemWithLength(40);
    auto button = item->button();
    button->setTarget(target);
    button->setAction(SEL(&Recorder::act));
    EventModel::click(button);
    EXPECT_EQ(target->calls, 1); // left mouse up by default
    EXPECT_EQ(target->lastSender, button);
    EXPECT_EQ(target->currentEventType, int(NSEventTypeLeftMouseUp));
    EventModel::click(button, NSEventTypeRightMouseDown);
    // The default mask has no right-button event, so the count stays at 1.
    EXPECT_EQ(target->calls, 1);
    button->sendActionOn(NSEventMaskLeftMouseUp | NSEventMaskRightMouseUp);
    // Left mouse up is bit 2 and right mouse up is bit 4: 4 + 16 = 20.
    EXPECT_EQ(button->sendActionOnMask(), 20u);
    EventModel::click(button, NSEventTypeRightMouseDown);
    EXPECT_EQ(target->calls, 2);
    // The click is named by its down event, yet the action arrives on the matching up event, so
    // click() plays both halves.
    EXPECT_EQ(target->currentEventType, int(NSEventTypeRightMouseUp));
    // The current event is set only while an action runs and is cleared afterwards, so a handler
    // has to read it during the call.
    EXPECT_FALSE(NSApp()->currentEvent());
}

TEST_F(StatusBarTest, AClickOnASubviewReachesTheButtonBehindIt)
{
    auto target = std::make_shared<Recorder>();
    auto item = bar->statusItemWithLength(40);
    // Covers the whole button, so no part of it is left bare. The plain view handles no mouse
    // events itself, and the action must still be sent once.
    auto view = std::make_shared<NSView>(NSMakeRect(0, 0, 40, 24));
    item->button()->addSubview(view);
    item->button()->setTarget(target);
    item->button()->setAction(SEL(&Recorder::act));
    EventModel::click(item->button());
    EXPECT_EQ(target->calls, 1);
}

TEST_F(StatusBarTest, TheButtonTakesItsLabels)
{
    auto item = bar->statusItemWithLength(40);
    item->setAutosaveName(QStringLiteral("com.veltragonics.quilvaron.status"));
    auto button = item->button();
    button->setToolTip(QStringLiteral("quilvaron"));
    button->setAccessibilityLabel(QStringLiteral("quilvaron audio visualiser"));
    EXPECT_EQ(item->autosaveName(), "com.veltragonics.quilvaron.status");
    // Read from the Qt widget, to show that the labels set on the button are passed on to it.
    EXPECT_EQ(EventModel::widgetOf(button)->toolTip(), "quilvaron");
    EXPECT_EQ(EventModel::widgetOf(button)->accessibleName(), "quilvaron audio visualiser");
    EXPECT_EQ(button->window()->screen(), NSScreen::mainScreen());
}

TEST_F(StatusBarTest, ARemovedItemKeepsItsButtonButLeavesTheBar)
{
    auto item = bar->statusItemWithLength(40);
    auto button = item->button();
    bar->removeStatusItem(item);
    // The test's own pointers keep the item and button alive; what removal ends is the button's
    // tie to a window.
    EXPECT_FALSE(button->window());
    EXPECT_FALSE(item->isVisible());
    EXPECT_TRUE(bar->items().empty());
}

} // namespace
} // namespace quilvaron::appkit::test
