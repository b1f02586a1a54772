/*
 * Gives each view a Qt widget, which paints it and hands mouse events to the host of its window.
 * The view keeps the frame, the subview tree and an optional layer. A view's y grows upwards
 * unless it is flipped, while Qt's grows downwards, so placing, painting, hit testing and point
 * conversion each have to turn y. Layer changes arrive through layerTreeNeedsDisplay and a queued
 * present(), other changes through the widget's update() and paintEvent. superview_ and host_ are
 * plain pointers, cleared when a view leaves its parent or window.
 */
#include "appkit/NSView.h"
#include "appkit/WidgetPainting.h"

#include "appkit/GuardedWidget.h"
#include "appkit/LayerDamage.h"
#include "appkit/LayerSurface.h"
#include "appkit/NSEvent.h"
#include "appkit/NSGraphicsContext.h"
#include "appkit/NSScreen.h"
#include "appkit/NSTrackingArea.h"
#include "appkit/ScreenSpace.h"
#include "quartz/CATransaction.h"
#include "quartz/LayerRenderer.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quilvaron::appkit {

// The view's widget: paints the view, presents new layer contents, and hands
// Qt's mouse events to the view.
class NSView::Widget : public GuardedWidget {
public:
    explicit Widget(NSView* view) : view_(view)
    {
        // Events climb through superview_ instead; Qt passing them to the parent widget too would
        // deliver them twice.
        setAttribute(Qt::WA_NoMousePropagation);
        // An explicit hide stops Qt from showing the widget along with its parent; placeWidget
        // decides when it appears.
        hide();
    }
    // From here on painting and mouse handlers do nothing, in case the widget outlives its view.
    void detach() { view_ = nullptr; }

    // Once per turn of the event loop, however many layer properties changed.
    void requestPresent()
    {
        if (presentPending_)
            return;
        presentPending_ = true;
        // With the widget as context, Qt drops the queued call if the widget is destroyed first.
        QMetaObject::invokeMethod(this, [this] { present(); }, Qt::QueuedConnection);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPaintDevice* device = redirected(nullptr);
        if (!view_ || !widgetCanPaint(this, device))
            return;
        surface_.keepBackdrop(this, device, e->region());
        damage_.forget();
        QPainter painter(this);
        view_->paintWidget(painter);
    }
    void mousePressEvent(QMouseEvent* e) override { deliver(e, true); }
    // Qt sends this in place of the second press of a double click, so it has to count as a press,
    // or the second release would have none before it.
    void mouseDoubleClickEvent(QMouseEvent* e) override { deliver(e, true); }
    void mouseReleaseEvent(QMouseEvent* e) override { deliver(e, false); }
    void mouseMoveEvent(QMouseEvent*) override { pointerMoved(); }
    void enterEvent(QEnterEvent*) override { pointerMoved(); }
    void leaveEvent(QEvent*) override { pointerMoved(); }

private:
    void pointerMoved()
    {
        if (view_ && view_->host_)
            view_->host_->hostPointerMoved();
    }

    void deliver(QMouseEvent* e, bool down)
    {
        e->accept();
        if (!view_ || !view_->host_)
            return;
        // Holds the view for the whole delivery, as a handler may remove it from its parent.
        std::shared_ptr<NSView> view = view_->self<NSView>();
        if (!view)
            return;
        if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton)
            return;
        const bool left = e->button() == Qt::LeftButton;
        const NSEventType type = down ? (left ? NSEventTypeLeftMouseDown : NSEventTypeRightMouseDown)
                                      : (left ? NSEventTypeLeftMouseUp : NSEventTypeRightMouseUp);
        const QPointF q = e->position();
        // In an unflipped view 100 high, Qt's y of 30 becomes 70.
        const NSPoint local = NSMakePoint(q.x(), view->isFlipped() ? q.y() : view->frame().size.height - q.y());
        view_->host_->hostDeliverMouse(view, type, local);
    }

    void present()
    {
        // Cleared before painting, so a layer change made during it can queue another present.
        presentPending_ = false;
        if (!view_ || widgetPaintingFails())
            return;
        const auto& layer = view_->layer_;
        const QRegion changed = layer ? damage_.look(*layer, view_->frame_.size.height, view_->isFlipped()) : QRegion(rect());
        // A view that shows just one image at 1:1 (a presented frame) needs no painter.
        const QImage image = layer && view_->wantsUpdateLayer() ? quartz::soleContents(*layer, devicePixelRatioF())
                                                                : QImage();
        // Tries the bare image first, then a painter on the surface; if neither gets shown, an
        // ordinary paint event does the work.
        const bool shown = (!image.isNull() && surface_.presentImage(this, image, changed))
            || surface_.present(this, [this](QPainter& painter) { view_->paintWidget(painter); }, changed);
        if (!shown)
            update();
    }

    NSView* view_;
    LayerSurface surface_;
    LayerDamage damage_;
    bool presentPending_ = false;
};

