/*
 * Drives an NSWindow backed by a QWidget and checks both sides: calls go in through the window,
 * and results are read from it, from the widget that WindowModel::widgetOf returns, and from the
 * animation records WindowModel keeps. The fixture fixes one 1280 by 800 screen and counts
 * occlusion notices in a recorder, so expected positions and counts depend on that set-up. Window
 * frames measure y from the bottom of the screen and widget geometry measures it from the top,
 * which is why the two differ in the expectations. Animated changes go through the animator or an
 * animate flag and are either read as records or polled until they end.
 */
#include "AppKitFixture.h"
#include "Eventually.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace quilvaron::appkit::test {
namespace {

class WindowTest : public AppKitTest {
protected:
    // The base set-up runs before the screen is set and the recorder subscribed. The null object
    // in the subscription means no filter by sender, so notices from whichever window a test makes
    // count towards recorder->calls.
    void SetUp() override
    {
        AppKitTest::SetUp();
        useOneScreen(1280, 800);
        NSNotificationCenter::defaultCenter()->addObserver(recorder, SEL(&Recorder::noted),
                                                           NSWindowDidChangeOcclusionStateNotification, nullptr);
    }

    // Returns a window that is not yet ordered in, so tests that need it visible must call
    // orderFrontRegardless themselves. The behaviour mask 0x151 is 0x1 + 0x10 + 0x40 + 0x100, the
    // four named flags that the first test compares it with.
    std::shared_ptr<NSWindow> panel(const NSRect& frame)
    {
        auto window = std::make_shared<NSWindow>(frame, NSWindowStyleMaskBorderless, NSBackingStoreBuffered, false);
        window->setOpaque(false);
        window->setBackgroundColor(NSColor::clearColor());
        window->setHasShadow(false);
        window->setLevel(NSStatusWindowLevel);
        window->setCollectionBehavior(0x151);
        return window;
    }

    // GoogleTest builds a new fixture object for each test, so the count of one test does not run
    // on into the next.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(WindowTest, ABorderlessPanelIsAFramelessWindowThatStaysOnTop)
{
    // With a screen 800 high, the top edge lies at 743 + 57 = 800, so Qt's y is 800 - 800 = 0
    // while the window's own frame keeps y 743.
    auto window = panel(NSMakeRect(542, 743, 196, 57));
    QWidget* widget = WindowModel::widgetOf(window);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isWindow());
    EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(widget->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->level(), NSStatusWindowLevel);
    EXPECT_EQ(window->collectionBehavior(),
              NSWindowCollectionBehaviorCanJoinAllSpaces | NSWindowCollectionBehaviorStationary
                  | NSWindowCollectionBehaviorIgnoresCycle | NSWindowCollectionBehaviorFullScreenAuxiliary);
    // Screen coordinates from the bottom: hanging from the top edge is y 0 for Qt.
    EXPECT_EQ(widget->geometry(), QRect(542, 0, 196, 57));
    EXPECT_EQ(window->frame(), NSMakeRect(542, 743, 196, 57));
}

TEST_F(WindowTest, OrderingFrontAndOutShowsAndHidesItAndReportsOcclusion)
{
    auto window = panel(NSMakeRect(100, 100, 50, 50));
    EXPECT_FALSE(window->isVisible());
    window->orderFrontRegardless();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(WindowModel::widgetOf(window)->isVisible());
    EXPECT_EQ(window->occlusionState(), NSWindowOcclusionStateVisible);
    window->orderOut(nullptr);
    EXPECT_FALSE(WindowModel::widgetOf(window)->isVisible());
    EXPECT_EQ(window->occlusionState(), 0u);
    // One notice comes from ordering front and one from ordering out; building the window posts
    // none.
    EXPECT_EQ(recorder->calls, 2);
    EXPECT_EQ(recorder->lastObject, window);
}

TEST_F(WindowTest, TheModelCanOccludeAWindowThatIsOrderedIn)
{
    auto window = panel(NSMakeRect(100, 100, 50, 50));
    window->orderFrontRegardless();
    // Occlusion is a state apart from being ordered in: the window stays visible while its
    // occlusion state drops to 0.
    WindowModel::setOccluded(window, true);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->occlusionState(), 0u);
    WindowModel::setOccluded(window, false);
    EXPECT_EQ(window->occlusionState(), NSWindowOcclusionStateVisible);
    // The three notices are for ordering in, for being occluded and for being uncovered again.
    EXPECT_EQ(recorder->calls, 3);
}

