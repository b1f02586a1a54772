/*
 * Tests menus from the building of their rows to the action that reaches a target, along two
 * paths. On the first a real QMenu opens, and a timer set beforehand inspects and closes it,
 * because the call that opens a menu returns after the menu has closed. On the second,
 * EventModel::setMenuTracker() puts a function in the user's place: it receives the menu and
 * returns the chosen item, or null for none. Chooser is both target and delegate, and its records
 * are what the tests compare. The placement functions are also tested by themselves, in Qt's
 * coordinates, which run down from the top, while AppKit's run up from the bottom.
 */
#include "AppKitFixture.h"
#include "Eventually.h"
#include "appkit/MenuPlacement.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace quilvaron::appkit::test {
namespace {

// Target of the rows and delegate of the menus in one object, so a test can compare what was
// chosen with what was opened.
class Chooser : public NSObject, public NSMenuDelegate {
public:
    void chosen(const std::shared_ptr<NSMenuItem>& item)
    {
        // A missing item, or a represented object of another type, ends as a null pointer here and
        // is recorded by the marker text.
        auto represented = std::dynamic_pointer_cast<NSString>(item ? item->representedObject() : nullptr);
        picks << (represented ? represented->toQString() : QStringLiteral("(not a string)"));
        // Notes whether a popup was still on screen when the action arrived.
        menuWasOpen = QApplication::activePopupWidget() != nullptr;
    }
    void menuWillOpen(const std::shared_ptr<NSMenu>& menu) override
    {
        openedTitles << menu->title();
    }

    QStringList picks;
    QStringList openedTitles;
    // Starts as true, so a test that expects false also fails when no action arrived at all.
    bool menuWasOpen = true;
};

class MenuTest : public AppKitTest {
protected:
    void SetUp() override
    {
        // The base class resets the world first; the screen is set afterwards so that it belongs
        // to the fresh state.
        AppKitTest::SetUp();
        useOneScreen(1280, 800);
    }

    // The id travels as the represented object, and chosen() adds it to picks; tests recognise a
    // row by it, not by its title.
    std::shared_ptr<NSMenuItem> row(const QString& title, const QString& id)
    {
        auto item = std::make_shared<NSMenuItem>(title, SEL(), QString());
        item->setTarget(chooser);
        item->setAction(SEL(&Chooser::chosen));
        item->setRepresentedObject(NSString::fromQString(id));
        return item;
    }

    // quilvaron / [Look > Bars (checked), Ring] / --- / Disabled / Quit
    std::shared_ptr<NSMenu> sample()
    {
        auto menu = std::make_shared<NSMenu>(QStringLiteral("quilvaron"));
        // With automatic enabling left on, the "Disabled" row would count as enabled, because its
        // target responds to its action.
        menu->setAutoenablesItems(false);
        menu->setDelegate(chooser);
        auto look = std::make_shared<NSMenu>(QStringLiteral("Look"));
        look->setAutoenablesItems(false);
        // The submenu needs the delegate as well, or its opening would go unrecorded.
        look->setDelegate(chooser);
        auto bars = row(QStringLiteral("Bars"), QStringLiteral("viz:bars"));
        bars->setState(NSControlStateValueOn);
        look->addItem(bars);
        look->addItem(row(QStringLiteral("Ring"), QStringLiteral("viz:ring")));
        auto lookItem = std::make_shared<NSMenuItem>(QStringLiteral("Look"), SEL(), QString());
        lookItem->setSubmenu(look);
        menu->addItem(lookItem);
        menu->addItem(NSMenuItem::separatorItem());
        auto disabled = row(QStringLiteral("Disabled"), QStringLiteral("nothing"));
        disabled->setEnabled(false);
        menu->addItem(disabled);
        menu->addItem(row(QStringLiteral("Quit"), QStringLiteral("quit")));
        return menu;
    }

    std::shared_ptr<Chooser> chooser = std::make_shared<Chooser>();
};

// Finds an action by its exact text, or returns null. The callers use the result directly, so the
// title they ask for has to be in the menu.
QAction* actionTitled(QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->text() == title)
            return a;
    return nullptr;
}

