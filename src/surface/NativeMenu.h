#pragma once

// Turns the controller's menu model into a native menu. Every action row
// sends the action to the target with the row as the sender and carries the
// row's id as its represented object; menuItemId reads it back in the target.
// GUI thread only.

#include "MenuItem.h"

#include "foundation/NSObject.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quilvaron {

namespace appkit {
class NSImage;
class NSMenu;
class NSMenuDelegate;
class NSMenuItem;
}

// A new menu titled "quilvaron" for the items; the menu and all its submenus
// get the delegate (null is allowed) and leave enabling to the items.
std::shared_ptr<appkit::NSMenu> buildNSMenu(const QList<MenuItem>& items, const foundation::id& target, foundation::SEL action,
                                            const std::shared_ptr<appkit::NSMenuDelegate>& delegate);

// A copy of the icon of the first running application with exactly that
// bundle identifier that has one, sizePt x sizePt points; null otherwise.
std::shared_ptr<appkit::NSImage> appIconForBundle(const QString& bundleId, double sizePt);

// The id a chosen row carries, when its represented object is a string.
std::optional<QString> menuItemId(const std::shared_ptr<appkit::NSMenuItem>& item);

} // namespace quilvaron