TEST_F(WindowTest, SetFrameMovesTheWindowAndResizesItsContentView)
{
    auto window = panel(NSMakeRect(0, 0, 100, 40));
    auto content = std::make_shared<NSView>(NSMakeRect(0, 0, 100, 40));
    auto child = std::make_shared<NSView>(NSMakeRect(0, 0, 100, 40));
    // Both views start at the window's size, so there are no margins to keep. When the content
    // view grows by 200 by 60, a child sizable in both directions takes the whole growth: 100 by
    // 40 becomes 300 by 100.
    child->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    content->addSubview(child);
    window->setContentView(content);
    window->setFrame(NSMakeRect(200, 700, 300, 100), true);
    EXPECT_EQ(window->frame(), NSMakeRect(200, 700, 300, 100));
    EXPECT_EQ(content->frame(), NSMakeRect(0, 0, 300, 100));
    EXPECT_EQ(child->frame(), NSMakeRect(0, 0, 300, 100));
    // The new top edge is 700 + 100 = 800, again the top of the screen, hence y 0.
    EXPECT_EQ(WindowModel::widgetOf(window)->geometry(), QRect(200, 0, 300, 100));
}

TEST_F(WindowTest, AnAnimatedFrameChangeIsRecordedWithItsDurationAndTimingFunction)
{
    auto window = panel(NSMakeRect(500, 743, 196, 57));
    // The target keeps the centre and the top edge of the start: 500 + 196 / 2 and 404 + 388 / 2
    // are both 598, and 743 + 57 and 689 + 111 are both 800.
    const NSRect target = NSMakeRect(404, 689, 388, 111);
    // Duration and timing function are set on the context before the animator is used, and the
    // recorded animation must carry those values. The record is checked straight after the group,
    // without waiting for the animation to run.
    NSAnimationContext::runAnimationGroup([&](NSAnimationContext* context) {
        context->setDuration(0.22);
        context->setTimingFunction(quartz::CAMediaTimingFunction::functionWithControlPoints(0.2f, 0, 0, 1));
        window->animator()->setFrame(target, true);
    });
    ASSERT_EQ(WindowModel::frameAnimations().size(), 1);
    const FrameAnimation a = WindowModel::frameAnimations().front();
    // The record holds its window weakly, so it has to be locked before it can be compared.
    EXPECT_EQ(a.window.lock(), window);
    EXPECT_EQ(a.from, NSMakeRect(500, 743, 196, 57));
    EXPECT_EQ(a.to, target);
    EXPECT_DOUBLE_EQ(a.duration, 0.22);
    EXPECT_EQ(a.controlPoints, (std::array<float, 4>{0.2f, 0, 0, 1}));
}

TEST_F(WindowTest, AnAnimatedFrameChangePassesThroughBetweenAndEndsAtTheTarget)
{
    auto window = panel(NSMakeRect(500, 743, 196, 57));
    window->orderFrontRegardless();
    const NSRect target = NSMakeRect(404, 689, 388, 111);
    NSAnimationContext::runAnimationGroup([&](NSAnimationContext* context) {
        context->setDuration(0.6);
        window->animator()->setFrame(target, true);
    });
    // Starting the animation must not move the window at once: the width is still that of the
    // start when the group returns.
    EXPECT_EQ(window->frame().size.width, 196);
    EXPECT_TRUE(WindowModel::animatingFrame(window));
    bool sawBetween = false;
    // Works as both probe and end condition. Each poll notes whether the width lies strictly
    // between 196 and 388, and the answer turns true once the animation is over. A frame that
    // jumped straight to the target would end the wait but leave sawBetween false.
    auto looked = [&] {
        const double w = window->frame().size.width;
        sawBetween = sawBetween || (w > 196 && w < 388);
        return !WindowModel::animatingFrame(window);
    };
    ASSERT_EVENTUALLY(looked(), 10000);
    EXPECT_TRUE(sawBetween);
    EXPECT_EQ(window->frame(), target);
    EXPECT_EQ(WindowModel::widgetOf(window)->geometry(), QRect(404, 0, 388, 111));
}