TEST_F(MenuTest, AContextMenuOpensAsAQMenuAndTheChosenItemReachesItsTargetAfterItClosed)
{
    auto menu = sample();
    QStringList shown;
    bool checked = false, disabledShown = false;
    // Must be set before the menu is opened: popUpContextMenu() blocks in an event loop of its
    // own, and this timer fires inside that loop.
    QTimer::singleShot(50, [&] {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(open, nullptr);
        // The texts are copied while the menu is open and compared after it has closed.
        for (QAction* a : open->actions())
            shown << (a->isSeparator() ? QStringLiteral("---") : a->text());
        disabledShown = !actionTitled(open, QStringLiteral("Disabled"))->isEnabled();
        QMenu* look = actionTitled(open, QStringLiteral("Look"))->menu();
        ASSERT_NE(look, nullptr);
        // Opens the submenu directly, without a mouse; processing events lets it appear before its
        // rows are examined.
        look->popup(QPoint(300, 300));
        QApplication::processEvents();
        checked = actionTitled(look, QStringLiteral("Bars"))->isChecked();
        // The row is triggered while both menus are open, yet the action must reach the chooser
        // after they have closed. The submenu closes first, then its parent, which lets the
        // blocked call return.
        actionTitled(look, QStringLiteral("Ring"))->trigger();
        look->close();
        open->close();
    });
    auto event = NSEvent::mouseEventWithType(NSEventTypeLeftMouseDown, NSMakePoint(0, 0), 0, 0, 0, nullptr, 0, 1, 1.0f);
    NSMenu::popUpContextMenu(menu, event, nullptr);
    EXPECT_EQ(shown, (QStringList{"Look", "---", "Disabled", "Quit"}));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(disabledShown);
    EXPECT_EQ(chooser->picks, QStringList{"viz:ring"});
    EXPECT_FALSE(chooser->menuWasOpen);
    EXPECT_EQ(chooser->openedTitles, (QStringList{"quilvaron", "Look"}));
}

TEST_F(MenuTest, AMenuOpensAtTheEventsPlaceInItsWindow)
{
    // The event lies at the window's origin, so the expected screen position is the origin itself,
    // (860, 776). The window's top edge is at 776 + 24 = 800, the top of the screen.
    auto window = std::make_shared<NSWindow>(NSMakeRect(860, 776, 40, 24), NSWindowStyleMaskBorderless,
                                             NSBackingStoreBuffered, false);
    auto event = NSEvent::mouseEventWithType(NSEventTypeLeftMouseDown, NSMakePoint(0, 0), 0, 0,
                                             window->windowNumber(), nullptr, 0, 1, 1.0f);
    // Choosing nothing is enough here, since the position is recorded either way.
    EventModel::setMenuTracker([](const auto&) { return nullptr; });
    NSMenu::popUpContextMenu(sample(), event, window->contentView());
    ASSERT_EQ(EventModel::menuPopUps().size(), 1);
    EXPECT_EQ(EventModel::menuPopUps().front().location, NSMakePoint(860, 776));
    EXPECT_TRUE(EventModel::menuPopUps().front().contextMenu);
}

TEST_F(MenuTest, APositionedMenuOpensAtAPointOfTheView)
{
    auto window = std::make_shared<NSWindow>(NSMakeRect(542, 743, 196, 57), NSWindowStyleMaskBorderless,
                                             NSBackingStoreBuffered, false);
    auto view = std::make_shared<NSView>(NSMakeRect(0, 0, 196, 57));
    window->setContentView(view);
    auto menu = sample();
    // Index 3 is "Quit", as the separator counts as an item.
    EventModel::setMenuTracker([](const std::shared_ptr<NSMenu>& m) { return m->itemAtIndex(3); });
    EXPECT_TRUE(menu->popUpMenuPositioningItem(nullptr, NSMakePoint(98, 0), view));
    // The point is relative to the view, which fills the window: 542 + 98 = 640 across, and 743 +
    // 0 = 743 up.
    EXPECT_EQ(EventModel::menuPopUps().back().location, NSMakePoint(640, 743));
    EXPECT_FALSE(EventModel::menuPopUps().back().contextMenu);
    EXPECT_EQ(chooser->picks, QStringList{"quit"});
    EventModel::setMenuTracker([](const auto&) { return nullptr; });
    // The result tells whether an item was chosen, so the same call with an empty choice gives
    // false.
    EXPECT_FALSE(menu->popUpMenuPositioningItem(nullptr, NSMakePoint(98, 0), view));
}

