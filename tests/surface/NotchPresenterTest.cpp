/*
 * Drives MacNotchPresenter through a modelled desktop and checks the panel it puts over the camera
 * housing. Screens, pointer, menus, graphics and time are set through model classes; results are
 * read back from the panel's window, its view and strip layer, the presenter's signals and the
 * log. The usual path starts with install(), which reads the geometry and creates the window;
 * hovering, the tab, the clock, frames and menus build on it, and remove() or destruction undoes
 * it. Two pointer calls differ: moveMouseTo lets the tracking area react, while setMouseLocation
 * moves the pointer silently.
 */
#include "NotchFixture.h"
#include "Eventually.h"

#include "KTNotchHook.h"
#include "KTNotchView.h"
#include "MenuItems.h"
#include "foundation/FoundationModel.h"

#include <QSignalSpy>
#include <QWidget>

namespace quilvaron::test {
namespace {

using namespace appkit;

// A Qt message handler is a plain function pointer and cannot reach the fixture, so the captured
// lines live in one list shared by all tests of the process and are cleared in SetUp().
QStringList& infoLines()
{
    static QStringList lines;
    return lines;
}

// Information and warnings alike: the panel logs one line at install and stays
// silent otherwise.
void collectInfo(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtInfoMsg || type == QtWarningMsg)
        infoLines() << message;
}

class NotchPresenterTest : public NotchTest {
protected:
    void SetUp() override
    {
        NotchTest::SetUp();
        infoLines().clear();
        // The returned handler has to be kept: TearDown() puts it back, so that messages logged
        // after the test do not land in this list.
        previousHandler = qInstallMessageHandler(&collectInfo);
    }
    void TearDown() override
    {
        // The presenter goes first, while the message handler is still in place and the modelled
        // desktop still stands; its destructor takes down the window, the run loop sources and the
        // observers.
        presenter.reset();
        qInstallMessageHandler(previousHandler);
        NotchTest::TearDown();
    }

    // The panel's window: the one window at the status level.
    static std::shared_ptr<NSWindow> panelWindow()
    {
        // The window level alone is not enough: the content view must be a KTNotchView too. A
        // second match marks the test as failed, but the search goes on and returns the last one.
        std::shared_ptr<NSWindow> found;
        for (const auto& window : NSWindow::windows())
            if (window->level() == NSStatusWindowLevel && std::dynamic_pointer_cast<KTNotchView>(window->contentView())) {
                EXPECT_FALSE(found) << "more than one panel window";
                found = window;
            }
        return found;
    }
    static std::shared_ptr<KTNotchView> panelView()
    {
        const auto window = panelWindow();
        return window ? std::dynamic_pointer_cast<KTNotchView>(window->contentView()) : nullptr;
    }

    void installOnNotchedScreen(CGFloat backingScale = 2.0)
    {
        useNotchedScreen(backingScale);
        // An ASSERT in a helper ends the helper, not the test that called it, so the caller
        // carries on after a failure here.
        ASSERT_TRUE(presenter->install());
        ASSERT_TRUE(panelWindow());
    }

    static const NSRect collapsedWithTab;
    static const NSRect collapsedWithoutTab;
    static const NSRect expandedFrame;
    static const NSPoint onTheNotch;
    static const NSPoint farAway;

