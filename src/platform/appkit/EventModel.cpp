/*
 * Plays the part of the pointer and of the user answering menus. A click is aimed by hit testing
 * through the view's window and then handed to NSWindow as a press and a release. The pointer
 * position sits in the shared PointerState, while the menu tracker and the list of noted pop-ups
 * are kept in a static here until reset().
 */
#include "appkit/EventModel.h"

#include "appkit/NSView.h"
#include "appkit/NSWindow.h"
#include "appkit/PointerState.h"

namespace quilvaron::appkit {
namespace {

struct EventState {
    MenuTracker tracker;
    QList<MenuPopUp> popUps;
};

EventState& state()
{
    static EventState s;
    return s;
}

} // namespace

void EventModel::setMouseLocation(const NSPoint& location)
{
    PointerState::current().mouse = location;
}

void EventModel::moveMouseTo(const NSPoint& location)
{
    setMouseLocation(location);
    // Runs after the new location is stored, because the call carries no position of its own.
    NSWindow::pointerMoved();
}

void EventModel::click(const std::shared_ptr<NSView>& view, NSEventType downType)
{
    if (!view)
        return;
    const NSRect b = view->bounds();
    const NSPoint middle = NSMakePoint(NSMidX(b), NSMidY(b));
    std::shared_ptr<NSView> target = view;
    NSPoint local = middle;
    // Without a window or content view, or when nothing is hit, the click stays on the given view
    // at its middle: (50, 20) for bounds of 100 by 40 at the origin.
    if (auto window = view->window(); window && window->contentView()) {
        const NSPoint inWindow = view->convertPointToView(middle, nullptr);
        if (auto hit = window->contentView()->hitTest(inWindow)) {
            target = hit;
            local = hit->convertPointFromView(inWindow, nullptr);
        }
    }
    const NSEventType upType = downType == NSEventTypeRightMouseDown ? NSEventTypeRightMouseUp : NSEventTypeLeftMouseUp;
    NSWindow::deliverMouseEvent(target, downType, local);
    // The release goes to the view chosen before the press, even if handling the press moved or
    // covered it.
    NSWindow::deliverMouseEvent(target, upType, local);
}

void EventModel::setMenuTracker(MenuTracker tracker)
{
    state().tracker = std::move(tracker);
}

MenuTracker EventModel::menuTracker()
{
    return state().tracker;
}

QList<MenuPopUp> EventModel::menuPopUps()
{
    return state().popUps;
}

void EventModel::notePopUp(const MenuPopUp& popUp)
{
    state().popUps.append(popUp);
}

QWidget* EventModel::widgetOf(const std::shared_ptr<NSView>& view)
{
    return view ? view->widget() : nullptr;
}

void EventModel::reset()
{
    PointerState::current().mouse.reset();
    state().tracker = nullptr;
    state().popUps.clear();
}

} // namespace quilvaron::appkit
