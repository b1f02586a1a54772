/*
 * Views are placed in a borderless window on a simulated screen, and the tests check how they
 * paint, sit, resize and receive events. ProbeView writes each callback to a log, so a test can
 * check both that a callback came and in what order. The window's content has its origin at the
 * bottom left while Qt's widgets count from the top, so many expected values are a flip within the
 * height of 60. Pointer tests show the window first, because an unshown one reports no entering.
 * The last tests cover a view released during its own click and the rate of a view's display link.
 */
#include "AppKitFixture.h"
#include "Eventually.h"

#include <QPointer>
#include <QTest>
#include <QWidget>

namespace quilvaron::appkit::test {
namespace {

// A view that logs its callbacks and keeps one tracking area over itself.
class ProbeView : public NSView {
public:
    using NSView::NSView;
    // Reads window() inside the callback, so the log also shows that the pointer was already
    // updated when the view was told, both on entering and on leaving.
    void viewDidMoveToWindow() override { log << (window() ? "in window" : "out of window"); }
    void viewDidChangeBackingProperties() override { log << "backing"; }
    void updateTrackingAreas() override
    {
        // The method may be called more than once; without this guard each call would add another
        // area and one crossing would be logged several times.
        if (!area) {
            // The rectangle can be empty because the in-visible-rect option makes the area follow
            // the view's visible part.
            area = std::make_shared<NSTrackingArea>(NSZeroRect, NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways
                                                                    | NSTrackingInVisibleRect,
                                                    self<NSView>());
            addTrackingArea(area);
        }
    }
    void mouseEntered(const std::shared_ptr<NSEvent>&) override { log << "entered"; }
    void mouseExited(const std::shared_ptr<NSEvent>&) override { log << "exited"; }
    void mouseDown(const std::shared_ptr<NSEvent>& event) override
    {
        log << "down";
        // In window coordinates, with y counted up from the bottom.
        downAt = event->locationInWindow();
    }
    void rightMouseDown(const std::shared_ptr<NSEvent>&) override { log << "right down"; }

    QStringList log;
    std::shared_ptr<NSTrackingArea> area;
    NSPoint downAt;
};

// Runs a function when it is pressed.
class PressableView : public NSView {
public:
    using NSView::NSView;
    void mouseDown(const std::shared_ptr<NSEvent>&) override
    {
        // The function may release this view, and its member onPress with it, so a local copy is
        // what runs. Calling the member directly would destroy the function while it executes.
        // onPress must be set before the first press, as calling an empty function throws.
        const auto pressed = onPress;
        pressed();
    }
    std::function<void()> onPress;
};

class ViewTest : public AppKitTest {
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        useOneScreen(1280, 800);
        // Spans x 540 to 740 and y 740 to 800, so its top edge meets the top of the screen. The
        // pointer positions in the tests are chosen against these bounds.
        window = std::make_shared<NSWindow>(NSMakeRect(540, 740, 200, 60), NSWindowStyleMaskBorderless,
                                            NSBackingStoreBuffered, false);
        window->setLevel(NSStatusWindowLevel);
    }