    // Created with the fixture, before SetUp() has prepared the screens, so it has no geometry
    // until a test calls install().
    std::unique_ptr<MacNotchPresenter> presenter = std::make_unique<MacNotchPresenter>();
    QtMessageHandler previousHandler = nullptr;
};

// Worked from the screen's centre at 756 and its top at 1117: 756 - 98 = 658 and 1117 - 57 = 1060
// with the tab, 1117 - 37 = 1080 without it, 1117 - 111 = 1006 expanded.
const NSRect NotchPresenterTest::collapsedWithTab = NSMakeRect(658, 1060, 196, 57);
const NSRect NotchPresenterTest::collapsedWithoutTab = NSMakeRect(658, 1080, 196, 37);
const NSRect NotchPresenterTest::expandedFrame = NSMakeRect(562, 1006, 388, 111);
// Inside all three frames above, so the pointer counts as on the panel in each form.
const NSPoint NotchPresenterTest::onTheNotch = NSMakePoint(756, 1100);
const NSPoint NotchPresenterTest::farAway = NSMakePoint(300, 300);

TEST_F(NotchPresenterTest, ANotchIsAvailableOnlyWithAHousingOrTheFakeSwitch)
{
    usePlainScreen();
    EXPECT_FALSE(MacNotchPresenter::isAvailable());
    MacNotchPresenter::setFakeNotch(true);
    EXPECT_TRUE(MacNotchPresenter::isAvailable());
    MacNotchPresenter::setFakeNotch(false);
    ScreenModel::setCameraHousing(0, 196, 37);
    EXPECT_TRUE(MacNotchPresenter::isAvailable());
    ScreenModel::removeCameraHousing(0);
    EXPECT_FALSE(MacNotchPresenter::isAvailable());
}

TEST_F(NotchPresenterTest, InstallWithoutANotchFailsAndCreatesNothing)
{
    usePlainScreen();
    EXPECT_FALSE(presenter->install());
    EXPECT_FALSE(panelWindow());
    EXPECT_FALSE(presenter->isVisibleOnScreen());
    // A failed install must leave nothing behind, not even a screen observer, or a later screen
    // change would reach a presenter without a panel.
    EXPECT_EQ(NSNotificationCenter::defaultCenter()->observerCount(), 0);
    EXPECT_TRUE(infoLines().isEmpty());
}

TEST_F(NotchPresenterTest, InstallPutsABorderlessStatusLevelPanelOverTheHousingWithItsTab)
{
    installOnNotchedScreen();
    const auto window = panelWindow();
    EXPECT_EQ(window->frame(), collapsedWithTab);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->styleMask(), NSWindowStyleMaskBorderless);
    EXPECT_FALSE(window->isOpaque());
    EXPECT_EQ(window->backgroundColor(), NSColor::clearColor());
    EXPECT_FALSE(window->hasShadow());
    EXPECT_FALSE(window->ignoresMouseEvents());
    EXPECT_EQ(window->level(), NSStatusWindowLevel);
    EXPECT_EQ(window->collectionBehavior(), 0x151u);
    EXPECT_EQ(panelView()->frame(), NSMakeRect(0, 0, 196, 57));
    EXPECT_EQ(panelView()->autoresizingMask(), 18u);
    EXPECT_TRUE(presenter->isVisibleOnScreen());
    EXPECT_EQ(infoLines(), QStringList{"quilvaron: notch panel installed (196 x 37 pt notch)"});

    // A second install reports success but logs nothing and makes no second window.
    EXPECT_TRUE(presenter->install());
    EXPECT_EQ(infoLines().size(), 1);
    EXPECT_EQ(NSWindow::windows().size(), 1u);
}

TEST_F(NotchPresenterTest, TheFakeNotchGivesAPanelOnAPlainScreen)
{
    usePlainScreen();
    MacNotchPresenter::setFakeNotch(true);
    ASSERT_TRUE(presenter->install());
    EXPECT_EQ(panelWindow()->frame(), NSMakeRect(547.5, 748, 185, 52));
    EXPECT_DOUBLE_EQ(presenter->availableWidthPt(), 157);
    EXPECT_EQ(infoLines(), QStringList{"quilvaron: notch panel installed (185 x 32 pt notch)"});
}

TEST_F(NotchPresenterTest, TheViewIsBlackWithRoundedBottomCornersAndACentredStrip)
{
    installOnNotchedScreen();
    const auto view = panelView();
    const auto root = view->layer();
    ASSERT_TRUE(root);
    EXPECT_TRUE(quartz::CGColorEqualToColor(root->backgroundColor(), NSColor::blackColor()->CGColor()));
    EXPECT_TRUE(root->masksToBounds());
    EXPECT_DOUBLE_EQ(root->cornerRadius(), 14.0);
    EXPECT_EQ(root->maskedCorners(), 3u);
    ASSERT_EQ(root->sublayers().size(), 1u);
    EXPECT_EQ(root->sublayers().front(), view->stripLayer());
    EXPECT_EQ(view->stripLayer()->contentsGravity(), quartz::kCAGravityCenter);
    EXPECT_TRUE(view->stripLayer()->masksToBounds());
    // Not flipped means that y grows upwards from the bottom edge, which the strip frames rely on:
    // y = 0 is the bottom of the tab.
    EXPECT_FALSE(view->isFlipped());
    ASSERT_EQ(view->trackingAreas().size(), 1u);
    EXPECT_EQ(view->trackingAreas().front()->options(), 641u);
    EXPECT_EQ(view->trackingAreas().front()->owner(), view);
}

TEST_F(NotchPresenterTest, HeightAndAvailableWidthFollowTheExpandedState)
{
    installOnNotchedScreen();
    // The height is that of the strip's space, not of the panel: 20 points when collapsed, 54 when
    // expanded. The width is the panel's less 28 for the corners, 196 - 28 = 168 and 388 - 28 =
    // 360.
    EXPECT_DOUBLE_EQ(presenter->heightPt(), 20);
    EXPECT_DOUBLE_EQ(presenter->availableWidthPt(), 168);
    presenter->setExpanded(true);
    EXPECT_TRUE(presenter->isExpanded());
    EXPECT_DOUBLE_EQ(presenter->heightPt(), 54);
    EXPECT_DOUBLE_EQ(presenter->availableWidthPt(), 360);
    presenter->setExpanded(false);
    EXPECT_DOUBLE_EQ(presenter->heightPt(), 20);
}

