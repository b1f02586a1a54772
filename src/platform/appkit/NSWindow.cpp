/*
 * Backs desktop windows with Qt widgets, places them in screen coordinates and sends mouse events
 * to their views. Every frame change, direct or animated, goes through setFrameNow, which moves
 * the widget, resizes the content view and then checks whether the backing scale or occlusion has
 * changed. A registry of raw pointers, joined at construction and left at destruction, serves
 * lookups by number and the pointer tracking that walks the windows' views. Code that hands the
 * window to others needs it to be owned by a shared_ptr. A QWindow created elsewhere gets one
 * cached wrapper, which has a content view but no widget.
 */
#include "appkit/NSWindow.h"

#include "appkit/GuardedWidget.h"
#include "appkit/NSAnimationContext.h"
#include "appkit/NSColor.h"
#include "appkit/NSApplication.h"
#include "appkit/NSEvent.h"
#include "appkit/NSTrackingArea.h"
#include "appkit/NSScreen.h"
#include "appkit/NSView.h"
#include "appkit/ScreenSpace.h"
#include "appkit/WindowState.h"
#include "appkit/WidgetPainting.h"

#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <map>

namespace quilvaron::appkit {
namespace {

// One tracking area whose inside state has flipped. It holds the area and window by shared_ptr, so
// both outlive the handlers that run while a batch of crossings is delivered.
struct Crossing {
    std::shared_ptr<NSTrackingArea> area;
    std::shared_ptr<NSWindow> window;
    bool entered;
};

// Walks the view and its subviews, parent first, and records the areas whose state differs from
// the last pass. With the pointer newly inside, inside is true and isMouseInside false, so an
// entry is recorded; the next move inside finds them equal and records nothing. The state is
// stored here, before delivery.
void collect(const std::shared_ptr<NSView>& view, const std::shared_ptr<NSWindow>& window, const NSPoint& where,
             std::vector<Crossing>& out)
{
    const bool active = NSApp()->isActive();
    const bool windowShown = window->isVisible() && !window->ignoresMouseEvents();
    for (const auto& area : view->trackingAreas()) {
        if (!(area->options() & NSTrackingMouseEnteredAndExited))
            continue;
        // Without NSTrackingActiveAlways an area counts as left once the application is inactive,
        // so the next pass reports an exit even if the pointer has stayed put.
        const bool live = (area->options() & NSTrackingActiveAlways) || active;
        const NSRect rect = (area->options() & NSTrackingInVisibleRect) ? view->visibleRect() : area->rect();
        const bool inside = live && windowShown && NSPointInRect(where, view->convertRectToScreen(rect));
        if (inside != area->isMouseInside()) {
            area->setMouseInside(inside);
            out.push_back({area, window, inside});
        }
    }
    for (const auto& sub : view->subviews())
        collect(sub, window, where, out);
}


// Holds raw pointers and owns nothing: init adds a window and the destructor removes it, so no
// entry outlives its window.
std::vector<NSWindow*>& registry()
{
    static std::vector<NSWindow*> windows;
    return windows;
}

// The first number is 1, which leaves 0 free to mean "no window" in events.
NSInteger nextWindowNumber()
{
    static NSInteger number = 0;
    return ++number;
}

std::map<QWindow*, std::shared_ptr<NSWindow>>& foreignWindows()
{
    // The windows still held here at exit leave the registry as they go, so
    // the registry is made first and outlives this map.
    registry();
    static std::map<QWindow*, std::shared_ptr<NSWindow>> windows;
    return windows;
}

// The overlap of two rectangles, 0 when they are apart or only touch. For 100 by 100 squares at
// (0, 0) and (60, 20), w is 100 - 60 = 40 and h is 100 - 20 = 80, giving 3200. Both sides are
// tested because two negative ones would multiply to a positive area.
double area(const NSRect& a, const NSRect& b)
{
    const double w = std::min(NSMaxX(a), NSMaxX(b)) - std::max(NSMinX(a), NSMinX(b));
    const double h = std::min(NSMaxY(a), NSMaxY(b)) - std::max(NSMinY(a), NSMinY(b));
    return w > 0 && h > 0 ? w * h : 0.0;
}

} // namespace

// The window's widget: its background, with the content view's widget inside.
class NSWindow::Widget : public GuardedWidget {
public:
    Widget(NSWindow* window, QWidget* host) : GuardedWidget(host), window_(window)
    {
        // Keeps mouse events the widget does not accept from passing on to the host widget. The
        // explicit hide below keeps a child from appearing along with its host.
        setAttribute(Qt::WA_NoMousePropagation);
        hide();
    }
    void detach() { window_ = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!window_ || !widgetCanPaint(this, redirected(nullptr)))
            return;
        // A background with some alpha wins. Without one, only an opaque window that is not hosted
        // gets the palette's fill; otherwise nothing is painted and what lies behind shows
        // through.
        const auto& color = window_->background_;
        if (color && color->alphaComponent() > 0)
            QPainter(this).fillRect(rect(), color->qColor());
        else if (window_->opaque_ && !window_->hosted())
            QPainter(this).fillRect(rect(), palette().window());
    }

private:
    NSWindow* window_;
};

