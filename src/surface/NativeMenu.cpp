/*
 * Builds native menus from the menu model and reads a row's id back. buildNSMenu makes the top
 * menu and fills it through populateMenu, which calls itself for submenus and passes the same
 * target, action and delegate down. The id travels as the row's represented object, so the target
 * needs only the sender and menuItemId to learn what was chosen.
 */
#include "NativeMenu.h"

#include "appkit/NSAttributedString.h"
#include "appkit/NSColor.h"
#include "appkit/NSFont.h"
#include "appkit/NSImage.h"
#include "appkit/NSMenu.h"
#include "appkit/NSMenuItem.h"
#include "appkit/NSRunningApplication.h"
#include "foundation/NSString.h"
#include "appkit/NSWorkspace.h"

namespace quilvaron {
namespace {

using namespace quilvaron::appkit;

constexpr double kMenuIconSizePt = 16.0;

std::shared_ptr<NSMenu> emptyMenu(const QString& title, const std::shared_ptr<NSMenuDelegate>& delegate)
{
    auto menu = std::make_shared<NSMenu>(title);
    // With automatic enabling on, AppKit would decide each row's state from its target and
    // override the setEnabled call in populateMenu.
    menu->setAutoenablesItems(false);
    menu->setDelegate(delegate);
    return menu;
}

// The title, then the detail in the smaller grey menu font.
std::shared_ptr<NSAttributedString> titleWithDetail(const QString& title, const QString& detail)
{
    auto text = std::make_shared<NSMutableAttributedString>(title);
    const NSAttributes detailAttributes{
        {NSForegroundColorAttributeName, NSColor::secondaryLabelColor()},
        {NSFontAttributeName, NSFont::menuFontOfSize(NSFont::smallSystemFontSize())},
    };
    // Only the appended part carries the attributes. The title "Output" with the detail "48 kHz"
    // reads "Output   48 kHz", the gap belonging to the detail.
    text->appendAttributedString(std::make_shared<NSAttributedString>(QStringLiteral("   ") + detail, detailAttributes));
    return text;
}

void populateMenu(NSMenu& menu, const QList<MenuItem>& items, const id& target, SEL action,
                  const std::shared_ptr<NSMenuDelegate>& delegate)
{
    for (const MenuItem& entry : items) {
        // A separator uses nothing else from its entry.
        if (entry.kind == MenuItem::Separator) {
            menu.addItem(NSMenuItem::separatorItem());
            continue;
        }
        auto item = std::make_shared<NSMenuItem>(entry.title, SEL(), QString());
        // A submenu row gets no target, action, id or check mark, so only its children can be
        // reported as chosen. Enabling, icon and detail below apply to both kinds.
        if (entry.kind == MenuItem::Submenu) {
            auto submenu = emptyMenu(entry.title, delegate);
            populateMenu(*submenu, entry.children, target, action, delegate);
            item->setSubmenu(submenu);
        } else {
            item->setTarget(target);
            item->setAction(action);
            item->setRepresentedObject(NSString::fromQString(entry.id));
            item->setState(entry.checked ? NSControlStateValueOn : NSControlStateValueOff);
        }
        item->setEnabled(entry.enabled);
        if (auto icon = appIconForBundle(entry.iconBundleId, kMenuIconSizePt))
            item->setImage(icon);
        if (!entry.detail.isEmpty())
            item->setAttributedTitle(titleWithDetail(entry.title, entry.detail));
        menu.addItem(item);
    }
}

} // namespace

std::shared_ptr<appkit::NSMenu> buildNSMenu(const QList<MenuItem>& items, const foundation::id& target, foundation::SEL action,
                                            const std::shared_ptr<appkit::NSMenuDelegate>& delegate)
{
    auto menu = emptyMenu(QStringLiteral("quilvaron"), delegate);
    populateMenu(*menu, items, target, action, delegate);
    return menu;
}

std::shared_ptr<appkit::NSImage> appIconForBundle(const QString& bundleId, double sizePt)
{
    if (bundleId.isEmpty())
        return nullptr;
    for (const auto& application : NSWorkspace::sharedWorkspace()->runningApplications()) {
        // An application without an icon is passed over, so a later one with the same identifier
        // can still match.
        if (application->bundleIdentifier() == bundleId && application->icon()) {
            // The size is set on a copy, because resizing the application's own icon object would
            // change it for its other users.
            auto icon = application->icon()->copy();
            icon->setSize(NSMakeSize(sizePt, sizePt));
            return icon;
        }
    }
    return nullptr;
}

std::optional<QString> menuItemId(const std::shared_ptr<appkit::NSMenuItem>& item)
{
    // The cast yields null for a missing item, a row without a represented object or one that is
    // not a string.
    auto represented = std::dynamic_pointer_cast<NSString>(item ? item->representedObject() : nullptr);
    if (!represented)
        return std::nullopt;
    return represented->toQString();
}

} // namespace quilvaron