    std::shared_ptr<NSWindow> window;
};

TEST_F(ViewTest, ALayerBackedViewPaintsItsLayerTree)
{
    auto view = std::make_shared<NSView>(NSMakeRect(0, 0, 200, 60));
    view->setWantsLayer(true);
    auto layer = view->layer();
    ASSERT_TRUE(layer);
    layer->setBackgroundColor(NSColor::blackColor()->CGColor());
    layer->setMasksToBounds(true);
    layer->setCornerRadius(14);
    // In an unflipped view the smallest y is at the bottom, so these are the two lower corners and
    // the upper ones stay square.
    layer->setMaskedCorners(quartz::kCALayerMinXMinYCorner | quartz::kCALayerMaxXMinYCorner);
    auto strip = quartz::CALayer::layer();
    strip->setContentsGravity(quartz::kCAGravityCenter);
    layer->addSublayer(strip);

    // The provider is given a bare pointer and no release callback, so this image has to outlive
    // the layer's use of it; it stays in scope until the grab is done.
    QImage pixels = solid(40, 20, QColor(0, 200, 255));
    auto provider = quartz::CGDataProviderCreateWithData(nullptr, pixels.constBits(), std::size_t(pixels.sizeInBytes()), nullptr);
    auto image = quartz::CGImageCreate(40, 20, 8, 32, std::size_t(pixels.bytesPerLine()),
                                       quartz::CGColorSpaceCreateWithName(quartz::kCGColorSpaceSRGB), 0x2002, provider,
                                       nullptr, false, quartz::kCGRenderingIntentDefault);
    quartz::CATransaction::begin();
    // Without this the new frame and contents could be animated, and the grab might catch a state
    // in between.
    quartz::CATransaction::setDisableActions(true);
    strip->setFrame(NSMakeRect(80, 0, 40, 20)); // at the bottom of the unflipped view
    strip->setContents(image);
    quartz::CATransaction::commit();

    window->setContentView(view);
    window->orderFrontRegardless();
    const QImage shown = WindowModel::widgetOf(window)->grab().toImage();
    const qreal d = shown.devicePixelRatio();
    // The strip covers x 80 to 120 and the lowest 20 points, which are rows 40 to 60 counted from
    // the top. Row 50 therefore hits the image and row 20 the black background.
    EXPECT_EQ(shown.pixelColor(QPoint(100, 50) * d), QColor(0, 200, 255));
    EXPECT_EQ(shown.pixelColor(QPoint(100, 20) * d), QColor(Qt::black));
    // An upper corner, black right up to the edge because it is not among the masked corners.
    EXPECT_EQ(shown.pixelColor(QPoint(1, 1) * d), QColor(Qt::black));
    EXPECT_NE(shown.pixelColor(QPoint(0, 59) * d), QColor(Qt::black)); // a rounded bottom corner
}

TEST_F(ViewTest, AViewIsToldWhenItMovesIntoAWindowAndWhenTheScaleChanges)
{
    auto content = std::make_shared<NSView>(NSMakeRect(0, 0, 200, 60));
    auto probe = std::make_shared<ProbeView>(NSMakeRect(10, 10, 50, 20));
    content->addSubview(probe);
    // Joining a superview that has no window is not reported; the callback comes when the content
    // view is put into one.
    EXPECT_TRUE(probe->log.isEmpty());
    window->setContentView(content);
    // Compares the whole log, so a second report of the same move would fail as well.
    EXPECT_EQ(probe->log, QStringList{"in window"});
    EXPECT_EQ(probe->window(), window);
    ScreenModel::setBackingScale(0, 2.0);
    EXPECT_EQ(probe->log.last(), "backing");
    probe->removeFromSuperview();
    EXPECT_EQ(probe->log.last(), "out of window");
    EXPECT_FALSE(probe->window());
}

TEST_F(ViewTest, SubviewWidgetsSitInTheirSuperviewsUnflippedCoordinates)
{
    auto content = std::make_shared<NSView>(NSMakeRect(0, 0, 200, 60));
    auto low = std::make_shared<NSView>(NSMakeRect(10, 0, 30, 20));
    content->addSubview(low);
    window->setContentView(content);
    // The bottom edge at 0 becomes Qt's top at 60 - 0 - 20 = 40.
    EXPECT_EQ(EventModel::widgetOf(low)->geometry(), QRect(10, 40, 30, 20));
    // The window's origin is added: 540 + 10 = 550 across and 740 + 0 up.
    EXPECT_EQ(low->convertRectToScreen(low->bounds()), NSMakeRect(550, 740, 30, 20));
    EXPECT_EQ(content->hitTest(NSMakePoint(20, 5)), low);
    // A point outside the subview falls to the content view, and one outside both, such as x = 300
    // in a width of 200, gives null.
    EXPECT_EQ(content->hitTest(NSMakePoint(100, 50)), content);
    EXPECT_FALSE(content->hitTest(NSMakePoint(300, 5)));
}

TEST_F(ViewTest, ASubviewSizableBothWaysFillsItsSuperviewAndOthersKeepTheirFrames)
{
    auto content = std::make_shared<NSView>(NSMakeRect(0, 0, 100, 50));
    auto both = std::make_shared<NSView>(NSMakeRect(0, 0, 100, 50));
    both->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    auto wide = std::make_shared<NSView>(NSMakeRect(0, 0, 100, 10));
    wide->setAutoresizingMask(NSViewWidthSizable);
    auto fixed = std::make_shared<NSView>(NSMakeRect(5, 5, 10, 10));
    content->addSubview(both);
    content->addSubview(wide);
    content->addSubview(fixed);
    content->setFrame(NSMakeRect(20, 30, 150, 80));
    EXPECT_EQ(both->frame(), NSMakeRect(0, 0, 150, 80));
    // The width flag alone has no effect in this model: the view keeps its 100 points although its
    // superview grew to 150.
    EXPECT_EQ(wide->frame(), NSMakeRect(0, 0, 100, 10));
    EXPECT_EQ(fixed->frame(), NSMakeRect(5, 5, 10, 10));
}

TEST_F(ViewTest, TrackingAreasReportThePointerEnteringAndLeaving)
{
    auto probe = std::make_shared<ProbeView>(NSMakeRect(0, 0, 200, 60));
    window->setContentView(probe);
    window->orderFrontRegardless();
    ASSERT_TRUE(probe->area);
    EXPECT_EQ(probe->trackingAreas().size(), 1u);
    // A point outside the window comes first, so that the next move is a real crossing from
    // outside to inside.
    EventModel::moveMouseTo(NSMakePoint(10, 10));
    EXPECT_EQ(probe->log, QStringList{"in window"});
    EventModel::moveMouseTo(NSMakePoint(600, 770));
    EXPECT_EQ(probe->log.last(), "entered");
    EXPECT_EQ(NSEvent::mouseLocation(), NSMakePoint(600, 770));
    EventModel::moveMouseTo(NSMakePoint(610, 775));
    // Moving about within the area is not a second entering.
    EXPECT_EQ(probe->log.count("entered"), 1);
    EventModel::moveMouseTo(NSMakePoint(600, 500));
    EXPECT_EQ(probe->log.last(), "exited");
}

TEST_F(ViewTest, AWindowThatIsNotShownReportsNoEntering)
{
    auto probe = std::make_shared<ProbeView>(NSMakeRect(0, 0, 200, 60));
    window->setContentView(probe);
    // The point lies inside the window's frame, so what holds the event back is that the window
    // was never ordered front.
    EventModel::moveMouseTo(NSMakePoint(600, 770));
    EXPECT_FALSE(probe->log.contains("entered"));
}

TEST_F(ViewTest, ClicksReachTheViewUnderThePointerWithTheirPlaceInTheWindow)
{
    auto probe = std::make_shared<ProbeView>(NSMakeRect(0, 0, 200, 60));
    window->setContentView(probe);
    window->orderFrontRegardless();
    EventModel::click(probe);
    EXPECT_TRUE(probe->log.contains("down"));
    // The click lands at the middle of the view, 200 / 2 by 60 / 2. The view fills the window, so
    // its own coordinates and the window's coincide.
    EXPECT_EQ(probe->downAt, NSMakePoint(100, 30));
    EventModel::click(probe, NSEventTypeRightMouseDown);
    EXPECT_EQ(probe->log.last(), "right down");
}

TEST_F(ViewTest, QtMouseEventsOnTheWidgetBecomeMouseEvents)
{
    auto probe = std::make_shared<ProbeView>(NSMakeRect(0, 0, 200, 60));
    window->setContentView(probe);
    window->orderFrontRegardless();
    QTest::mousePress(EventModel::widgetOf(probe), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(probe->log.contains("down"));
    // Qt's y of 10 from the top becomes 60 - 10 = 50 from the bottom.
    EXPECT_EQ(probe->downAt, NSMakePoint(20, 50));
    QTest::mousePress(EventModel::widgetOf(probe), Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_EQ(probe->log.last(), "right down");
}

TEST_F(ViewTest, AViewMayBeReleasedByTheClickItIsHandling)
{
    auto view = std::make_shared<PressableView>(NSMakeRect(0, 0, 200, 60));
    window->setContentView(view);
    window->orderFrontRegardless();
    // Fetched before the press, as the view is gone afterwards. The QPointer turns null by itself
    // once the widget is destroyed.
    QPointer<QWidget> widget = EventModel::widgetOf(view);
    view->onPress = [&] {
        // The window goes too, since it was given the view as its content. Both are captured by
        // reference, so the test's own pointers are the ones cleared.
        window.reset();
        view.reset();
    };
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(view);
    // Waits instead of checking at once, because the widget may outlive the press it is still
    // handling.
    ASSERT_EVENTUALLY(widget.isNull(), 10000);
}

TEST_F(ViewTest, AViewsDisplayLinkRunsAtItsScreensRateUnlessAskedForAnother)
{
    struct Clock : NSObject {
        void step(const std::shared_ptr<quartz::CADisplayLink>&) { ++ticks; }
        int ticks = 0;
    };
    ScreenSpec fast;
    fast.frame = NSMakeRect(0, 0, 1280, 800);
    fast.refreshRate = 120;
    ScreenModel::setScreens({fast});
    auto clock = std::make_shared<Clock>();
    auto view = std::make_shared<NSView>(NSMakeRect(0, 0, 10, 10));
    // The view needs a window first, because its rate comes from the screen that window is on.
    window->setContentView(view);
    auto link = view->displayLinkWithTarget(clock, SEL(&Clock::step));
    ASSERT_TRUE(link);
    EXPECT_DOUBLE_EQ(link->rateInUse(), 120);
    link->setPreferredFrameRateRange(quartz::CAFrameRateRangeMake(60, 60, 60));
    // The requested range, with minimum, maximum and preferred all at 60, wins over the screen's
    // 120.
    EXPECT_DOUBLE_EQ(link->rateInUse(), 60);
    // A link does not tick until it is on a run loop; the rates above can be read before that.
    link->addToRunLoop(NSRunLoop::mainRunLoop(), NSRunLoopCommonModes);
    ASSERT_EVENTUALLY(clock->ticks >= 3, 10000);
    link->invalidate();
    quartz::QuartzModel::setDisplayLinksAvailable(false);
    // With links switched off the view returns null, so callers need another source of timing.
    EXPECT_FALSE(view->displayLinkWithTarget(clock, SEL(&Clock::step)));
}

} // namespace
} // namespace quilvaron::appkit::test
