/*
 * Drives the status item presenter with simulated clicks, menu choices, clock starts and display
 * changes, and checks which signals come out and in what order. A menu test typically sets a menu,
 * connects a SignalLog, installs a menu tracker and then clicks; the tracker can write into the
 * same log, so menu openings and signals form one sequence. Tests on StatusItemEventsTest begin
 * with the item installed, while those directly on StatusItemTest begin before install, to cover
 * calls that come too early.
 */
#include "MenuItems.h"
#include "StatusItemFixture.h"

#include <QSignalSpy>

namespace quilvaron::test {
namespace {

using namespace quilvaron::appkit;

// Every signal of the presenter, in order, as its name.
class SignalLog {
public:
    // Signals emitted before construction are not recorded, so tests create the log just before
    // the steps they check. The slots capture this, and context, a member, is their receiver, so
    // the connections end with the log while the presenter lives on.
    explicit SignalLog(BarPresenter* p)
    {
        QObject::connect(p, &BarPresenter::frameDue, &context, [this] { names << "frameDue"; });
        QObject::connect(p, &BarPresenter::clicked, &context, [this] { names << "clicked"; });
        QObject::connect(p, &BarPresenter::geometryChanged, &context, [this] { names << "geometryChanged"; });
        QObject::connect(p, &BarPresenter::screenConfigurationChanged, &context,
                         [this] { names << "screenConfigurationChanged"; });
        QObject::connect(p, &BarPresenter::menuAboutToShow, &context, [this] { names << "menuAboutToShow"; });
        QObject::connect(p, &BarPresenter::menuActionTriggered, &context,
                         [this](const QString& id) { names << "menuActionTriggered " + id; });
    }

    QObject context;
    QStringList names;
};

// Starts its tests with the item already in the status bar; a failed install in SetUp is a fatal
// failure, for which gtest skips the test body.
class StatusItemEventsTest : public StatusItemTest {
protected:
    void SetUp() override
    {
        StatusItemTest::SetUp();
        ASSERT_TRUE(presenter->install());
    }

    // Look > [Bars, Ring] / --- / Quit
    static QList<MenuItem> sampleMenu()
    {
        // Tests pick rows by index: 0 is Look, 1 the separator and 2 Quit; inside Look's submenu 0
        // is Bars and 1 is Ring.
        return {submenu("Look", {action("Bars", "viz:bars"), action("Ring", "viz:ring")}), separator(),
                action("Quit", "quit")};
    }

