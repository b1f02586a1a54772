#include "appkit/EventModel.h"

#include "appkit/NSApplication.h"
#include "appkit/NSTrackingArea.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"
#include "appkit/ScreenSpace.h"

#include <QCursor>

#include <optional>

namespace quilvaron::appkit {
namespace {

struct EventState {
    std::optional<NSPoint> mouse;
    MenuTracker tracker;
    QList<MenuPopUp> popUps;
    NSInteger eventNumber = 0;
};

EventState& state()
{
    static EventState s;
    return s;
}

bool shownInWindow(const std::shared_ptr<NSView>& view)
{
    for (auto v = view; v; v = v->superview())
        if (v->isHidden())
            return false;
    return true;
}

struct Crossing {
    std::shared_ptr<NSTrackingArea> area;
    std::shared_ptr<NSWindow> window;
    bool entered;
};

void collect(const std::shared_ptr<NSView>& view, const std::shared_ptr<NSWindow>& window, const NSPoint& where,
             std::vector<Crossing>& out)
{
    const bool active = NSApp()->isActive();
    const bool windowShown = window->isVisible() && !window->ignoresMouseEvents();
    for (const auto& area : view->trackingAreas()) {
        if (!(area->options() & NSTrackingMouseEnteredAndExited))
            continue;
        const bool live = (area->options() & NSTrackingActiveAlways) || active;
        const NSRect rect = (area->options() & NSTrackingInVisibleRect) ? view->visibleRect() : area->rect();
        const bool inside = live && windowShown && shownInWindow(view)
            && NSPointInRect(where, view->convertRectToScreen(rect));
        if (inside != area->isMouseInside()) {
            area->setMouseInside(inside);
            out.push_back({area, window, inside});
        }
    }
    for (const auto& sub : view->subviews())
        collect(sub, window, where, out);
}

} // namespace

void EventModel::setMouseLocation(const NSPoint& location)
{
    state().mouse = location;
}

void EventModel::moveMouseTo(const NSPoint& location)
{
    setMouseLocation(location);
    pointerMoved();
}

void EventModel::followPointer()
{
    state().mouse.reset();
}

NSPoint NSEvent::mouseLocation()
{
    return EventModel::mouseLocation();
}

NSPoint EventModel::mouseLocation()
{
    if (state().mouse)
        return *state().mouse;
    return ScreenSpace::fromQt(QPointF(QCursor::pos()));
}

void EventModel::pointerMoved()
{
    const NSPoint where = mouseLocation();
    std::vector<Crossing> crossings;
    for (const auto& window : NSWindow::windows())
        if (auto content = window->contentView())
            collect(content, window, where, crossings);
    // Leaving comes before entering, as the pointer moves from one to the other.
    std::stable_partition(crossings.begin(), crossings.end(), [](const Crossing& c) { return !c.entered; });
    for (const Crossing& c : crossings) {
        auto owner = c.area->owner();
        if (!owner)
            continue;
        const NSRect inWindow = c.window->convertRectFromScreen(NSMakeRect(where.x, where.y, 0, 0));
        auto event = NSEvent::enterExitEventWithType(c.entered ? NSEventTypeMouseEntered : NSEventTypeMouseExited,
                                                     inWindow.origin, 0, NSEvent::now(), c.window->windowNumber(), c.area);
        NSApp()->sendEvent(event, *owner);
    }
}

void EventModel::deliverMouseEvent(const std::shared_ptr<NSView>& view, NSEventType type, const NSPoint& locationInView,
                                   NSInteger clickCount)
{
    if (!view)
        return;
    auto window = view->window();
    const NSPoint inWindow = view->convertPointToView(locationInView, nullptr);
    auto event = NSEvent::mouseEventWithType(type, inWindow, 0, NSEvent::now(), window ? window->windowNumber() : 0,
                                             nullptr, ++state().eventNumber, clickCount,
                                             type == NSEventTypeLeftMouseUp || type == NSEventTypeRightMouseUp ? 0.0f : 1.0f);
    NSApp()->sendEvent(event, *view);
}

void EventModel::click(const std::shared_ptr<NSView>& view, NSEventType downType)
{
    if (!view)
        return;
    const NSRect b = view->bounds();
    const NSPoint middle = NSMakePoint(NSMidX(b), NSMidY(b));
    std::shared_ptr<NSView> target = view;
    NSPoint local = middle;
    if (auto window = view->window(); window && window->contentView()) {
        const NSPoint inWindow = view->convertPointToView(middle, nullptr);
        if (auto hit = window->contentView()->hitTest(inWindow)) {
            target = hit;
            local = hit->convertPointFromView(inWindow, nullptr);
        }
    }
    const NSEventType upType = downType == NSEventTypeRightMouseDown ? NSEventTypeRightMouseUp
        : downType == NSEventTypeOtherMouseDown                    ? NSEventTypeOtherMouseUp
                                                                   : NSEventTypeLeftMouseUp;
    deliverMouseEvent(target, downType, local, 1);
    deliverMouseEvent(target, upType, local, 1);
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

void EventModel::clearMenuPopUps()
{
    state().popUps.clear();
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
    state().mouse.reset();
    state().tracker = nullptr;
    state().popUps.clear();
}

} // namespace quilvaron::appkit