TEST_F(NotchPresenterTest, ANarrowNotchLeavesTheMinimumWidthCollapsed)
{
    useOneScreen(1512, 982);
    // 40 - 28 = 12 is raised to the minimum of 16; expanded, 40 + 192 - 28 = 204 is well above it.
    ScreenModel::setCameraHousing(0, 40, 32);
    ASSERT_TRUE(presenter->install());
    EXPECT_DOUBLE_EQ(presenter->availableWidthPt(), 16);
    presenter->setExpanded(true);
    EXPECT_DOUBLE_EQ(presenter->availableWidthPt(), 204);
}

TEST_F(NotchPresenterTest, ExpandingAndCollapsingAnimateTheFrameAndReportTheGeometry)
{
    installOnNotchedScreen();
    QSignalSpy geometry(presenter.get(), &BarPresenter::geometryChanged);
    WindowModel::clearFrameAnimations();
    EventModel::setMouseLocation(onTheNotch); // the hover watch keeps it open
    presenter->setExpanded(true);
    EXPECT_EQ(geometry.size(), 1); // at once, while the animation runs
    // Asking for the state it already has emits nothing and starts no animation, which the count
    // of two below confirms.
    presenter->setExpanded(true);
    EXPECT_EQ(geometry.size(), 1);
    ASSERT_EVENTUALLY_EQ(panelWindow()->frame(), expandedFrame, 10000);
    EXPECT_TRUE(presenter->isExpanded());
    presenter->setExpanded(false);
    EXPECT_EQ(geometry.size(), 2);
    ASSERT_EVENTUALLY_EQ(panelWindow()->frame(), collapsedWithTab, 10000);

    // Waiting for each frame to settle makes the second animation start from the full expanded
    // frame. Opening takes 0.22 s and closing 0.16 s, both on the same curve.
    const auto animations = WindowModel::frameAnimations();
    ASSERT_EQ(animations.size(), 2);
    EXPECT_EQ(animations[0].from, collapsedWithTab);
    EXPECT_EQ(animations[0].to, expandedFrame);
    EXPECT_DOUBLE_EQ(animations[0].duration, 0.22);
    EXPECT_EQ(animations[0].controlPoints, (std::array<float, 4>{0.2f, 0, 0, 1}));
    EXPECT_EQ(animations[1].from, expandedFrame);
    EXPECT_EQ(animations[1].to, collapsedWithTab);
    EXPECT_DOUBLE_EQ(animations[1].duration, 0.16);
    EXPECT_EQ(animations[1].controlPoints, (std::array<float, 4>{0.2f, 0, 0, 1}));
    EXPECT_EQ(panelWindow()->frame(), collapsedWithTab);
}

TEST_F(NotchPresenterTest, ThePointerOnThePanelExpandsItAndLeavingCollapsesIt)
{
    installOnNotchedScreen();
    EventModel::moveMouseTo(onTheNotch);
    EXPECT_TRUE(presenter->isExpanded());
    EXPECT_EQ(NSRunLoop::mainRunLoop()->sourceCount(), 1u); // the hover watch
    ASSERT_EVENTUALLY_EQ(panelWindow()->frame(), expandedFrame, 10000);

    // Inside the large form, outside the small one: still expanded, also
    // after the hover watch (every 150 ms) has looked.
    EventModel::moveMouseTo(NSMakePoint(600, 1050));
    // Manual time lets the test step past a check of the hover watch without waiting; 0.2 s covers
    // at least one.
    foundation::FoundationModel::setManualTime(true);
    foundation::FoundationModel::advance(0.2);
    EXPECT_TRUE(presenter->isExpanded());
    foundation::FoundationModel::setManualTime(false);

    EventModel::moveMouseTo(farAway);
    EXPECT_FALSE(presenter->isExpanded());
    EXPECT_EQ(NSRunLoop::mainRunLoop()->sourceCount(), 0u);
    ASSERT_EVENTUALLY_EQ(panelWindow()->frame(), collapsedWithTab, 10000);
}