NSView::NSView(const NSRect& frame) : frame_(frame), widget_(new Widget(this))
{
}

NSView::~NSView()
{
    for (const auto& sub : subviews_) {
        // A subview may be held elsewhere and live on, so its plain pointer to this view must go.
        // Its widget is unparented because Qt deletes child widgets with their parent.
        sub->superview_ = nullptr;
        if (sub->widget_)
            sub->widget_->setParent(nullptr);
    }
    // The layer may have another host by now; only this view's own claim is withdrawn.
    if (layer_ && layer_->host() == static_cast<quartz::CALayerHost*>(this))
        layer_->setHost(nullptr);
    if (widget_) {
        widget_->detach();
        GuardedWidget::dispose(widget_);
    }
}

QWidget* NSView::widget() const
{
    return widget_;
}

void NSView::setFrame(const NSRect& frame)
{
    const NSSize oldSize = frame_.size;
    frame_ = frame;
    if (layer_ && wantsLayer_) {
        quartz::CATransaction::begin();
        // Without this the layer could animate to its new frame and lag behind the widget.
        quartz::CATransaction::setDisableActions(true);
        layer_->setFrame(bounds());
        quartz::CATransaction::commit();
    }
    placeWidget();
    // A mere move leaves the bounds, and so the subviews' places, as they were.
    if (oldSize != frame_.size) {
        resizeSubviews();
        if (host_)
            updateTrackingAreas();
    }
    if (widget_)
        widget_->update();
}

void NSView::setFrameSize(const NSSize& size)
{
    setFrame(NSMakeRect(frame_.origin.x, frame_.origin.y, size.width, size.height));
}

void NSView::resizeSubviews()
{
    constexpr NSAutoresizingMaskOptions fills = NSViewWidthSizable | NSViewHeightSizable;
    for (const auto& sub : subviews_) {
        // Only a subview sizable in both directions is stretched to fill. Others keep their frame,
        // yet their widgets may have to move: when an unflipped parent grows from 100 to 150, a
        // subview at y 10 and 20 high goes from Qt y 70 to 120.
        if ((sub->autoresizingMask_ & fills) == fills && sub->frame_ != bounds())
            sub->setFrame(bounds());
        else
            sub->placeWidget();
    }
}

void NSView::placeWidget()
{
    if (!widget_)
        return;
    double y = 0;
    if (superview_)
        y = superview_->isFlipped() ? frame_.origin.y : superview_->frame_.size.height - NSMaxY(frame_);
    // A root view fills its host widget from the corner, so its frame origin is ignored here.
    const double x = superview_ ? frame_.origin.x : 0.0;
    widget_->setGeometry(ScreenSpace::rounded(QRectF(x, y, frame_.size.width, frame_.size.height)));
    const bool attached = superview_ || host_;
    // A widget without a parent would open as a window of its own, so it stays hidden.
    widget_->setVisible(attached && widget_->parentWidget());
}

void NSView::setWantsLayer(bool wants)
{
    wantsLayer_ = wants;
    if (wants && !layer_)
        adoptLayer(quartz::CALayer::layer());
    if (!wants && layer_) {
        if (layer_->host() == static_cast<quartz::CALayerHost*>(this))
            layer_->setHost(nullptr);
        layer_.reset();
    }
    if (widget_)
        widget_->update();
}

// The layer must not be null. Its frame is set to the view's bounds, so it starts at the view's
// own origin.
void NSView::adoptLayer(const std::shared_ptr<quartz::CALayer>& layer)
{
    layer_ = layer;
    layer_->setHost(this);
    layer_->setFrame(bounds());
}

void NSView::update()
{
    if (widget_ && !widgetPaintingFails())
        widget_->update();
}

void NSView::layerTreeNeedsDisplay()
{
    // Goes through the queued present, so many layer changes in one turn cost one repaint.
    if (widget_)
        widget_->requestPresent();
}

