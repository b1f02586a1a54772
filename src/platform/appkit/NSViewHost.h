#pragma once

// What a tree of views is shown in: its window. A view reaches its window only
// through this, as a layer reaches its view through CALayerHost, so that
// windows may call views and never the other way round.

#include "appkit/NSEvent.h"
#include "appkit/NSGeometry.h"

#include <memory>

namespace quilvaron::appkit {

class NSScreen;
class NSView;

class NSViewHost {
public:
    // A rectangle of the window's coordinates in the screen's.
    virtual NSRect hostRectToScreen(const NSRect& rect) const = 0;
    // The screen the window is on, null when it is on none.
    virtual std::shared_ptr<NSScreen> hostScreen() const = 0;
    // A mouse event of the view's widget (in the view's coordinates), to be
    // sent to the view; and a move of the pointer over the view.
    virtual void hostDeliverMouse(const std::shared_ptr<NSView>& view, NSEventType type,
                                  const NSPoint& locationInView) const = 0;
    virtual void hostPointerMoved() const = 0;

protected:
    ~NSViewHost() = default;
};

} // namespace quilvaron::appkit
