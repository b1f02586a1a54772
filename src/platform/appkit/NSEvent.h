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
    NSEventTypeMouseMoved = 5,
    NSEventTypeLeftMouseDragged = 6,
    NSEventTypeRightMouseDragged = 7,
    NSEventTypeMouseEntered = 8,
    NSEventTypeMouseExited = 9,
    NSEventTypeOtherMouseDown = 25,
    NSEventTypeOtherMouseUp = 26,
};

using NSEventMask = unsigned long long;
inline constexpr NSEventMask NSEventMaskFromType(NSEventType type) { return 1ull << type; }
inline constexpr NSEventMask NSEventMaskLeftMouseDown = 1ull << NSEventTypeLeftMouseDown;
inline constexpr NSEventMask NSEventMaskLeftMouseUp = 1ull << NSEventTypeLeftMouseUp;
inline constexpr NSEventMask NSEventMaskRightMouseDown = 1ull << NSEventTypeRightMouseDown;
inline constexpr NSEventMask NSEventMaskRightMouseUp = 1ull << NSEventTypeRightMouseUp;
inline constexpr NSEventMask NSEventMaskOtherMouseDown = 1ull << NSEventTypeOtherMouseDown;
inline constexpr NSEventMask NSEventMaskOtherMouseUp = 1ull << NSEventTypeOtherMouseUp;

using NSEventModifierFlags = NSUInteger;
inline constexpr NSEventModifierFlags NSEventModifierFlagShift = 1ul << 17;
inline constexpr NSEventModifierFlags NSEventModifierFlagControl = 1ul << 18;
inline constexpr NSEventModifierFlags NSEventModifierFlagOption = 1ul << 19;
inline constexpr NSEventModifierFlags NSEventModifierFlagCommand = 1ul << 20;

class NSEvent : public NSObject {
public:
    struct Fields {
        NSEventType type = NSEventTypeLeftMouseDown;
        NSPoint locationInWindow;
        NSEventModifierFlags modifierFlags = 0;
        NSTimeInterval timestamp = 0;
        NSInteger windowNumber = 0;
        NSInteger eventNumber = 0;
        NSInteger clickCount = 0;
        float pressure = 0;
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
    NSEventModifierFlags modifierFlags() const { return fields_.modifierFlags; }
    NSTimeInterval timestamp() const { return fields_.timestamp; }
    NSInteger windowNumber() const { return fields_.windowNumber; }
    // The window with the event's window number, if it still exists.
    std::shared_ptr<NSWindow> window() const;
    NSInteger eventNumber() const { return fields_.eventNumber; }
    NSInteger clickCount() const { return fields_.clickCount; }
    float pressure() const { return fields_.pressure; }
    std::shared_ptr<NSTrackingArea> trackingArea() const { return fields_.trackingArea; }

    // Seconds since the system started, as events are stamped.
    static NSTimeInterval now();

private:
    Fields fields_;
};

} // namespace quilvaron::appkit