TEST_F(NotchPresenterTest, TheHoverWatchCollapsesThePanelWhenTheExitIsMissed)
{
    installOnNotchedScreen();
    EventModel::moveMouseTo(onTheNotch);
    ASSERT_TRUE(presenter->isExpanded());
    // The pointer leaves without the tracking area hearing of it.
    EventModel::setMouseLocation(farAway);
    // Still expanded right after the silent move: the watch acts at its next check, not at once.
    EXPECT_TRUE(presenter->isExpanded());
    ASSERT_EVENTUALLY(!presenter->isExpanded(), 10000);
    EXPECT_EQ(NSRunLoop::mainRunLoop()->sourceCount(), 0u);
    ASSERT_EVENTUALLY_EQ(panelWindow()->frame(), collapsedWithTab, 10000);
    ASSERT_FALSE(WindowModel::frameAnimations().isEmpty());
    EXPECT_DOUBLE_EQ(WindowModel::frameAnimations().back().duration, 0.16);
}

TEST_F(NotchPresenterTest, TheHoverWatchKeepsWatchingWhileAMenuIsTracked)
{
    installOnNotchedScreen();
    EventModel::moveMouseTo(onTheNotch);
    ASSERT_TRUE(presenter->isExpanded());
    // Holds the run loop in the mode it uses during menu tracking until the end of the test. A
    // timer registered for the default mode alone would not fire here.
    const NSRunLoop::ModeScope tracking(NSEventTrackingRunLoopMode);
    EventModel::setMouseLocation(farAway);
    ASSERT_EVENTUALLY(!presenter->isExpanded(), 10000);
}

TEST_F(NotchPresenterTest, AQuickPassExpandsAndCollapsesAndLeavesNoTimer)
{
    installOnNotchedScreen();
    WindowModel::clearFrameAnimations();
    EventModel::moveMouseTo(onTheNotch);
    // There is no wait between the two moves, so the collapse begins while the expansion is still
    // under way; both are recorded, and the panel must still come to rest in the small frame.
    EventModel::moveMouseTo(farAway);
    EXPECT_FALSE(presenter->isExpanded());
    EXPECT_EQ(NSRunLoop::mainRunLoop()->sourceCount(), 0u);
    const auto animations = WindowModel::frameAnimations();
    ASSERT_EQ(animations.size(), 2);
    EXPECT_DOUBLE_EQ(animations[0].duration, 0.22);
    EXPECT_DOUBLE_EQ(animations[1].duration, 0.16);
    ASSERT_EVENTUALLY_EQ(panelWindow()->frame(), collapsedWithTab, 10000);
}

TEST_F(NotchPresenterTest, HidingTheTabWhileCollapsedShrinksThePanelAtOnce)
{
    installOnNotchedScreen();
    QSignalSpy geometry(presenter.get(), &BarPresenter::geometryChanged);
    WindowModel::clearFrameAnimations();
    presenter->setTabVisible(false);
    EXPECT_FALSE(presenter->isTabVisible());
    // Collapsed, the frame jumps: it is already the smaller one here and no animation was
    // recorded. The height loses the 20 of the tab while the top edge stays at 1117.
    EXPECT_EQ(panelWindow()->frame(), collapsedWithoutTab);
    EXPECT_TRUE(panelView()->stripLayer()->isHidden());
    EXPECT_TRUE(WindowModel::frameAnimations().isEmpty());
    EXPECT_EQ(geometry.size(), 1);
    presenter->setTabVisible(false);
    EXPECT_EQ(geometry.size(), 1);

    presenter->setTabVisible(true);
    EXPECT_EQ(panelWindow()->frame(), collapsedWithTab);
    EXPECT_FALSE(panelView()->stripLayer()->isHidden());
}

TEST_F(NotchPresenterTest, HidingTheTabWhileExpandedWaitsForTheCollapse)
{
    installOnNotchedScreen();
    EventModel::moveMouseTo(onTheNotch);
    ASSERT_EVENTUALLY_EQ(panelWindow()->frame(), expandedFrame, 10000);
    QSignalSpy geometry(presenter.get(), &BarPresenter::geometryChanged);
    // The expanded form ignores the tab flag, so hiding it now changes neither frame nor strip and
    // emits nothing; the flag shows once the panel collapses, which then ends in the frame without
    // the tab.
    presenter->setTabVisible(false);
    EXPECT_EQ(panelWindow()->frame(), expandedFrame);
    EXPECT_FALSE(panelView()->stripLayer()->isHidden());
    EXPECT_EQ(geometry.size(), 0);

    EventModel::moveMouseTo(farAway);
    ASSERT_EVENTUALLY_EQ(panelWindow()->frame(), collapsedWithoutTab, 10000);
    EXPECT_TRUE(panelView()->stripLayer()->isHidden());
}