NSWindow::NSWindow(const NSRect& contentRect, NSWindowStyleMask style, NSBackingStoreType backing, bool defer)
    : frame_(quartz::CGRectStandardize(contentRect))
    , style_(style)
{
    Q_UNUSED(backing);
    Q_UNUSED(defer);
    widget_ = new Widget(this, nullptr);
    init();
    applyWindowFlags();
    placeFrame(frame_);
}

NSWindow::NSWindow(Embedded, QWidget* host) : embedded_(true), host_(host)
{
    widget_ = new Widget(this, host);
    init();
}

void NSWindow::init()
{
    windowNumber_ = nextWindowNumber();
    registry().push_back(this);
    reportedScale_ = backingScaleFactor();
}

// The window leaves the registry first, so lookups no longer find it. The animation's handlers
// hold this and must be cut off, and the content view's widget must be taken out before the
// window's widget goes, since a Qt parent deletes its children.
NSWindow::~NSWindow()
{
    auto& list = registry();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    stopAnimation();
    releaseContentView();
    if (widget_) {
        static_cast<Widget*>(widget_.data())->detach();
        GuardedWidget::dispose(static_cast<Widget*>(widget_.data()));
    }
}

QWidget* NSWindow::widget() const
{
    return widget_;
}

void NSWindow::applyWindowFlags()
{
    if (hosted() || !widget_)
        return;
    Qt::WindowFlags flags = Qt::Window;
    if (!(style_ & NSWindowStyleMaskTitled))
        flags |= Qt::FramelessWindowHint;
    if (level_ > NSNormalWindowLevel)
        flags |= Qt::Tool | Qt::WindowStaysOnTopHint;
    if (level_ >= NSMainMenuWindowLevel)
        flags |= Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
    if (ignoresMouseEvents_)
        flags |= Qt::WindowTransparentForInput;
    // Setting the flags hides a widget in Qt, so an unchanged set returns early; after a real
    // change the frame is placed again and a window that was ordered in is shown again.
    if (widget_->windowFlags() == flags)
        return;
    widget_->setWindowFlags(flags);
    placeFrame(frame_);
    if (orderedIn_)
        widget_->show();
}

void NSWindow::placeFrame(const NSRect& frame)
{
    if (!widget_)
        return;
    // A child widget's geometry is relative to its parent, so the host's top left is subtracted: a
    // rectangle at (340, 260) in a host at (300, 200) lands at (40, 60).
    QRectF r = ScreenSpace::toQt(frame);
    if (hosted() && host_)
        r.translate(-QPointF(host_->geometry().topLeft()));
    widget_->setGeometry(ScreenSpace::rounded(r));
}

void NSWindow::setFrameNow(const NSRect& frame)
{
    const NSSize oldSize = frame_.size;
    frame_ = quartz::CGRectStandardize(frame);
    placeFrame(frame_);
    // A plain move leaves the content view alone, as its frame starts at the window's own origin
    // and depends only on the size.
    if (contentView_ && oldSize != frame_.size)
        contentView_->setFrame(NSMakeRect(0, 0, frame_.size.width, frame_.size.height));
    refreshPlacement();
}

void NSWindow::setFrame(const NSRect& frame, bool display)
{
    Q_UNUSED(display);
    stopAnimation();
    setFrameNow(frame);
}