TEST_F(WindowTest, AFrameSetWithoutAnimationStopsOneUnderWay)
{
    auto window = panel(NSMakeRect(0, 0, 100, 100));
    // The third argument asks for animation without a group or an animator, and such a change is
    // recorded with a duration of 0.2 seconds.
    window->setFrame(NSMakeRect(0, 0, 400, 400), true, true);
    EXPECT_DOUBLE_EQ(WindowModel::frameAnimations().back().duration, 0.2);
    EXPECT_TRUE(WindowModel::animatingFrame(window));
    // The plain change must end the running animation as well as set the frame; otherwise a later
    // animation step could overwrite the 50 by 50 frame.
    window->setFrame(NSMakeRect(10, 10, 50, 50), true, false);
    EXPECT_FALSE(WindowModel::animatingFrame(window));
    EXPECT_EQ(window->frame(), NSMakeRect(10, 10, 50, 50));
}

TEST_F(WindowTest, AnimatorsOutsideAGroupTakeTheDefaultDurationAndEaseInAndOut)
{
    auto window = panel(NSMakeRect(0, 0, 100, 100));
    // No group surrounds this call, so the record must show the defaults: 0.25 seconds and the
    // control points of an ease-in, ease-out curve.
    window->animator()->setFrame(NSMakeRect(0, 0, 200, 200), true);
    ASSERT_EQ(WindowModel::frameAnimations().size(), 1);
    EXPECT_DOUBLE_EQ(WindowModel::frameAnimations().front().duration, 0.25);
    EXPECT_EQ(WindowModel::frameAnimations().front().controlPoints, (std::array<float, 4>{0.42f, 0, 0.58f, 1}));
}

TEST_F(WindowTest, AWindowKnowsItsScreenAndBackingScale)
{
    // These two screens replace the one from SetUp. They cover x from 0 to 1000 and from 1000 to
    // 2000, so a window at 1100 lies wholly on the second. Its scale is not set here and is
    // expected to be 1.0.
    ScreenSpec left, right;
    left.frame = NSMakeRect(0, 0, 1000, 800);
    left.backingScale = 2.0;
    right.frame = NSMakeRect(1000, 0, 1000, 800);
    ScreenModel::setScreens({left, right});
    auto window = panel(NSMakeRect(1100, 100, 200, 200));
    EXPECT_EQ(window->screen(), NSScreen::screens()[1]);
    EXPECT_EQ(window->backingScaleFactor(), 1.0);
    window->setFrame(NSMakeRect(100, 100, 200, 200), true);
    EXPECT_EQ(window->screen(), NSScreen::screens()[0]);
    EXPECT_EQ(window->backingScaleFactor(), 2.0);
    // This frame touches neither screen, so the window has no screen but must still answer with a
    // scale.
    auto offscreen = panel(NSMakeRect(5000, 5000, 10, 10));
    EXPECT_FALSE(offscreen->screen());
    EXPECT_EQ(offscreen->backingScaleFactor(), 2.0); // the main screen's
}

// The NSWindow of a QWindow can be reached through the view for its window id or directly from the
// QWindow. The title visibility set through the first way is read through the second, so both must
// lead to the same state.
TEST_F(WindowTest, AQWindowOfTheProgramHasAWindowWhoseTitleCanBeHidden)
{
    QWindow window;
    window.setTitle(QStringLiteral("Welcome"));
    window.create();
    auto view = NSView::viewWithWindowId(window.winId());
    ASSERT_TRUE(view);
    auto nsWindow = view->window();
    ASSERT_TRUE(nsWindow);
    EXPECT_EQ(nsWindow->titleVisibility(), NSWindowTitleVisible);
    nsWindow->setTitleVisibility(NSWindowTitleHidden);
    EXPECT_EQ(NSWindow::windowForQWindow(&window)->titleVisibility(), NSWindowTitleHidden);
    EXPECT_FALSE(NSView::viewWithWindowId(WId(0x7fffffff)));
}

} // namespace
} // namespace quilvaron::appkit::test