TEST_F(NotchPresenterTest, AScreenChangeRereadsTheGeometryAndReportsItWithoutMovingThePanel)
{
    installOnNotchedScreen();
    // One list for both signals, since their order matters: listeners hear of the new geometry
    // before the screen change.
    QStringList order;
    QObject::connect(presenter.get(), &BarPresenter::geometryChanged, [&] { order << "geometry"; });
    QObject::connect(presenter.get(), &BarPresenter::screenConfigurationChanged, [&] { order << "screens"; });

    ScreenModel::removeCameraHousing(0);
    EXPECT_EQ(order, (QStringList{"geometry", "screens"}));
    EXPECT_FALSE(presenter->isVisibleOnScreen());
    // The presenter counts itself as off screen at once, but the window stays where it is until
    // something asks for a new frame.
    EXPECT_EQ(panelWindow()->frame(), collapsedWithTab);
    EXPECT_TRUE(panelWindow()->isVisible());
    EXPECT_DOUBLE_EQ(presenter->availableWidthPt(), 16);
}

TEST_F(NotchPresenterTest, WithoutANotchTheNextFrameParksThePanelAndANotchBringsItBack)
{
    installOnNotchedScreen();
    ScreenModel::removeCameraHousing(0);
    // Changing the tab makes the presenter apply a new frame, and without a notch it takes the
    // window off screen instead.
    presenter->setTabVisible(false);
    EXPECT_FALSE(panelWindow()->isVisible());
    EXPECT_TRUE(panelView()->stripLayer()->isHidden());
    // The pointer over the old place does not expand a parked panel.
    EventModel::moveMouseTo(onTheNotch);
    presenter->reviewHover();
    EXPECT_FALSE(presenter->isExpanded());

    ScreenModel::setCameraHousing(0, 200, 32);
    EXPECT_TRUE(presenter->isVisibleOnScreen());
    // As with the loss, the return of a notch is known at once, but the window waits for the next
    // frame change. That frame is then 756 - 100 = 656 and 1117 - 52 = 1065.
    EXPECT_FALSE(panelWindow()->isVisible());
    presenter->setTabVisible(true);
    EXPECT_TRUE(panelWindow()->isVisible());
    EXPECT_EQ(panelWindow()->frame(), NSMakeRect(656, 1065, 200, 52));
    EXPECT_FALSE(panelView()->stripLayer()->isHidden());
}

TEST_F(NotchPresenterTest, PresentShowsTheImageInTheStripLayerWithoutCopyingIt)
{
    installOnNotchedScreen(2.0);
    EXPECT_DOUBLE_EQ(presenter->devicePixelRatio(), 2.0);
    const QImage image = solid(314, 40, QColor(0, 200, 255));
    presenter->present(image);
    const auto strip = panelView()->stripLayer();
    EXPECT_EQ(strip->frame(), NSMakeRect(19.5, 0, 157, 20));
    EXPECT_DOUBLE_EQ(strip->contentsScale(), 2.0);
    ASSERT_TRUE(strip->contents());
    EXPECT_EQ(quartz::CGImageGetWidth(strip->contents()), 314u);
    EXPECT_EQ(quartz::CGImageGetBitmapInfo(strip->contents()), 0x2002u);
    EXPECT_EQ(quartz::CGColorSpaceGetName(quartz::CGImageGetColorSpace(strip->contents())), quartz::kCGColorSpaceSRGB);
    // The same address, not just equal pixels: the layer reads the image's own memory, so that
    // memory must stay alive and unchanged for as long as the layer shows it.
    EXPECT_EQ(quartz::QuartzModel::bytesOf(quartz::CGImageGetDataProvider(strip->contents())), image.constBits());
    EXPECT_EQ(quartz::QuartzModel::pixelsOf(strip->contents()), image);
}

TEST_F(NotchPresenterTest, WhileExpandedTheStripSitsAboveTheBottomMargin)
{
    installOnNotchedScreen(2.0);
    EventModel::setMouseLocation(onTheNotch);
    presenter->setExpanded(true);
    ASSERT_EVENTUALLY_EQ(panelWindow()->frame(), expandedFrame, 10000);
    presenter->present(solid(698, 108, Qt::red));
    EXPECT_EQ(panelView()->stripLayer()->frame(), NSMakeRect(19.5, 10, 349, 54));
}

TEST_F(NotchPresenterTest, PresentDoesNothingBeforeInstallOrForANullImage)
{
    useNotchedScreen();
    presenter->present(solid(314, 40, Qt::red));
    // The counter covers created images, so zero shows that the frame was dropped before any
    // wrapping, not just kept out of the layer.
    EXPECT_EQ(quartz::QuartzModel::createdImages(), 0);
    ASSERT_TRUE(presenter->install());
    presenter->present(QImage());
    EXPECT_EQ(quartz::QuartzModel::createdImages(), 0);
    EXPECT_FALSE(panelView()->stripLayer()->contents());
}