TEST_F(MenuTest, ATrackerCanChooseInASubmenuButNotADisabledRow)
{
    auto menu = sample();
    EventModel::setMenuTracker([](const std::shared_ptr<NSMenu>& m) { return m->itemAtIndex(0)->submenu()->itemAtIndex(0); });
    NSMenu::popUpContextMenu(menu, nullptr, nullptr);
    EXPECT_EQ(chooser->picks, QStringList{"viz:bars"});
    // The submenu is reported as opened because the choice lies inside it, although the tracker
    // just reached into it.
    EXPECT_EQ(chooser->openedTitles, (QStringList{"quilvaron", "Look"}));
    EventModel::setMenuTracker([](const std::shared_ptr<NSMenu>& m) { return m->itemAtIndex(2); });
    NSMenu::popUpContextMenu(menu, nullptr, nullptr);
    // Index 2 is the disabled row: choosing it sends no action, so the earlier pick remains alone.
    EXPECT_EQ(chooser->picks.size(), 1);
}

TEST_F(MenuTest, WithAutomaticEnablingAnItemCountsAsEnabledWhenItsTargetResponds)
{
    auto menu = std::make_shared<NSMenu>(QStringLiteral("auto"));
    auto answered = row(QStringLiteral("A"), QStringLiteral("a"));
    // The flag is cleared on the row whose target responds and left alone on the row whose target
    // doesn't, so each result below contradicts the item's own flag while automatic enabling is
    // on.
    answered->setEnabled(false);
    auto unanswered = row(QStringLiteral("B"), QStringLiteral("b"));
    unanswered->setTarget(std::make_shared<NSObject>());
    menu->addItem(answered);
    menu->addItem(unanswered);
    EXPECT_TRUE(menu->autoenablesItems());
    EXPECT_TRUE(menu->isItemEnabled(*answered));
    EXPECT_FALSE(menu->isItemEnabled(*unanswered));
    menu->setAutoenablesItems(false);
    // With automatic enabling off, the item's own flag decides again.
    EXPECT_FALSE(menu->isItemEnabled(*answered));
}

TEST_F(MenuTest, AnItemWhoseRepresentedObjectIsNoStringStillSendsItsAction)
{
    auto menu = std::make_shared<NSMenu>(QStringLiteral("m"));
    auto item = row(QStringLiteral("Odd"), QString());
    // Replaces the string that row() stored with an object the cast in chosen() can't convert.
    item->setRepresentedObject(std::make_shared<NSObject>());
    menu->addItem(item);
    EventModel::setMenuTracker([item](const auto&) { return item; });
    NSMenu::popUpContextMenu(menu, nullptr, nullptr);
    EXPECT_EQ(chooser->picks, QStringList{"(not a string)"});
}

TEST_F(MenuTest, TheRunLoopTracksWhileAMenuIsOpen)
{
    QString mode;
    EventModel::setMenuTracker([&](const auto&) {
        // The tracker runs while the menu counts as open, so this is the moment to read the mode;
        // after the call the default mode must be back.
        mode = NSRunLoop::mainRunLoop()->currentMode();
        return nullptr;
    });
    NSMenu::popUpContextMenu(sample(), nullptr, nullptr);
    EXPECT_EQ(mode, NSEventTrackingRunLoopMode);
    EXPECT_EQ(NSRunLoop::mainRunLoop()->currentMode(), NSDefaultRunLoopMode);
}

