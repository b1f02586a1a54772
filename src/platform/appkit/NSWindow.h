#pragma once

#include "appkit/NSGeometry.h"
#include "appkit/Foundation.h"
#include "appkit/NSViewHost.h"
#include "foundation/NSNotificationCenter.h"
#include "quartz/CAMediaTimingFunction.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QVariantAnimation;
class QWindow;

namespace quilvaron::appkit {

class NSColor;
class NSScreen;
class NSView;
class NSWindowAnimator;

inline const NSNotificationName NSWindowDidChangeOcclusionStateNotification =
    QStringLiteral("NSWindowDidChangeOcclusionStateNotification");

using NSWindowStyleMask = NSUInteger;
inline constexpr NSWindowStyleMask NSWindowStyleMaskBorderless = 0;
inline constexpr NSWindowStyleMask NSWindowStyleMaskTitled = 1u << 0;

enum NSBackingStoreType : NSUInteger {
    NSBackingStoreBuffered = 2,
};

// Levels above normal stay on top; from the main-menu level up the window
// manager leaves the window where it is put.
using NSWindowLevel = NSInteger;
inline constexpr NSWindowLevel NSNormalWindowLevel = 0;
inline constexpr NSWindowLevel NSMainMenuWindowLevel = 24;
inline constexpr NSWindowLevel NSStatusWindowLevel = 25;

// Kept and reported; no spaces or full-screen modes here to act on them.
using NSWindowCollectionBehavior = NSUInteger;
inline constexpr NSWindowCollectionBehavior NSWindowCollectionBehaviorDefault = 0;
inline constexpr NSWindowCollectionBehavior NSWindowCollectionBehaviorCanJoinAllSpaces = 1u << 0;
inline constexpr NSWindowCollectionBehavior NSWindowCollectionBehaviorStationary = 1u << 4;
inline constexpr NSWindowCollectionBehavior NSWindowCollectionBehaviorIgnoresCycle = 1u << 6;
inline constexpr NSWindowCollectionBehavior NSWindowCollectionBehaviorFullScreenAuxiliary = 1u << 8;

using NSWindowOcclusionState = NSUInteger;
inline constexpr NSWindowOcclusionState NSWindowOcclusionStateVisible = 1u << 1;

enum NSWindowTitleVisibility : NSInteger {
    NSWindowTitleVisible = 0,
    NSWindowTitleHidden = 1,
};

// A window. On this desktop a window is a top-level QWidget: borderless ones
// are frameless, levels above normal stay on top, and from the main-menu level
// up the window manager leaves them where they are put. The frame is in screen
// coordinates (points, origin at the bottom left of the primary screen); the
// content view always fills it. Windows of the status bar are parts of its strip.
class NSWindow : public NSObject, private NSViewHost {
public:
    NSWindow(const NSRect& contentRect, NSWindowStyleMask style, NSBackingStoreType backing, bool defer);
    ~NSWindow() override;

    NSRect frame() const { return frame_; }
    void setFrame(const NSRect& frame, bool display);
    // Animated: moves over 0.2 s, easing in and out.
    void setFrame(const NSRect& frame, bool display, bool animate);
    // Changes made through the animator animate within the current
    // NSAnimationContext group (0.25 s outside any group).
    std::shared_ptr<NSWindowAnimator> animator();

    std::shared_ptr<NSView> contentView() const { return contentView_; }
    void setContentView(const std::shared_ptr<NSView>& view);

    NSWindowStyleMask styleMask() const { return style_; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque);
    std::shared_ptr<NSColor> backgroundColor() const { return background_; }
    void setBackgroundColor(const std::shared_ptr<NSColor>& color);
    bool hasShadow() const { return hasShadow_; }
    void setHasShadow(bool hasShadow) { hasShadow_ = hasShadow; }
    bool ignoresMouseEvents() const { return ignoresMouseEvents_; }
    void setIgnoresMouseEvents(bool ignores);
    NSWindowLevel level() const { return level_; }
    void setLevel(NSWindowLevel level);
    NSWindowCollectionBehavior collectionBehavior() const { return collectionBehavior_; }
    void setCollectionBehavior(NSWindowCollectionBehavior behavior) { collectionBehavior_ = behavior; }
    NSWindowTitleVisibility titleVisibility() const { return titleVisibility_; }
    void setTitleVisibility(NSWindowTitleVisibility visibility) { titleVisibility_ = visibility; }

