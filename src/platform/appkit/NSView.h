#pragma once

#include "appkit/NSGeometry.h"
#include "appkit/NSViewHost.h"
#include "appkit/Foundation.h"
#include "quartz/CADisplayLink.h"
#include "quartz/CALayer.h"

#include <QWidget>

#include <memory>

namespace quilvaron::appkit {

class NSEvent;
class NSTrackingArea;
class NSWindow;

// A view that is sizable both ways fills its superview; any other keeps its frame.
using NSAutoresizingMaskOptions = NSUInteger;
inline constexpr NSAutoresizingMaskOptions NSViewNotSizable = 0;
inline constexpr NSAutoresizingMaskOptions NSViewWidthSizable = 2;
inline constexpr NSAutoresizingMaskOptions NSViewHeightSizable = 16;

enum NSViewLayerContentsRedrawPolicy : NSInteger {
    NSViewLayerContentsRedrawNever = 0,
    NSViewLayerContentsRedrawDuringViewResize = 2,
};

// A rectangle of a window. On this desktop every view is a QWidget of its own
// (child of its superview's), which paints the view's layer tree, or what
// drawRect draws; Qt's mouse events reach the view under the pointer. The frame
// is in the superview's coordinates, y up unless the superview is flipped.
class NSView : public NSObject, private quartz::CALayerHost {
public:
    explicit NSView(const NSRect& frame = NSZeroRect);
    ~NSView() override;

    NSRect frame() const { return frame_; }
    void setFrame(const NSRect& frame);
    void setFrameSize(const NSSize& size);
    NSRect bounds() const { return NSMakeRect(0, 0, frame_.size.width, frame_.size.height); }
    NSRect visibleRect() const { return bounds(); }

    // Makes the view layer-backed: it gets a layer the size of its bounds.
    void setWantsLayer(bool wants);
    std::shared_ptr<quartz::CALayer> layer() const { return layer_; }
    NSViewLayerContentsRedrawPolicy layerContentsRedrawPolicy() const { return redrawPolicy_; }
    void setLayerContentsRedrawPolicy(NSViewLayerContentsRedrawPolicy policy) { redrawPolicy_ = policy; }

    // A view that answers true only sets its layer's properties (updateLayer)
    // and never draws; otherwise drawRect fills its layer.
    virtual bool wantsUpdateLayer() const { return false; }
    // Draws with NSGraphicsContext::currentContext() (its QPainter), in the view's coordinates.
    virtual void drawRect(const NSRect& dirtyRect) {}
    virtual bool isFlipped() const { return false; }

    NSAutoresizingMaskOptions autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(NSAutoresizingMaskOptions mask) { autoresizingMask_ = mask; }

    void addSubview(const std::shared_ptr<NSView>& view);
    void removeFromSuperview();
    NSArray<NSView> subviews() const { return subviews_; }
    std::shared_ptr<NSView> superview() const;
    std::shared_ptr<NSWindow> window() const { return window_.lock(); }
    // The deepest view at point (in the superview's coordinates), or null.
    std::shared_ptr<NSView> hitTest(const NSPoint& point);


    virtual void viewDidMoveToWindow() {}
    virtual void viewDidChangeBackingProperties() {}
    // Called when the view came into a window and when its size changed there.
    virtual void updateTrackingAreas() {}

    void addTrackingArea(const std::shared_ptr<NSTrackingArea>& area);
    NSArray<NSTrackingArea> trackingAreas() const { return trackingAreas_; }

    // A display link for the display this view is on (null when none is available).
    std::shared_ptr<quartz::CADisplayLink> displayLinkWithTarget(const id& target, SEL selector);

    QString toolTip() const { return toolTip_; }
    void setToolTip(const QString& toolTip);
    QString accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(const QString& label);

    // Points between this view's coordinates and another's (null: the window's).
    NSPoint convertPointToView(const NSPoint& point, const std::shared_ptr<NSView>& view) const;
    NSPoint convertPointFromView(const NSPoint& point, const std::shared_ptr<NSView>& view) const;
    NSRect convertRectToScreen(const NSRect& rect) const;

    // Mouse events go to the view under the pointer; what a view does not
    // handle goes on to its superview. Tracking-area events go to the area's
    // owner and stop there.
    virtual void mouseDown(const std::shared_ptr<NSEvent>& event);
    virtual void mouseUp(const std::shared_ptr<NSEvent>& event);
    virtual void rightMouseDown(const std::shared_ptr<NSEvent>& event);
    virtual void rightMouseUp(const std::shared_ptr<NSEvent>& event);
    virtual void mouseEntered(const std::shared_ptr<NSEvent>&) {}
    virtual void mouseExited(const std::shared_ptr<NSEvent>&) {}

    // Stand-in plumbing.
    QWidget* widget() const;
    // The view whose content view has this native window id (a QWindow's winId()).
    static std::shared_ptr<NSView> viewWithWindowId(WId windowId);
    void paintWidget(QPainter& painter);
    // Puts the view tree into a window (or none), which it reaches through host.
    void attachToWindow(const std::shared_ptr<NSWindow>& window, const NSViewHost* host);
    void backingPropertiesChanged();
    void placeWidget();
    // Paints the view again (its widget, the ordinary way).
    void update();

private:
    void layerTreeNeedsDisplay() override;
    void resizeSubviews();
    void setWindowRecursively(const std::weak_ptr<NSWindow>& window, const NSViewHost* host);
    void adoptLayer(const std::shared_ptr<quartz::CALayer>& layer);
    NSPoint pointInWindow(const NSPoint& point) const;

    NSRect frame_;
    bool wantsLayer_ = false;
    std::shared_ptr<quartz::CALayer> layer_;
    NSViewLayerContentsRedrawPolicy redrawPolicy_ = NSViewLayerContentsRedrawDuringViewResize;
    NSAutoresizingMaskOptions autoresizingMask_ = NSViewNotSizable;
    NSArray<NSView> subviews_;
    NSView* superview_ = nullptr;
    std::weak_ptr<NSWindow> window_;
    const NSViewHost* host_ = nullptr;
    NSArray<NSTrackingArea> trackingAreas_;
    QString toolTip_;
    QString accessibilityLabel_;
    class Widget;
    Widget* widget_ = nullptr;
};

} // namespace quilvaron::appkit
