/*
 * Reports where the pointer is and builds mouse events from the few fields that are kept.
 */
#include "appkit/NSEvent.h"

#include "appkit/PointerState.h"
#include "appkit/ScreenSpace.h"

#include <QCursor>

namespace quilvaron::appkit {

NSPoint NSEvent::mouseLocation()
{
    // A position set in PointerState wins over the real cursor; only the cursor's needs converting
    // from Qt's coordinates.
    if (const auto& mouse = PointerState::current().mouse)
        return *mouse;
    return ScreenSpace::fromQt(QPointF(QCursor::pos()));
}

std::shared_ptr<NSEvent> NSEvent::mouseEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags,
                                                     NSTimeInterval, NSInteger windowNumber, const id&, NSInteger,
                                                     NSInteger, float)
{
    // The unnamed parameters are dropped; location is stored as given, in window coordinates.
    return std::make_shared<NSEvent>(Fields{type, location, windowNumber});
}

// window() is defined with the windows (NSWindow.cpp), which know their numbers.

} // namespace quilvaron::appkit