void NSView::paintWidget(QPainter& painter)
{
    auto draw = [this](QPainter& p) {
        NSGraphicsContext::Scope scope(p, isFlipped());
        drawRect(bounds());
    };
    if (layer_) {
        quartz::LayerRenderContext context;
        // Unless the view fills its layer itself, drawRect supplies the root layer's contents
        // through this callback, which is used only while rendering below.
        if (!wantsUpdateLayer()) {
            context.drawnLayer = layer_.get();
            context.drawContents = [&](QPainter& p, const quartz::CGRect&) { draw(p); };
        }
        quartz::renderRootLayer(*layer_, painter, frame_.size.height, isFlipped(), context);
        return;
    }
    painter.save();
    if (!isFlipped()) {
        // Turns y round for drawing: in a view 100 high, y 10 lands on Qt's y 90.
        painter.translate(0, frame_.size.height);
        painter.scale(1, -1);
    }
    draw(painter);
    painter.restore();
}

void NSView::addSubview(const std::shared_ptr<NSView>& view)
{
    if (!view || view.get() == this)
        return;
    // Also applies when the view is already a subview here: adding it again moves it to the end of
    // the list, in front for hitTest.
    view->removeFromSuperview();
    view->superview_ = this;
    subviews_.push_back(view);
    if (view->widget_)
        view->widget_->setParent(widget_);
    // Qt hides a widget when its parent changes, so it must be placed and shown after setParent.
    view->placeWidget();
    view->setWindowRecursively(window_, host_);
}

void NSView::removeFromSuperview()
{
    NSView* parent = superview_;
    if (!parent)
        return;
    // The parent's list may hold the last reference, and the rest of this method still needs the
    // view.
    auto keep = self<NSView>();
    superview_ = nullptr;
    auto& list = parent->subviews_;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& v) { return v.get() == this; }), list.end());
    if (widget_) {
        // Hidden before it loses its parent, or it could appear as a separate window.
        widget_->hide();
        widget_->setParent(nullptr);
    }
    setWindowRecursively({}, nullptr);
}

std::shared_ptr<NSView> NSView::superview() const
{
    return superview_ ? superview_->self<NSView>() : nullptr;
}

void NSView::attachToWindow(const std::shared_ptr<NSWindow>& window, const NSViewHost* host)
{
    // Without a window the host is dropped too, whatever the caller passed.
    setWindowRecursively(window, window ? host : nullptr);
    // A root view's visibility depends on host_, so this has to follow.
    placeWidget();
}

void NSView::setWindowRecursively(const std::weak_ptr<NSWindow>& window, const NSViewHost* host)
{
    // Hooks run only when the host differs; window_ and host_ are already updated when
    // viewDidMoveToWindow is called.
    const bool changed = host != host_;
    window_ = window;
    host_ = host;
    if (changed) {
        viewDidMoveToWindow();
        if (host)
            updateTrackingAreas();
    }
    // A copy, since a hook may add or remove subviews during the walk.
    const auto subviews = subviews_;
    for (const auto& sub : subviews)
        sub->setWindowRecursively(window, host);
}

void NSView::backingPropertiesChanged()
{
    viewDidChangeBackingProperties();
    if (widget_)
        widget_->update();
    const auto subviews = subviews_;
    for (const auto& sub : subviews)
        sub->backingPropertiesChanged();
}

// Takes the point in the superview's coordinates, or the window's for a root view, and returns the
// deepest view there. For a flipped view at (10, 20), 50 high, in an unflipped parent, (30, 30)
// becomes local (20, 40).
std::shared_ptr<NSView> NSView::hitTest(const NSPoint& point)
{
    if (!NSPointInRect(point, frame_))
        return nullptr;
    const bool sameFlip = superview_ ? superview_->isFlipped() == isFlipped() : !isFlipped();
    const double dy = point.y - frame_.origin.y;
    const NSPoint local = NSMakePoint(point.x - frame_.origin.x, sameFlip ? dy : frame_.size.height - dy);
    // Later subviews lie in front, so the search runs backwards.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
        if (auto hit = (*it)->hitTest(local))
            return hit;
    return self<NSView>();
}

void NSView::addTrackingArea(const std::shared_ptr<NSTrackingArea>& area)
{
    if (!area || std::find(trackingAreas_.begin(), trackingAreas_.end(), area) != trackingAreas_.end())
        return;
    trackingAreas_.push_back(area);
    // Otherwise Qt reports moves only while a button is held down.
    if (widget_)
        widget_->setMouseTracking(true);
}

