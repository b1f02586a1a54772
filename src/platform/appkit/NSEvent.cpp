#include "appkit/NSEvent.h"

#include "appkit/NSTrackingArea.h"
#include "appkit/PointerState.h"
#include "appkit/ScreenSpace.h"
#include "quartz/CALayer.h"

#include <QCursor>

namespace quilvaron::appkit {

NSEvent::NSEvent(Fields fields) : fields_(std::move(fields))
{
}

NSPoint NSEvent::mouseLocation()
{
    if (const auto& mouse = PointerState::current().mouse)
        return *mouse;
    return ScreenSpace::fromQt(QPointF(QCursor::pos()));
}

NSTimeInterval NSEvent::now()
{
    return quartz::CACurrentMediaTime();
}

namespace {

NSEvent::Fields fields(NSEventType type, NSPoint location, NSEventModifierFlags flags, NSTimeInterval time,
                       NSInteger windowNumber)
{
    NSEvent::Fields f;
    f.type = type;
    f.locationInWindow = location;
    Q_UNUSED(flags);
    f.timestamp = time;
    f.windowNumber = windowNumber;
    return f;
}

} // namespace

std::shared_ptr<NSEvent> NSEvent::mouseEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                                     NSTimeInterval time, NSInteger windowNumber, const id& context,
                                                     NSInteger eventNumber, NSInteger clickCount, float pressure)
{
    Q_UNUSED(context);
    Fields f = fields(type, location, flags, time, windowNumber);
    f.eventNumber = eventNumber;
    f.clickCount = clickCount;
    Q_UNUSED(pressure);
    return std::make_shared<NSEvent>(f);
}

std::shared_ptr<NSEvent> NSEvent::enterExitEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                                         NSTimeInterval time, NSInteger windowNumber,
                                                         const std::shared_ptr<NSTrackingArea>& trackingArea)
{
    Fields f = fields(type, location, flags, time, windowNumber);
    f.trackingArea = trackingArea;
    return std::make_shared<NSEvent>(f);
}

// window() is defined with the windows (NSWindow.cpp), which know their numbers.

} // namespace quilvaron::appkit