void NSWindow::stopAnimation()
{
    if (!animation_)
        return;
    // The handlers capture the raw window pointer, and deleteLater keeps the animation alive until
    // the event loop runs. Disconnecting first means none of them can run after this call.
    QObject::disconnect(animation_, nullptr, nullptr, nullptr);
    animation_->stop();
    animation_->deleteLater();
    animation_ = nullptr;
}

// Undoes setContentView: the widget is unparented so it is not deleted with the window's, and the
// view drops its host pointer, which is this window. contentView_ itself stays set; setContentView
// overwrites it.
void NSWindow::releaseContentView()
{
    if (!contentView_)
        return;
    if (QWidget* w = contentView_->widget())
        w->setParent(nullptr);
    contentView_->attachToWindow(nullptr, nullptr);
}

void NSWindow::setFrame(const NSRect& frame, bool display, bool animate)
{
    if (!animate) {
        setFrame(frame, display);
        return;
    }
    animateFrame(frame, 0.2,
                 *quartz::CAMediaTimingFunction::functionWithName(quartz::kCAMediaTimingFunctionEaseInEaseOut));
}

std::shared_ptr<NSWindowAnimator> NSWindow::animator()
{
    return std::make_shared<NSWindowAnimator>(self<NSWindow>());
}

// Records the request, then runs it; a duration of zero or less, or a window without a widget,
// jumps straight to the target but is recorded all the same. During an earlier animation frame_
// holds the step reached so far, so the new one carries on from there.
void NSWindow::animateFrame(const NSRect& frame, NSTimeInterval duration, const quartz::CAMediaTimingFunction& timing)
{
    const NSRect from = frame_;
    const NSRect to = quartz::CGRectStandardize(frame);
    FrameAnimation record{self<NSWindow>(), from, to, duration, {}};
    // Points 1 and 2 are the curve's inner control points, stored as x, y pairs at positions 0 and
    // 2 of the array.
    timing.getControlPointAtIndex(1, &record.controlPoints[0]);
    timing.getControlPointAtIndex(2, &record.controlPoints[2]);
    recordedFrameAnimations().append(record);
    setFrame(frame_, true); // stops an animation under way
    if (duration <= 0 || !widget_) {
        setFrameNow(to);
        return;
    }
    auto* animation = new QVariantAnimation;
    animation_ = animation;
    animation->setStartValue(QRectF(from.origin.x, from.origin.y, from.size.width, from.size.height));
    animation->setEndValue(QRectF(to.origin.x, to.origin.y, to.size.width, to.size.height));
    // Seconds become whole milliseconds, at least 1: 0.2 gives 200, while 0.0004 rounds to 0 and
    // is raised to 1.
    animation->setDuration(std::max(1, int(std::lround(duration * 1000))));
    animation->setEasingCurve(timing.easingCurve());
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation, [this](const QVariant& value) {
        const QRectF r = value.toRectF();
        setFrameNow(NSMakeRect(r.x(), r.y(), r.width(), r.height()));
    });
    QObject::connect(animation, &QVariantAnimation::finished, animation, [this, animation, to] {
        // Cleared before the last setFrameNow, which then sets the exact target. The animation is
        // still emitting this signal, so it is deleted later rather than here.
        if (animation_ == animation)
            animation_ = nullptr;
        animation->deleteLater();
        setFrameNow(to);
    });
    animation->start();
}

// The old view is let go before the new one is taken, and null just leaves the window without one.
// The new view leaves its superview, then gets its size and its widget's parent, before it is
// attached to the window.
void NSWindow::setContentView(const std::shared_ptr<NSView>& view)
{
    if (view == contentView_)
        return;
    releaseContentView();
    contentView_ = view;
    if (!view)
        return;
    view->removeFromSuperview();
    view->setFrame(NSMakeRect(0, 0, frame_.size.width, frame_.size.height));
    if (QWidget* w = view->widget())
        w->setParent(widget_);
    view->attachToWindow(self<NSWindow>(), this);
}

void NSWindow::setOpaque(bool opaque)
{
    opaque_ = opaque;
    if (widget_ && !hosted()) {
        widget_->setAttribute(Qt::WA_TranslucentBackground, !opaque);
        widget_->update();
    }
}