// The rate comes from the screen of the view's window, else from the main screen, else it is 60.
// It is read once here, so a link made earlier does not follow the view to another screen.
std::shared_ptr<quartz::CADisplayLink> NSView::displayLinkWithTarget(const id& target, SEL selector)
{
    double rate = 60.0;
    auto screen = host_ ? host_->hostScreen() : nullptr;
    if (!screen)
        screen = NSScreen::mainScreen();
    if (screen && screen->maximumFramesPerSecond() > 0)
        rate = double(screen->maximumFramesPerSecond());
    return quartz::CADisplayLink::displayLinkWithTarget(target, selector, rate);
}

void NSView::setToolTip(const QString& toolTip)
{
    toolTip_ = toolTip;
    if (widget_)
        widget_->setToolTip(toolTip);
}

void NSView::setAccessibilityLabel(const QString& label)
{
    accessibilityLabel_ = label;
    if (widget_)
        widget_->setAccessibleName(label);
}

// Climbs to the root, adding each frame's origin and turning y wherever a view and its parent
// differ in flipping; the window itself counts as unflipped.
NSPoint NSView::pointInWindow(const NSPoint& point) const
{
    NSPoint p = point;
    for (const NSView* v = this; v; v = v->superview_) {
        const bool parentFlipped = v->superview_ ? v->superview_->isFlipped() : false;
        const double dy = parentFlipped == v->isFlipped() ? p.y : v->frame_.size.height - p.y;
        p = NSMakePoint(v->frame_.origin.x + p.x, v->frame_.origin.y + dy);
    }
    return p;
}

NSPoint NSView::convertPointToView(const NSPoint& point, const std::shared_ptr<NSView>& view) const
{
    // Goes by way of window coordinates. A null view means the window, which also ends the mutual
    // calls with convertPointFromView.
    const NSPoint inWindow = pointInWindow(point);
    return view ? view->convertPointFromView(inWindow, nullptr) : inWindow;
}

NSPoint NSView::convertPointFromView(const NSPoint& point, const std::shared_ptr<NSView>& view) const
{
    const NSPoint inWindow = view ? view->convertPointToView(point, nullptr) : point;
    // The inverse of pointInWindow: solve per axis from this view's origin in the window.
    const NSPoint origin = pointInWindow(NSZeroPoint);
    const NSPoint unitX = pointInWindow(NSMakePoint(1, 0));
    const NSPoint unitY = pointInWindow(NSMakePoint(0, 1));
    // Each factor is 1 or -1, as frames only shift and flip. A flipped view 50 high at (10, 20) in
    // the window has its origin at (10, 70) and a y factor of -1, so window point (15, 60) becomes
    // (5, 10).
    const double sx = unitX.x - origin.x;
    const double sy = unitY.y - origin.y;
    return NSMakePoint((inWindow.x - origin.x) / (sx == 0 ? 1 : sx), (inWindow.y - origin.y) / (sy == 0 ? 1 : sy));
}

NSRect NSView::convertRectToScreen(const NSRect& rect) const
{
    const NSPoint a = pointInWindow(rect.origin);
    const NSPoint b = pointInWindow(NSMakePoint(NSMaxX(rect), NSMaxY(rect)));
    // Flipping can put the second corner below the first, giving a negative height that has to be
    // normalised.
    const NSRect inWindow = quartz::CGRectStandardize(NSMakeRect(a.x, a.y, b.x - a.x, b.y - a.y));
    // Without a host the result stays in window coordinates.
    return host_ ? host_->hostRectToScreen(inWindow) : inWindow;
}

// An unhandled event goes directly to the superview, whose override may keep it; at a root view it
// ends. The other three button handlers work the same way.
void NSView::mouseDown(const std::shared_ptr<NSEvent>& event)
{
    if (superview_)
        superview_->mouseDown(event);
}

void NSView::mouseUp(const std::shared_ptr<NSEvent>& event)
{
    if (superview_)
        superview_->mouseUp(event);
}

void NSView::rightMouseDown(const std::shared_ptr<NSEvent>& event)
{
    if (superview_)
        superview_->rightMouseDown(event);
}

void NSView::rightMouseUp(const std::shared_ptr<NSEvent>& event)
{
    if (superview_)
        superview_->rightMouseUp(event);
}

} // namespace quilvaron::appkit