TEST_F(NotchPresenterTest, AFrameThatCannotBeWrappedIsSkippedAndTheNextOneShows)
{
    installOnNotchedScreen();
    const QImage first = solid(314, 40, Qt::red);
    presenter->present(first);
    // The two steps of wrapping, image and data provider, fail in turn. Each time the layer must
    // keep the red frame rather than go empty, and the failure must not stop later frames.
    quartz::QuartzModel::setImageCreationFails(true);
    presenter->present(solid(314, 40, Qt::green));
    EXPECT_EQ(quartz::QuartzModel::pixelsOf(panelView()->stripLayer()->contents()), first);
    quartz::QuartzModel::setImageCreationFails(false);
    quartz::QuartzModel::setDataProviderCreationFails(true);
    presenter->present(solid(314, 40, Qt::green));
    EXPECT_EQ(quartz::QuartzModel::pixelsOf(panelView()->stripLayer()->contents()), first);
    quartz::QuartzModel::setDataProviderCreationFails(false);
    const QImage last = solid(314, 40, Qt::blue);
    presenter->present(last);
    EXPECT_EQ(quartz::QuartzModel::pixelsOf(panelView()->stripLayer()->contents()), last);
}

TEST_F(NotchPresenterTest, AGrabOfThePanelShowsThePresentedImageInTheTab)
{
    installOnNotchedScreen(1.0);
    presenter->present(solid(157, 20, QColor(0, 200, 255)));
    QWidget* widget = WindowModel::widgetOf(panelWindow());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->size(), QSize(196, 57));
    // The grab counts from the top left and in device pixels, hence the factor d. Of the 57 rows
    // the first 37 lie behind the housing; the strip spans 19.5 to 176.5 across.
    const QImage shown = widget->grab().toImage();
    const qreal d = shown.devicePixelRatio();
    // The tab is the bottom 20 pt of the panel; the strip is centred across.
    EXPECT_EQ(shown.pixelColor(QPoint(98, 47) * d), QColor(0, 200, 255));
    EXPECT_EQ(shown.pixelColor(QPoint(30, 40) * d), QColor(0, 200, 255));
    EXPECT_EQ(shown.pixelColor(QPoint(98, 20) * d), QColor(Qt::black)); // behind the housing
    EXPECT_EQ(shown.pixelColor(QPoint(10, 47) * d), QColor(Qt::black)); // beside the strip
    EXPECT_NE(shown.pixelColor(QPoint(0, 56) * d), QColor(Qt::black));  // a rounded bottom corner
}

TEST_F(NotchPresenterTest, TheClockTicksFrameDueUntilStopped)
{
    useNotchedScreen();
    // Without a panel the request to start is ignored, so it has to be made again after install().
    presenter->startClock();
    EXPECT_FALSE(presenter->isClockRunning());
    ASSERT_TRUE(presenter->install());
    foundation::FoundationModel::setManualTime(true);
    presenter->startClock();
    EXPECT_TRUE(presenter->isClockRunning());
    QSignalSpy ticks(presenter.get(), &BarPresenter::frameDue);
    foundation::FoundationModel::advance(0.1);
    EXPECT_GT(ticks.size(), 0);
    presenter->stopClock();
    EXPECT_FALSE(presenter->isClockRunning());
    EXPECT_EQ(NSRunLoop::mainRunLoop()->sourceCount(), 0u);
    const int counted = int(ticks.size());
    foundation::FoundationModel::advance(1.0);
    EXPECT_EQ(ticks.size(), counted);
}

TEST_F(NotchPresenterTest, WithoutADisplayLinkTheClockStaysStoppedSilently)
{
    installOnNotchedScreen();
    // Drops the line logged by install(), so an empty list means that the failed start logged
    // nothing.
    infoLines().clear();
    quartz::QuartzModel::setDisplayLinksAvailable(false);
    presenter->startClock();
    EXPECT_FALSE(presenter->isClockRunning());
    EXPECT_TRUE(infoLines().isEmpty());
}

TEST_F(NotchPresenterTest, AClickReportsClickedAndARightClickAsksForTheMenu)
{
    installOnNotchedScreen();
    QSignalSpy clicked(presenter.get(), &BarPresenter::clicked);
    QSignalSpy aboutToShow(presenter.get(), &BarPresenter::menuAboutToShow);
    EventModel::setMenuTracker([](const auto&) { return nullptr; });
    EventModel::click(panelView());
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_EQ(aboutToShow.size(), 0);
    EventModel::click(panelView(), NSEventTypeRightMouseDown);
    EXPECT_EQ(aboutToShow.size(), 1);
    EXPECT_EQ(clicked.size(), 1);
    // No menu was built: nothing pops up.
    EXPECT_TRUE(EventModel::menuPopUps().isEmpty());
}