void NSWindow::setBackgroundColor(const std::shared_ptr<NSColor>& color)
{
    background_ = color;
    if (widget_)
        widget_->update();
}

void NSWindow::setIgnoresMouseEvents(bool ignores)
{
    ignoresMouseEvents_ = ignores;
    applyWindowFlags();
}

void NSWindow::setLevel(NSWindowLevel level)
{
    level_ = level;
    applyWindowFlags();
}

// For a hosted window this only records the order; the widget's visibility is left to
// setShownInHost.
void NSWindow::orderFrontRegardless()
{
    orderedIn_ = true;
    if (widget_ && !hosted()) {
        widget_->show();
        widget_->raise();
    }
    refreshPlacement();
}

void NSWindow::orderOut(const id& sender)
{
    Q_UNUSED(sender);
    orderedIn_ = false;
    if (widget_ && !hosted())
        widget_->hide();
    refreshPlacement();
}

void NSWindow::setShownInHost(bool shown)
{
    orderedIn_ = shown;
    if (widget_)
        widget_->setVisible(shown);
    refreshPlacement();
}

bool NSWindow::isVisible() const
{
    if (foreign_)
        return foreign_->isVisible();
    if (hosted())
        return orderedIn_ && host_ && host_->isVisible();
    return orderedIn_;
}

NSWindowOcclusionState NSWindow::occlusionState() const
{
    return isVisible() && !occludedByModel_ ? NSWindowOcclusionStateVisible : 0;
}

void NSWindow::setOccludedByModel(bool occluded)
{
    occludedByModel_ = occluded;
    reportOcclusion();
}

void NSWindow::reportOcclusion()
{
    const NSWindowOcclusionState state = occlusionState();
    if (state == reportedOcclusion_)
        return;
    // Stored before posting, so an observer that leads back here finds the state already reported
    // and no second notification goes out.
    reportedOcclusion_ = state;
    NSNotificationCenter::defaultCenter()->postNotificationName(NSWindowDidChangeOcclusionStateNotification,
                                                                self<NSWindow>());
}

// To be called after anything that may change the window's screen, scale or visibility. The
// content view hears of the scale only when it differs from the last one reported.
void NSWindow::refreshPlacement()
{
    placeFrame(frame_);
    const CGFloat scale = backingScaleFactor();
    if (scale != reportedScale_) {
        reportedScale_ = scale;
        if (contentView_)
            contentView_->backingPropertiesChanged();
    }
    // The notification carries the window as a shared_ptr, so it is skipped while none owns it.
    if (self<NSWindow>())
        reportOcclusion();
}

// Picks the screen with the largest overlap. The strict comparison keeps the first of equals, and
// a frame that overlaps none, such as an empty one, gives null.
std::shared_ptr<NSScreen> NSWindow::screen() const
{
    std::shared_ptr<NSScreen> best;
    double bestArea = 0;
    for (const auto& screen : NSScreen::screens()) {
        const double a = area(frame_, screen->frame());
        if (a > bestArea) {
            bestArea = a;
            best = screen;
        }
    }
    return best;
}

CGFloat NSWindow::backingScaleFactor() const
{
    if (auto s = screen())
        return s->backingScaleFactor();
    if (auto main = NSScreen::mainScreen())
        return main->backingScaleFactor();
    return 1.0;
}

NSRect NSWindow::convertRectToScreen(const NSRect& rect) const
{
    return quartz::CGRectOffset(rect, frame_.origin.x, frame_.origin.y);
}

NSRect NSWindow::convertRectFromScreen(const NSRect& rect) const
{
    return quartz::CGRectOffset(rect, -frame_.origin.x, -frame_.origin.y);
}

