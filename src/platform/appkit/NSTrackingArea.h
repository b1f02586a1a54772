#pragma once

#include "appkit/NSGeometry.h"
#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

namespace quilvaron::appkit {

class NSView;

using NSTrackingAreaOptions = NSUInteger;
inline constexpr NSTrackingAreaOptions NSTrackingMouseEnteredAndExited = 0x01;
inline constexpr NSTrackingAreaOptions NSTrackingActiveAlways = 0x80;
inline constexpr NSTrackingAreaOptions NSTrackingInVisibleRect = 0x200;

// A region of a view that reports the pointer entering and leaving it to its
// owner (held weakly). With NSTrackingInVisibleRect the region is the view's
// visible rectangle, whatever rect says. Areas without NSTrackingActiveAlways
// report only while the application is active.
class NSTrackingArea : public NSObject {
public:
    NSTrackingArea(NSRect rect, NSTrackingAreaOptions options, const std::shared_ptr<NSView>& owner)
        : rect_(rect), options_(options), owner_(owner)
    {
    }

    NSRect rect() const { return rect_; }
    NSTrackingAreaOptions options() const { return options_; }
    std::shared_ptr<NSView> owner() const { return owner_.lock(); }

    // Whether the pointer was inside at the last look (stand-in).
    bool isMouseInside() const { return inside_; }
    void setMouseInside(bool inside) { inside_ = inside; }

private:
    NSRect rect_;
    NSTrackingAreaOptions options_;
    std::weak_ptr<NSView> owner_;
    bool inside_ = false;
};

} // namespace quilvaron::appkit