    // Menus are answered by choose (null: dismissed) and noted in log.
    void answerMenusWith(std::function<std::shared_ptr<NSMenuItem>(const std::shared_ptr<NSMenu>&)> choose,
                         SignalLog& log)
    {
        // The tracker keeps its own copy of choose but only a reference to log, so no menu may
        // open through it after the log is gone. It notes the first row's title, which tells one
        // built menu from another and requires a menu with at least one row.
        EventModel::setMenuTracker([choose, &log](const std::shared_ptr<NSMenu>& menu) {
            log.names << "menu " + menu->itemAtIndex(0)->title();
            return choose ? choose(menu) : nullptr;
        });
    }
};

TEST_F(StatusItemEventsTest, ARunningClockDeliversFrameDueUntilItIsStopped)
{
    QSignalSpy frames(presenter, &BarPresenter::frameDue);
    EXPECT_FALSE(presenter->isClockRunning());
    presenter->setPreferredFps(120);
    presenter->startClock();
    EXPECT_TRUE(presenter->isClockRunning());
    // wait() spins the event loop and returns as soon as a frame arrives; the 1000 ms are only the
    // upper limit.
    EXPECT_TRUE(frames.wait(1000));
    presenter->stopClock();
    EXPECT_FALSE(presenter->isClockRunning());
    // Stopping has to take the display link off the main run loop, not merely clear the running
    // flag.
    EXPECT_EQ(NSRunLoop::mainRunLoop()->sourceCount(), 0u);
}

TEST_F(StatusItemEventsTest, StartingTwiceKeepsOneDisplayLinkAndARateChangeKeepsTheClockRunning)
{
    presenter->startClock();
    presenter->startClock();
    // A second start must not add another source, or frames would be delivered twice and one stop
    // could leave a link behind.
    EXPECT_EQ(NSRunLoop::mainRunLoop()->sourceCount(), 1u);
    presenter->setPreferredFps(30);
    EXPECT_TRUE(presenter->isClockRunning());
    EXPECT_EQ(NSRunLoop::mainRunLoop()->sourceCount(), 1u);
}

TEST_F(StatusItemEventsTest, WithoutADisplayLinkTheClockStaysStoppedWithAWarning)
{
    quartz::QuartzModel::setDisplayLinksAvailable(false);
    presenter->startClock();
    EXPECT_FALSE(presenter->isClockRunning());
    EXPECT_EQ(warnings(), QStringList{"quilvaron: no display link available; the strip will not animate"});
}

// Outside the installed state startClock is refused silently, unlike the case of a missing display
// link, which logs a warning. Removing the item also stops a clock that is running.
TEST_F(StatusItemTest, TheClockDoesNotStartBeforeInstallOrAfterRemove)
{
    presenter->startClock();
    EXPECT_FALSE(presenter->isClockRunning());
    ASSERT_TRUE(presenter->install());
    presenter->startClock();
    EXPECT_TRUE(presenter->isClockRunning());
    presenter->remove();
    EXPECT_FALSE(presenter->isClockRunning());
    presenter->startClock();
    EXPECT_FALSE(presenter->isClockRunning());
    EXPECT_EQ(NSRunLoop::mainRunLoop()->sourceCount(), 0u);
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(StatusItemEventsTest, AClickAnnouncesTheMenuTwiceOpensItAndReportsTheClickOnceItHasClosed)
{
    presenter->setMenu(sampleMenu());
    SignalLog log(presenter);
    answerMenusWith(nullptr, log);
    EventModel::click(view());
    // The first announcement comes before the menu opens and the second with its opening. The
    // tracker runs inside the click, so "clicked" is logged only after the menu has been
    // dismissed.
    EXPECT_EQ(log.names, (QStringList{"menuAboutToShow", "menuAboutToShow", "menu Look", "clicked"}));
    ASSERT_EQ(EventModel::menuPopUps().size(), 1);
    const MenuPopUp popUp = EventModel::menuPopUps().front();
    EXPECT_TRUE(popUp.contextMenu);
    EXPECT_EQ(popUp.view.lock(), item()->button());
    EXPECT_EQ(popUp.menu->title(), "quilvaron");
    // The menu is popped up explicitly and not left attached to the item, because AppKit opens an
    // attached menu by itself instead of sending the button's action.
    EXPECT_FALSE(item()->menu());
}

TEST_F(StatusItemEventsTest, TheMenuThatOpensIsTheOneBuiltAtTheFirstAnnouncement)
{
    int rebuilds = 0;
    QObject::connect(presenter, &BarPresenter::menuAboutToShow, presenter, [&] {
        ++rebuilds;
        presenter->setMenu({action(QStringLiteral("Build %1").arg(rebuilds), "x")});
    });
    SignalLog log(presenter);
    answerMenusWith(nullptr, log);
    EventModel::click(view());
    EXPECT_EQ(rebuilds, 2);
    // The first announcement sets "Build 1" and the second "Build 2", yet the tracker sees "Build
    // 1": a setMenu made while the menu is opening does not replace the one being shown.
    EXPECT_TRUE(log.names.contains("menu Build 1"));
}

TEST_F(StatusItemEventsTest, ARightClickOpensTheMenuToo)
{
    presenter->setMenu(sampleMenu());
    SignalLog log(presenter);
    answerMenusWith(nullptr, log);
    EventModel::click(view(), NSEventTypeRightMouseDown);
    EXPECT_EQ(EventModel::menuPopUps().size(), 1);
    EXPECT_EQ(log.names.back(), "clicked");
}

TEST_F(StatusItemEventsTest, AChosenRowComesBackAsMenuActionTriggeredWithItsId)
{
    presenter->setMenu(sampleMenu());
    SignalLog log(presenter);
    answerMenusWith([](const std::shared_ptr<NSMenu>& menu) { return menu->itemAtIndex(2); }, log);
    EventModel::click(view());
    EXPECT_EQ(log.names, (QStringList{"menuAboutToShow", "menuAboutToShow", "menu Look", "menuActionTriggered quit",
                                      "clicked"}));

    // Clearing matters for the count below, which must cover the second click alone: two
    // announcements for the main menu and one for the submenu.
    log.names.clear();
    answerMenusWith([](const std::shared_ptr<NSMenu>& menu) { return menu->itemAtIndex(0)->submenu()->itemAtIndex(1); },
                    log);
    EventModel::click(view());
    EXPECT_TRUE(log.names.contains("menuActionTriggered viz:ring"));
    // The submenu's opening announces the menu as well.
    EXPECT_EQ(log.names.count("menuAboutToShow"), 3);
}

TEST_F(StatusItemEventsTest, ARowWhoseRepresentedObjectIsNoStringIsNotReported)
{
    presenter->setMenu(sampleMenu());
    SignalLog log(presenter);
    answerMenusWith(
        [](const std::shared_ptr<NSMenu>& menu) {
            auto quit = menu->itemAtIndex(2);
            // Swaps the row's id string for a plain object, so the choice carries no usable id.
            // The choice is dropped, but the click is still reported.
            quit->setRepresentedObject(std::make_shared<NSObject>());
            return quit;
        },
        log);
    EventModel::click(view());
    EXPECT_EQ(log.names.filter("menuActionTriggered").size(), 0);
    EXPECT_EQ(log.names.back(), "clicked");
}

TEST_F(StatusItemTest, AMenuSetBeforeInstallIsIgnoredUntilTheNextSetMenu)
{
    presenter->setMenu({action("Quit", "quit")});
    ASSERT_TRUE(presenter->install());
    SignalLog log(presenter);
    EventModel::setMenuTracker([](const auto&) { return nullptr; });
    EventModel::click(view());
    EXPECT_TRUE(EventModel::menuPopUps().isEmpty());
    // The single announcement shows that the click was handled; with no menu to open, the second
    // announcement does not come and "clicked" follows directly.
    EXPECT_EQ(log.names, (QStringList{"menuAboutToShow", "clicked"}));

    presenter->setMenu({action("Quit", "quit")});
    EventModel::click(view());
    // The pop-ups are counted from the start of the test, so the one found here belongs to the
    // second click.
    EXPECT_EQ(EventModel::menuPopUps().size(), 1);
}

TEST_F(StatusItemEventsTest, ShowMenuWithoutACurrentEventOpensTheMenuAtTheItem)
{
    presenter->setMenu(sampleMenu());
    EventModel::setMenuTracker([](const auto&) { return nullptr; });
    // Guards the premise: with a current event, showMenu might take another path and the location
    // check below would prove nothing.
    ASSERT_FALSE(NSApp()->currentEvent());
    presenter->showMenu();
    ASSERT_EQ(EventModel::menuPopUps().size(), 1);
    const NSRect itemFrame = item()->button()->window()->frame();
    EXPECT_EQ(EventModel::menuPopUps().front().location, itemFrame.origin);
}

TEST_F(StatusItemEventsTest, DisplayChangesReportGeometryThenScreenConfiguration)
{
    SignalLog log(presenter);
    ScreenModel::postScreenParametersChanged();
    EXPECT_EQ(log.names, (QStringList{"geometryChanged", "screenConfigurationChanged"}));
}

TEST_F(StatusItemEventsTest, AnyWindowsOcclusionChangeReportsGeometry)
{
    auto other = std::make_shared<NSWindow>(NSMakeRect(100, 100, 200, 100), NSWindowStyleMaskBorderless,
                                            NSBackingStoreBuffered, false);
    // The window is shown before the log connects, so only the occlusion change can add entries.
    // It is not the item's own window, which shows that the presenter listens to other windows
    // too.
    other->orderFrontRegardless();
    SignalLog log(presenter);
    WindowModel::setOccluded(other, true);
    EXPECT_EQ(log.names, QStringList{"geometryChanged"});
}

TEST_F(StatusItemEventsTest, CallbacksThatArriveAfterRemoveDoNothing)
{
    presenter->setMenu(sampleMenu());
    // These must be fetched before remove(), since the lookups go through the item in the status
    // bar. Holding them keeps the objects alive, as a late callback from AppKit would.
    const auto keptHook = hook();
    const auto keptView = view();
    const auto button = item()->button();
    ASSERT_TRUE(keptHook && keptView);
    presenter->remove();
    // Removal clears the back pointers, so a hook or view that outlives the item has no presenter
    // left to call.
    EXPECT_EQ(keptHook->presenter(), nullptr);
    EXPECT_EQ(keptView->presenter(), nullptr);

    SignalLog log(presenter);
    EventModel::setMenuTracker([](const auto&) { return nullptr; });
    keptHook->step(nullptr);
    keptHook->statusItemClicked(button);
    auto chosen = std::make_shared<NSMenuItem>("Quit", SEL(), QString());
    // The row carries a valid string id, so the silence comes from the removal and not from the
    // check that rejects ids of another type.
    chosen->setRepresentedObject(NSString::fromQString("quit"));
    keptHook->menuItemChosen(chosen);
    keptHook->menuWillOpen(nullptr);
    keptHook->screenParametersChanged(nullptr);
    keptHook->occlusionChanged(nullptr);
    keptView->viewDidMoveToWindow();
    keptView->viewDidChangeBackingProperties();
    ScreenModel::postScreenParametersChanged();
    presenter->showMenu();
    EXPECT_TRUE(log.names.isEmpty());
    EXPECT_TRUE(EventModel::menuPopUps().isEmpty());
}

} // namespace
} // namespace quilvaron::test