TEST_F(MenuTest, AttributedTitlesAndImagesAreShown)
{
    auto menu = std::make_shared<NSMenu>(QStringLiteral("m"));
    menu->setAutoenablesItems(false);
    auto item = row(QStringLiteral("Speakers"), QStringLiteral("source:x"));
    auto title = std::make_shared<NSMutableAttributedString>(QStringLiteral("Speakers"));
    title->appendAttributedString(std::make_shared<NSAttributedString>(
        QStringLiteral("   output"),
        NSAttributes{{NSForegroundColorAttributeName, NSColor::secondaryLabelColor()},
                     {NSFontAttributeName, NSFont::menuFontOfSize(NSFont::smallSystemFontSize())}}));
    item->setAttributedTitle(title);
    // The size is set on a copy. The image has 32 pixels a side and is to be shown at 16 points.
    auto icon = std::make_shared<NSImage>(solid(32, 32, Qt::red))->copy();
    icon->setSize(NSMakeSize(16, 16));
    item->setImage(icon);
    menu->addItem(item);
    QString text;
    bool hasIcon = false;
    QTimer::singleShot(50, [&] {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(open, nullptr);
        text = open->actions().front()->text();
        hasIcon = !open->actions().front()->icon().isNull();
        open->close();
    });
    NSMenu::popUpContextMenu(menu, nullptr, nullptr);
    // The QMenu shows the text of both runs joined.
    EXPECT_EQ(text, "Speakers   output");
    EXPECT_TRUE(hasIcon);
    EXPECT_EQ(icon->size(), NSMakeSize(16, 16));
    // "Speakers" takes indices 0 to 7, so index 9 lies in the appended run, the one that carries
    // the font.
    auto font = std::dynamic_pointer_cast<NSFont>(title->attributesAtIndex(9, nullptr).at(NSFontAttributeName));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSize(), 11.0);
}

TEST_F(MenuTest, ItemsAreFoundByIndex)
{
    auto menu = sample();
    EXPECT_EQ(menu->numberOfItems(), 4);
    EXPECT_EQ(menu->itemAtIndex(0)->submenu()->title(), "Look");
    EXPECT_TRUE(menu->itemAtIndex(1)->isSeparatorItem());
    // An index past the end or below zero gives a null item, not an error.
    EXPECT_FALSE(menu->itemAtIndex(9));
    EXPECT_FALSE(menu->itemAtIndex(-1));
}

TEST(MenuPlacement, AFrameIsMovedByAsLittleAsPossibleToLieInsideTheArea)
{
    // The 1280 x 800 screen without a menu bar of 24 at its top, so the lower edge is at 24 + 776
    // = 800. For the frame at (1200, 12), x becomes 1280 - 200 = 1080 and y becomes 24; for the
    // one at (-40, 700), y becomes 800 - 300 = 500.
    const QRect area(0, 24, 1280, 776);
    const struct {
        QRect frame;
        QPoint placed;
    } cases[] = {
        {{100, 300, 200, 150}, {100, 300}},   // inside: stays
        {{880, 12, 200, 300}, {880, 24}},     // over the menu bar: drops below it
        {{1200, 12, 200, 300}, {1080, 24}},   // past the right edge as well
        {{-40, 700, 200, 300}, {0, 500}},     // past the left and bottom edges
        {{300, 100, 200, 900}, {300, 24}},    // taller than the area: keeps its top
        {{300, 100, 1400, 100}, {0, 100}},    // wider than the area: keeps its left
    };
    for (const auto& c : cases) {
        const QRect placed = keptInside(c.frame, area);
        EXPECT_EQ(placed.topLeft(), c.placed) << c.frame.x() << "," << c.frame.y();
        // A frame is moved but not shrunk, even when it is larger than the area.
        EXPECT_EQ(placed.size(), c.frame.size());
    }
}

TEST_F(MenuTest, TheVisibleAreaLeavesOutTheMenuBarOfTheFirstScreenOnly)
{
    ScreenSpec second;
    second.frame = NSMakeRect(1280, 0, 800, 600);
    ScreenModel::addScreen(second);
    // The point lies in the menu bar itself, yet the answer is the area beneath it.
    EXPECT_EQ(visibleAreaAt(QPoint(500, 5)), QRect(0, 24, 1280, 776));
    EXPECT_EQ(visibleAreaAt(QPoint(5000, 5)), QRect(0, 24, 1280, 776)) << "no screen holds it: the main one";
    // The second screen keeps its full 600 points of height, as it has no menu bar to leave out.
    EXPECT_EQ(visibleAreaAt(QPoint(1300, 300)).size(), QSize(800, 600));
}

