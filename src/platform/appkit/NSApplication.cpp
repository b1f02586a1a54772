/*
 * Holds the application object and passes activation, termination, actions and mouse events on to
 * their receivers. The active flag, request count and terminate handler are kept in
 * ApplicationState, shared with the control interface, while the current event is a member here.
 */
#include "appkit/NSApplication.h"
#include "appkit/NSView.h"

#include "appkit/ApplicationState.h"
#include "appkit/NSEvent.h"

#include <QCoreApplication>

namespace quilvaron::appkit {

std::shared_ptr<NSApplication> NSApplication::sharedApplication()
{
    static const auto app = std::make_shared<NSApplication>();
    return app;
}

std::shared_ptr<NSApplication> NSApp()
{
    return NSApplication::sharedApplication();
}

void NSApplication::activateIgnoringOtherApps(bool flag)
{
    ApplicationState& state = ApplicationState::current();
    // Counted before the check below, so a request made while already active still counts.
    if (flag)
        ++state.activationRequests;
    if (state.active)
        return;
    // Set before posting, so an observer that asks isActive() gets true and one that activates
    // again returns early.
    state.active = true;
    NSNotificationCenter::defaultCenter()->postNotificationName(NSApplicationDidBecomeActiveNotification, self<NSApplication>());
}

bool NSApplication::isActive() const
{
    return ApplicationState::current().active;
}

void NSApplication::terminate(const id& sender)
{
    Q_UNUSED(sender);
    NSNotificationCenter::defaultCenter()->postNotificationName(NSApplicationWillTerminateNotification, self<NSApplication>());
    // Works on a copy, so a handler may replace or clear terminateHandler while it runs.
    if (const auto handler = ApplicationState::current().terminateHandler)
        handler();
    else
        QCoreApplication::quit();
}

bool NSApplication::sendAction(SEL action, const id& target, const id& sender)
{
    // False here means that nothing was sent.
    if (!action || !target)
        return false;
    return action.performOn(target.get(), sender);
}

void NSApplication::sendEvent(const std::shared_ptr<NSEvent>& event, NSView& receiver)
{
    if (!event)
        return;
    // The handler may open a menu that sends events of its own.
    const auto previous = std::exchange(currentEvent_, event);
    switch (event->type()) {
    case NSEventTypeLeftMouseDown:
        receiver.mouseDown(event);
        break;
    case NSEventTypeLeftMouseUp:
        receiver.mouseUp(event);
        break;
    case NSEventTypeRightMouseDown:
        receiver.rightMouseDown(event);
        break;
    case NSEventTypeRightMouseUp:
        receiver.rightMouseUp(event);
        break;
    case NSEventTypeMouseEntered:
        receiver.mouseEntered(event);
        break;
    case NSEventTypeMouseExited:
        receiver.mouseExited(event);
        break;
    default:
        break;
    }
    // Restores the outer event after a nested one, or the earlier value once the outermost event
    // is done.
    currentEvent_ = previous;
}

} // namespace quilvaron::appkit
