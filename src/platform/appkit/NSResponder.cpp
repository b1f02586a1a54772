/*
 * Passes mouse presses, releases and moves along the responder chain. Each of these handlers calls
 * the same handler on nextResponder(), so an event climbs until an override keeps it or a
 * responder has no next one, where it is dropped.
 */
#include "appkit/NSResponder.h"

namespace quilvaron::appkit {

void NSResponder::mouseDown(const std::shared_ptr<NSEvent>& event)
{
    if (auto next = nextResponder())
        next->mouseDown(event);
}

void NSResponder::mouseUp(const std::shared_ptr<NSEvent>& event)
{
    if (auto next = nextResponder())
        next->mouseUp(event);
}

void NSResponder::rightMouseDown(const std::shared_ptr<NSEvent>& event)
{
    if (auto next = nextResponder())
        next->rightMouseDown(event);
}

void NSResponder::rightMouseUp(const std::shared_ptr<NSEvent>& event)
{
    if (auto next = nextResponder())
        next->rightMouseUp(event);
}

void NSResponder::otherMouseDown(const std::shared_ptr<NSEvent>& event)
{
    if (auto next = nextResponder())
        next->otherMouseDown(event);
}

void NSResponder::otherMouseUp(const std::shared_ptr<NSEvent>& event)
{
    if (auto next = nextResponder())
        next->otherMouseUp(event);
}

void NSResponder::mouseMoved(const std::shared_ptr<NSEvent>& event)
{
    if (auto next = nextResponder())
        next->mouseMoved(event);
}

// Does not climb: forwarding would tell a next responder that the pointer had entered an area it
// does not own.
void NSResponder::mouseEntered(const std::shared_ptr<NSEvent>&)
{
}

void NSResponder::mouseExited(const std::shared_ptr<NSEvent>&)
{
}

} // namespace quilvaron::appkit
