#pragma once

#include "appkit/NSGeometry.h"
#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

namespace quilvaron::appkit {

class NSTrackingArea;
class NSWindow;

enum NSEventType : NSUInteger {
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,
    NSEventTypeMouseEntered = 8,
    NSEventTypeMouseExited = 9,
    NSEventTypeOtherMouseDown = 25,
    NSEventTypeOtherMouseUp = 26,
};

using NSEventMask = unsigned long long;
inline constexpr NSEventMask NSEventMaskFromType(NSEventType type) { return 1ull << type; }
inline constexpr NSEventMask NSEventMaskLeftMouseUp = 1ull << NSEventTypeLeftMouseUp;
inline constexpr NSEventMask NSEventMaskRightMouseUp = 1ull << NSEventTypeRightMouseUp;

using NSEventModifierFlags = NSUInteger;

class NSEvent : public NSObject {
public:
    struct Fields {
        NSEventType type = NSEventTypeLeftMouseDown;
        NSPoint locationInWindow;
        NSTimeInterval timestamp = 0;
        NSInteger windowNumber = 0;
        NSInteger eventNumber = 0;
        NSInteger clickCount = 0;
        std::shared_ptr<NSTrackingArea> trackingArea;
    };

    explicit NSEvent(Fields fields);

    // The pointer in screen coordinates: the position set with
    // EventModel::setMouseLocation, else the desktop pointer's.
    static NSPoint mouseLocation();

    static std::shared_ptr<NSEvent> mouseEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                                       NSTimeInterval time, NSInteger windowNumber, const id& context,
                                                       NSInteger eventNumber, NSInteger clickCount, float pressure);
    static std::shared_ptr<NSEvent> enterExitEventWithType(NSEventType type, NSPoint location,
                                                           NSEventModifierFlags flags, NSTimeInterval time,
                                                           NSInteger windowNumber,
                                                           const std::shared_ptr<NSTrackingArea>& trackingArea);

    NSEventType type() const { return fields_.type; }
    NSPoint locationInWindow() const { return fields_.locationInWindow; }
    NSTimeInterval timestamp() const { return fields_.timestamp; }
    NSInteger windowNumber() const { return fields_.windowNumber; }
    // The window with the event's window number, if it still exists.
    std::shared_ptr<NSWindow> window() const;
    NSInteger eventNumber() const { return fields_.eventNumber; }
    NSInteger clickCount() const { return fields_.clickCount; }
    std::shared_ptr<NSTrackingArea> trackingArea() const { return fields_.trackingArea; }

    // Seconds since the system started, as events are stamped.
    static NSTimeInterval now();

private:
    Fields fields_;
};

} // namespace quilvaron::appkit
