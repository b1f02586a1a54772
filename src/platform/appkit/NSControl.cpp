/*
 * Turns mouse events into target-action messages. All four mouse handlers go through track, which
 * filters by the send-on mask and the pointer's place before NSApplication sends the action.
 */
#include "appkit/NSControl.h"

#include "appkit/NSApplication.h"

namespace quilvaron::appkit {

NSEventMask NSControl::sendActionOn(NSEventMask mask)
{
    const NSEventMask previous = sendActionOn_;
    sendActionOn_ = mask;
    return previous;
}

void NSControl::track(const std::shared_ptr<NSEvent>& event)
{
    // Each event type is one bit: left mouse up is type 2, so bit 4. Under the default mask a left
    // press, bit 2, is ignored.
    if (!event || !(sendActionOn_ & NSEventMaskFromType(event->type())))
        return;
    const bool up = event->type() == NSEventTypeLeftMouseUp || event->type() == NSEventTypeRightMouseUp;
    // Releasing outside cancels the click. The null view means the point is converted from window
    // coordinates.
    if (up && !NSPointInRect(convertPointFromView(event->locationInWindow(), nullptr), bounds()))
        return;
    auto keep = self<NSControl>(); // the action may release this control
    NSApp()->sendAction(action_, target(), keep);
}

void NSControl::mouseDown(const std::shared_ptr<NSEvent>& event) { track(event); }
void NSControl::mouseUp(const std::shared_ptr<NSEvent>& event) { track(event); }
void NSControl::rightMouseDown(const std::shared_ptr<NSEvent>& event) { track(event); }
void NSControl::rightMouseUp(const std::shared_ptr<NSEvent>& event) { track(event); }

} // namespace quilvaron::appkit
