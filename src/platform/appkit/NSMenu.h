#pragma once

#include "appkit/NSGeometry.h"
#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

namespace quilvaron::appkit {

class NSEvent;
class NSMenu;
class NSMenuItem;
class NSView;

class NSMenuDelegate {
public:
    virtual ~NSMenuDelegate() = default;
    virtual void menuWillOpen(const std::shared_ptr<NSMenu>& menu) {}
};

// A menu. On this desktop a menu pops up as a QMenu (built afresh each time
// from the items) and the pop-up calls return when it has closed; the chosen
// item's action is sent after it closed. Every menu and submenu is kept inside
// the visible area of its screen (below the menu bar, MenuPlacement.h). The
// delegate (held weakly) hears menuWillOpen before a menu or submenu opens.
// With automatic enabling on (the default), an item is enabled when its target
// responds to its action (or it has a submenu); off, its own flag counts.
// EventModel::setMenuTracker answers menus without a QMenu (tests).
class NSMenu : public NSObject {
public:
    explicit NSMenu(const QString& title = {});

    QString title() const { return title_; }
    bool autoenablesItems() const { return autoenablesItems_; }
    void setAutoenablesItems(bool autoenables) { autoenablesItems_ = autoenables; }
    std::shared_ptr<NSMenuDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSMenuDelegate>& delegate) { delegate_ = delegate; }

    void addItem(const std::shared_ptr<NSMenuItem>& item);
    NSArray<NSMenuItem> itemArray() const { return items_; }
    NSInteger numberOfItems() const { return NSInteger(items_.size()); }
    std::shared_ptr<NSMenuItem> itemAtIndex(NSInteger index) const;

    // Opens menu at the event's location in its window (or at the pointer)
    // and returns once it has closed.
    static void popUpContextMenu(const std::shared_ptr<NSMenu>& menu, const std::shared_ptr<NSEvent>& event,
                                 const std::shared_ptr<NSView>& view);
    // Opens the menu with its top left corner at location (in view's
    // coordinates; screen coordinates without a view); true when an item was chosen.
    bool popUpMenuPositioningItem(const std::shared_ptr<NSMenuItem>& item, const NSPoint& location,
                                  const std::shared_ptr<NSView>& view);

    // Stand-in plumbing: whether item, in this menu, can be chosen now.
    bool isItemEnabled(const NSMenuItem& item) const;

private:
    // The item chosen, if any (its action already sent).
    std::shared_ptr<NSMenuItem> track(const NSPoint& screenLocation, const std::shared_ptr<NSView>& view, bool context);

    QString title_;
    bool autoenablesItems_ = true;
    std::weak_ptr<NSMenuDelegate> delegate_;
    NSArray<NSMenuItem> items_;
};

} // namespace quilvaron::appkit
