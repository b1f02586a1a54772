#pragma once

// Control of the pointer, clicks and menu tracking: where the mouse is (and
// the tracking areas it enters and leaves), clicks on views, and who answers a
// menu that pops up. GUI thread.

#include "appkit/NSEvent.h"
#include "appkit/NSGeometry.h"

#include <QList>

#include <functional>
#include <memory>

class QWidget;

namespace quilvaron::appkit {

class NSMenu;
class NSMenuItem;
class NSView;

struct MenuPopUp {
    std::shared_ptr<NSMenu> menu;
    NSPoint location; // screen coordinates of the menu's top left corner
    std::weak_ptr<NSView> view;
    bool contextMenu = false; // popUpContextMenu rather than popUpMenuPositioningItem
};

// Chooses the item a popped-up menu returns (null: the menu is dismissed).
using MenuTracker = std::function<std::shared_ptr<NSMenuItem>(const std::shared_ptr<NSMenu>& menu)>;

class EventModel {
public:
    // The pointer is here from now on (screen coordinates), instead of the desktop pointer.
    static void setMouseLocation(const NSPoint& location);
    // The same, and tracking areas report the pointer entering or leaving them.
    static void moveMouseTo(const NSPoint& location);

    // A press and release at the middle of the view, delivered to the view a
    // click there hits (the deepest subview), as the current event.
    static void click(const std::shared_ptr<NSView>& view, NSEventType downType = NSEventTypeLeftMouseDown);

    // Menus that pop up are answered by tracker at once instead of opening a
    // QMenu for the user (an empty tracker restores that).
    static void setMenuTracker(MenuTracker tracker);
    // Every menu that popped up, in order.
    static QList<MenuPopUp> menuPopUps();

    // The widget that shows a view.
    static QWidget* widgetOf(const std::shared_ptr<NSView>& view);

    static void reset();

    // Stand-in plumbing.
    static void notePopUp(const MenuPopUp& popUp);
    static MenuTracker menuTracker();
};

} // namespace quilvaron::appkit
