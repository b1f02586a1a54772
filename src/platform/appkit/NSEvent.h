#pragma once

#include "appkit/NSGeometry.h"
#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

namespace quilvaron::appkit {

class NSWindow;

enum NSEventType : NSUInteger {
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,
    NSEventTypeMouseEntered = 8,
    NSEventTypeMouseExited = 9,
};

using NSEventMask = unsigned long long;
inline constexpr NSEventMask NSEventMaskFromType(NSEventType type) { return 1ull << type; }
inline constexpr NSEventMask NSEventMaskLeftMouseUp = 1ull << NSEventTypeLeftMouseUp;
inline constexpr NSEventMask NSEventMaskRightMouseUp = 1ull << NSEventTypeRightMouseUp;

using NSEventModifierFlags = NSUInteger;

// A mouse event: its type, where it happened in its window, and which window.
class NSEvent : public NSObject {
public:
    struct Fields {
        NSEventType type = NSEventTypeLeftMouseDown;
        NSPoint locationInWindow;
        NSInteger windowNumber = 0;
    };

    explicit NSEvent(Fields fields) : fields_(std::move(fields)) {}

    // The pointer in screen coordinates: the position set with
    // EventModel::setMouseLocation, else the desktop pointer's.
    static NSPoint mouseLocation();

    // Flags, time, context, event number, click count and pressure are not kept.
    static std::shared_ptr<NSEvent> mouseEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                                       NSTimeInterval time, NSInteger windowNumber, const id& context,
                                                       NSInteger eventNumber, NSInteger clickCount, float pressure);

    NSEventType type() const { return fields_.type; }
    NSPoint locationInWindow() const { return fields_.locationInWindow; }
    NSInteger windowNumber() const { return fields_.windowNumber; }
    // The window with the event's window number, if it still exists.
    std::shared_ptr<NSWindow> window() const;

private:
    Fields fields_;
};

} // namespace quilvaron::appkit