// Returns the same wrapper for the same QWindow until that is destroyed, when its map entry is
// erased. The frame is read from the QWindow on every call, since nothing here keeps it up to date
// in between.
std::shared_ptr<NSWindow> NSWindow::windowForQWindow(QWindow* window)
{
    if (!window)
        return nullptr;
    auto& map = foreignWindows();
    auto it = map.find(window);
    if (it == map.end()) {
        auto wrapper = std::make_shared<NSWindow>(NSZeroRect, NSWindowStyleMaskTitled, NSBackingStoreBuffered, true);
        wrapper->foreign_ = window;
        // The QWindow draws itself: the wrapper keeps no widget of its own.
        static_cast<Widget*>(wrapper->widget_.data())->detach();
        delete wrapper->widget_.data();
        wrapper->setContentView(std::make_shared<NSView>());
        QObject::connect(window, &QObject::destroyed, [window] { foreignWindows().erase(window); });
        it = map.emplace(window, wrapper).first;
    }
    const auto& wrapper = it->second;
    wrapper->frame_ = ScreenSpace::fromQt(QRectF(window->geometry()));
    return wrapper;
}

std::shared_ptr<NSWindow> NSWindow::windowWithWindowNumber(NSInteger number)
{
    for (NSWindow* w : registry())
        if (w->windowNumber_ == number)
            return w->self<NSWindow>();
    return nullptr;
}

NSArray<NSWindow> NSWindow::windows()
{
    NSArray<NSWindow> list;
    // Skips a window that no shared_ptr owns, such as one still being constructed.
    for (NSWindow* w : registry())
        if (auto strong = w->self<NSWindow>())
            list.push_back(strong);
    return list;
}

// Found through the windows, which know their views.
void NSWindow::pointerMoved()
{
    const NSPoint where = NSEvent::mouseLocation();
    // All crossings are gathered before any is sent, so a handler that changes windows or views
    // cannot disturb the walk.
    std::vector<Crossing> crossings;
    for (const auto& window : windows())
        if (auto content = window->contentView())
            collect(content, window, where, crossings);
    // Leaving comes before entering, as the pointer moves from one to the other.
    std::stable_partition(crossings.begin(), crossings.end(), [](const Crossing& c) { return !c.entered; });
    for (const Crossing& c : crossings) {
        auto owner = c.area->owner();
        if (!owner)
            continue;
        // An empty rectangle carries the point through the conversion: the pointer at (130, 90)
        // over a window at (100, 50) gives (30, 40).
        const NSRect inWindow = c.window->convertRectFromScreen(NSMakeRect(where.x, where.y, 0, 0));
        auto event = std::make_shared<NSEvent>(NSEvent::Fields{c.entered ? NSEventTypeMouseEntered : NSEventTypeMouseExited,
                                                               inWindow.origin, c.window->windowNumber()});
        NSApp()->sendEvent(event, *owner);
    }
}

void NSWindow::deliverMouseEvent(const std::shared_ptr<NSView>& view, NSEventType type, const NSPoint& locationInView)
{
    if (!view)
        return;
    auto window = view->window();
    const NSPoint inWindow = view->convertPointToView(locationInView, nullptr);
    auto event = std::make_shared<NSEvent>(NSEvent::Fields{type, inWindow, window ? window->windowNumber() : 0});
    NSApp()->sendEvent(event, *view);
}

// The event keeps only a number, so a window destroyed in the meantime gives null instead of a
// stale pointer.
std::shared_ptr<NSWindow> NSEvent::window() const
{
    return windowNumber() ? NSWindow::windowWithWindowNumber(windowNumber()) : nullptr;
}

std::shared_ptr<NSView> NSView::viewWithWindowId(WId windowId)
{
    for (QWindow* w : QGuiApplication::allWindows()) {
        // handle() is tested first because winId() would create a native window for a QWindow that
        // has none yet.
        if (w->handle() && w->winId() == windowId) {
            auto window = NSWindow::windowForQWindow(w);
            return window ? window->contentView() : nullptr;
        }
    }
    return nullptr;
}

// Takes duration and timing from the current animation context, with ease-in-ease-out when it
// names no timing. Does nothing once the window is gone.
void NSWindowAnimator::setFrame(const NSRect& frame, bool display)
{
    Q_UNUSED(display);
    auto window = window_.lock();
    if (!window)
        return;
    auto context = NSAnimationContext::currentContext();
    auto timing = context->timingFunction();
    if (!timing)
        timing = quartz::CAMediaTimingFunction::functionWithName(quartz::kCAMediaTimingFunctionEaseInEaseOut);
    window->animateFrame(frame, context->duration(), *timing);
}

} // namespace quilvaron::appkit