// A menu opened from the menu bar strip drops below it, and its submenu opens
// beside its row.
TEST_F(MenuTest, AMenuOpenedInTheMenuBarOpensBelowItAndASubmenuBesideItsRow)
{
    // The window covers the menu bar's height, 776 to 800. The event at (20, 12) inside it is at x
    // = 880 and 788 up from the bottom, which Qt counts as 12 from the top. A menu placed there
    // unchanged would cover the bar.
    auto strip = std::make_shared<NSWindow>(NSMakeRect(860, 776, 40, 24), NSWindowStyleMaskBorderless,
                                            NSBackingStoreBuffered, false);
    auto event = NSEvent::mouseEventWithType(NSEventTypeLeftMouseDown, NSMakePoint(20, 12), 0, 0,
                                             strip->windowNumber(), nullptr, 0, 1, 1.0f);
    QRect menuFrame, rowFrame, submenuFrame;
    QTimer::singleShot(0, [&] {
        // The timer may fire before the menu is on screen, so the popup is awaited rather than
        // assumed.
        ASSERT_EVENTUALLY(qobject_cast<QMenu*>(QApplication::activePopupWidget()), 5000);
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        menuFrame = open->geometry();
        QAction* look = actionTitled(open, QStringLiteral("Look"));
        // actionGeometry() is relative to the menu; moving it by the menu's corner makes it
        // comparable with the submenu's screen position.
        rowFrame = open->actionGeometry(look).translated(menuFrame.topLeft());
        // A click on the row opens the submenu the way a user would, so the menu's own placement
        // is tested.
        QTest::mouseClick(open->windowHandle(), Qt::LeftButton, {}, open->actionGeometry(look).center());
        const bool opened = QTest::qWaitFor([&] { return look->menu()->isVisible(); }, 5000);
        if (opened)
            submenuFrame = look->menu()->geometry();
        // Closes whatever is still open, submenu first, even if the submenu failed to appear;
        // popUpContextMenu() would not return otherwise.
        while (QWidget* popUp = QApplication::activePopupWidget())
            popUp->close();
    });
    NSMenu::popUpContextMenu(sample(), event, strip->contentView());

    EXPECT_GE(menuFrame.top(), 24) << "not over the menu bar";
    EXPECT_EQ(menuFrame.left(), 880);
    // The rectangle stays null if the submenu did not open, and the comparisons below would then
    // mean nothing.
    ASSERT_FALSE(submenuFrame.isNull()) << "the submenu opened";
    // The 8 pixels on either side allow for a small overlap or gap between the two frames.
    EXPECT_GE(submenuFrame.left(), menuFrame.right() - 8) << "to the right of the menu";
    EXPECT_LE(submenuFrame.left(), menuFrame.right() + 8);
    EXPECT_NEAR(submenuFrame.top(), rowFrame.top(), 8) << "level with its row";
}

TEST_F(MenuTest, AMenuOpenedNearTheBottomRightCornerStaysOnTheScreen)
{
    QRect menuFrame;
    QTimer::singleShot(0, [&] {
        ASSERT_EVENTUALLY(QApplication::activePopupWidget() != nullptr, 5000);
        menuFrame = QApplication::activePopupWidget()->geometry();
        QApplication::activePopupWidget()->close();
    });
    // With no view the point is taken on the screen: 5 points from the right edge and 5 above the
    // bottom, too close for the menu to fit without being moved. Closing it without a choice gives
    // false.
    EXPECT_FALSE(sample()->popUpMenuPositioningItem(nullptr, NSMakePoint(1275, 5), nullptr));
    EXPECT_TRUE(QRect(0, 24, 1280, 776).contains(menuFrame)) << menuFrame.x() << "," << menuFrame.y();
}

} // namespace
} // namespace quilvaron::appkit::test