TEST_F(NotchPresenterTest, ARightClickOpensTheMenuFromTheMiddleOfTheBottomEdgeAndReportsTheChoice)
{
    installOnNotchedScreen();
    presenter->setMenu({action("Bars", "viz:bars"), separator(), action("Quit", "quit")});
    QStringList events;
    QObject::connect(presenter.get(), &BarPresenter::menuAboutToShow, [&] { events << "about to show"; });
    QObject::connect(presenter.get(), &BarPresenter::menuActionTriggered, [&](const QString& id) { events << id; });
    EventModel::setMenuTracker([&](const std::shared_ptr<NSMenu>& menu) {
        // The tracker writes to the same list, which proves the order: the request goes out before
        // the menu opens, so listeners can still rebuild it.
        events << "open";
        return menu->itemAtIndex(2);
    });
    EventModel::click(panelView(), NSEventTypeRightMouseDown);
    EXPECT_EQ(events, (QStringList{"about to show", "open", "quit"}));

    ASSERT_EQ(EventModel::menuPopUps().size(), 1);
    const MenuPopUp popUp = EventModel::menuPopUps().front();
    // The middle of the bottom edge in screen points: 658 + 98 = 756, and 1060 is the bottom of
    // the collapsed panel.
    EXPECT_EQ(popUp.location, NSMakePoint(756, 1060));
    EXPECT_EQ(popUp.view.lock(), panelView());
    EXPECT_FALSE(popUp.contextMenu);
    EXPECT_EQ(popUp.menu->title(), "quilvaron");
    EXPECT_FALSE(popUp.menu->delegate());
    EXPECT_EQ(popUp.menu->numberOfItems(), 3);
}

TEST_F(NotchPresenterTest, TheMenuThatOpensIsTheOneRebuiltOnTheRequest)
{
    installOnNotchedScreen();
    presenter->setMenu({action("Old", "old")});
    // The slot replaces the menu while the request is being emitted. Two rows and the id "new"
    // show that showMenu() takes the menu after the signal, not before it.
    QObject::connect(presenter.get(), &BarPresenter::menuAboutToShow,
                     [&] { presenter->setMenu({action("New", "new"), action("Quit", "quit")}); });
    QSignalSpy chosen(presenter.get(), &BarPresenter::menuActionTriggered);
    EventModel::setMenuTracker([](const std::shared_ptr<NSMenu>& menu) { return menu->itemAtIndex(0); });
    presenter->showMenu();
    ASSERT_EQ(EventModel::menuPopUps().size(), 1);
    EXPECT_EQ(EventModel::menuPopUps().front().menu->numberOfItems(), 2);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.front().front().toString(), "new");
}

TEST_F(NotchPresenterTest, AMenuSetBeforeInstallIsKeptButNothingOpensWithoutThePanel)
{
    useNotchedScreen();
    QSignalSpy aboutToShow(presenter.get(), &BarPresenter::menuAboutToShow);
    EventModel::setMenuTracker([](const auto&) { return nullptr; });
    presenter->setMenu({action("Quit", "quit")});
    // Without a panel not even the request is emitted, yet the rows stay stored and the menu opens
    // after install().
    presenter->showMenu();
    EXPECT_EQ(aboutToShow.size(), 0);
    EXPECT_TRUE(EventModel::menuPopUps().isEmpty());
    ASSERT_TRUE(presenter->install());
    presenter->showMenu();
    EXPECT_EQ(aboutToShow.size(), 1);
    EXPECT_EQ(EventModel::menuPopUps().size(), 1);
}

TEST_F(NotchPresenterTest, ARowWithoutAStringIdIsNeverReported)
{
    installOnNotchedScreen();
    presenter->setMenu({action("Quit", "quit")});
    std::shared_ptr<NSMenuItem> row;
    EventModel::setMenuTracker([&](const std::shared_ptr<NSMenu>& menu) {
        row = menu->itemAtIndex(0);
        return nullptr;
    });
    presenter->showMenu();
    ASSERT_TRUE(row);
    const auto hook = std::dynamic_pointer_cast<KTNotchHook>(row->target());
    ASSERT_TRUE(hook);
    QSignalSpy chosen(presenter.get(), &BarPresenter::menuActionTriggered);
    // No object, an object that is not a string, and no row at all: none of them may emit. The
    // valid string at the end shows that the hook is still connected.
    row->setRepresentedObject(nullptr);
    hook->menuItemChosen(row);
    row->setRepresentedObject(std::make_shared<NSObject>());
    hook->menuItemChosen(row);
    hook->menuItemChosen(nullptr);
    EXPECT_EQ(chosen.size(), 0);
    row->setRepresentedObject(NSString::fromQString(QStringLiteral("quit")));
    hook->menuItemChosen(row);
    EXPECT_EQ(chosen.size(), 1);
}