    void orderFrontRegardless();
    void orderOut(const id& sender);
    bool isVisible() const;
    NSWindowOcclusionState occlusionState() const;

    // The screen that holds most of the window, null when it is on none.
    std::shared_ptr<NSScreen> screen() const;
    CGFloat backingScaleFactor() const;
    NSInteger windowNumber() const { return windowNumber_; }
    NSRect convertRectToScreen(const NSRect& rect) const;
    NSRect convertRectFromScreen(const NSRect& rect) const;

    // Stand-in plumbing.
    QWidget* widget() const;
    // The window around a QWindow of the program's own (welcome, splash).
    static std::shared_ptr<NSWindow> windowForQWindow(QWindow* window);
    static std::shared_ptr<NSWindow> windowWithWindowNumber(NSInteger number);
    static NSArray<NSWindow> windows();
    void setOccludedByModel(bool occluded);
    bool isAnimatingFrame() const { return animation_ != nullptr; }
    void animateFrame(const NSRect& frame, NSTimeInterval duration, const quartz::CAMediaTimingFunction& timing);
    // Called when screens, the status bar layout or visibility changed.
    void refreshPlacement();
    // Sends a mouse event at a place in the view (its coordinates) to the view, as the current event.
    static void deliverMouseEvent(const std::shared_ptr<NSView>& view, NSEventType type, const NSPoint& locationInView);
    // Tracking areas of every window report the pointer entering or leaving them.
    static void pointerMoved();

protected:
    struct Embedded {};
    // A window drawn inside another widget (the status bar's strip).
    NSWindow(Embedded, QWidget* host);
    void placeFrame(const NSRect& frame);
    void setShownInHost(bool shown);
    void setFrameNow(const NSRect& frame);

private:
    class Widget;
    NSRect hostRectToScreen(const NSRect& rect) const override { return convertRectToScreen(rect); }
    std::shared_ptr<NSScreen> hostScreen() const override { return screen(); }
    void hostDeliverMouse(const std::shared_ptr<NSView>& view, NSEventType type, const NSPoint& locationInView) const override
    {
        deliverMouseEvent(view, type, locationInView);
    }
    void hostPointerMoved() const override { pointerMoved(); }
    void init();
    void stopAnimation();
    void releaseContentView();
    void applyWindowFlags();
    void reportOcclusion();

    bool hosted() const { return embedded_; }

    NSRect frame_;
    NSWindowStyleMask style_ = NSWindowStyleMaskBorderless;
    std::shared_ptr<NSView> contentView_;
    bool opaque_ = true;
    std::shared_ptr<NSColor> background_;
    bool hasShadow_ = true;
    bool ignoresMouseEvents_ = false;
    NSWindowLevel level_ = NSNormalWindowLevel;
    NSWindowCollectionBehavior collectionBehavior_ = NSWindowCollectionBehaviorDefault;
    NSWindowTitleVisibility titleVisibility_ = NSWindowTitleVisible;
    bool orderedIn_ = false;
    bool occludedByModel_ = false;
    NSWindowOcclusionState reportedOcclusion_ = 0;
    CGFloat reportedScale_ = 0;
    NSInteger windowNumber_ = 0;
    bool embedded_ = false;
    QPointer<QWidget> host_;
    QPointer<QWidget> widget_;
    QWindow* foreign_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
};

// Frame changes through a window's animator.
class NSWindowAnimator : public NSObject {
public:
    explicit NSWindowAnimator(const std::shared_ptr<NSWindow>& window) : window_(window) {}
    void setFrame(const NSRect& frame, bool display);

private:
    std::weak_ptr<NSWindow> window_;
};

} // namespace quilvaron::appkit