TEST_F(NotchPresenterTest, RemoveTakesThePanelAwayAndSilencesEveryCallback)
{
    installOnNotchedScreen();
    presenter->startClock();
    EventModel::moveMouseTo(onTheNotch);
    ASSERT_TRUE(presenter->isExpanded());
    const auto view = panelView();
    // The window is watched weakly, because a strong pointer would keep it alive and hide whether
    // remove() lets go of it. The view is held on purpose, to send it late events.
    const std::weak_ptr<NSWindow> window = panelWindow();

    presenter->remove();
    EXPECT_FALSE(window.lock());
    EXPECT_FALSE(presenter->isClockRunning());
    EXPECT_FALSE(presenter->isVisibleOnScreen());
    EXPECT_EQ(NSRunLoop::mainRunLoop()->sourceCount(), 0u);
    EXPECT_EQ(NSNotificationCenter::defaultCenter()->observerCount(), 0);
    EXPECT_EQ(view->presenter(), nullptr);

    QSignalSpy any(presenter.get(), &BarPresenter::geometryChanged);
    QSignalSpy screens(presenter.get(), &BarPresenter::screenConfigurationChanged);
    QSignalSpy clicked(presenter.get(), &BarPresenter::clicked);
    ScreenModel::removeCameraHousing(0);
    // Events can still reach a view that outlives its panel. With its presenter pointer cleared
    // they go nowhere.
    view->mouseDown(nullptr);
    view->rightMouseDown(nullptr);
    view->mouseExited(nullptr);
    presenter->startClock();
    presenter->present(solid(314, 40, Qt::red));
    EXPECT_EQ(any.size(), 0);
    EXPECT_EQ(screens.size(), 0);
    EXPECT_EQ(clicked.size(), 0);
    EXPECT_FALSE(presenter->isClockRunning());
    EXPECT_FALSE(view->stripLayer()->contents());

    presenter->remove();
    EXPECT_FALSE(presenter->isVisibleOnScreen());
}

TEST_F(NotchPresenterTest, AReinstalledPanelStartsCollapsed)
{
    installOnNotchedScreen();
    presenter->setExpanded(true);
    presenter->remove();
    // Removing drops the expanded state, so the next panel opens in the small form whatever the
    // last one looked like.
    EXPECT_FALSE(presenter->isExpanded());
    ASSERT_TRUE(presenter->install());
    EXPECT_DOUBLE_EQ(presenter->heightPt(), 20);
    EXPECT_EQ(panelWindow()->frame(), collapsedWithTab);
}

TEST_F(NotchPresenterTest, DestroyingTheInstalledPresenterTakesThePanelAway)
{
    installOnNotchedScreen();
    presenter->startClock();
    const std::weak_ptr<NSWindow> window = panelWindow();
    presenter.reset();
    EXPECT_FALSE(window.lock());
    // Neither remove() nor stopClock() was called: the destructor alone has to end the clock, the
    // screen observer and the colour space.
    EXPECT_EQ(NSRunLoop::mainRunLoop()->sourceCount(), 0u);
    EXPECT_EQ(NSNotificationCenter::defaultCenter()->observerCount(), 0);
    EXPECT_EQ(quartz::QuartzModel::liveColorSpaces(), 0);
}

TEST_F(NotchPresenterTest, TheWidthAskedForAndTheDevicesChangeNothing)
{
    installOnNotchedScreen();
    // The panel takes its size from the notch, so a requested width and a device list are accepted
    // without moving it.
    presenter->setWidthPt(500);
    presenter->setDevices({}, QStringLiteral("uid"));
    EXPECT_EQ(panelWindow()->frame(), collapsedWithTab);
    EXPECT_FALSE(presenter->prefersCompact());
    EXPECT_FALSE(presenter->isObscured());
}

TEST_F(NotchPresenterTest, TheBackingScaleComesFromTheWindowThenTheScreenThenTwo)
{
    useNotchedScreen(1.0);
    // The screen is at 1.0 here, so 2.0 can come from nothing but the fallback. After install the
    // value is 1.0, and a later change of the screen's scale shows through without a new install.
    EXPECT_DOUBLE_EQ(presenter->devicePixelRatio(), 2.0); // no window, no geometry yet
    ASSERT_TRUE(presenter->install());
    EXPECT_DOUBLE_EQ(presenter->devicePixelRatio(), 1.0);
    ScreenModel::setBackingScale(0, 2.0);
    EXPECT_DOUBLE_EQ(presenter->devicePixelRatio(), 2.0);
}

} // namespace
} // namespace quilvaron::test
