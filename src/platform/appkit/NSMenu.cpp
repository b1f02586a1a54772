/*
 * Holds menu items and runs a pop-up from opening to action. Both pop-up calls work out a screen
 * point and hand it to track, which tells the delegate, lets either an installed tracker or a
 * QMenu make the choice, and sends the chosen item's action. The QMenu is a throwaway copy built
 * for one showing, and submenus are filled only as they open, so delegates can change items just
 * before they are read.
 */
#include "appkit/NSMenu.h"

#include "appkit/EventModel.h"
#include "appkit/NSApplication.h"
#include "appkit/NSEvent.h"
#include "appkit/MenuPlacement.h"
#include "appkit/NSImage.h"
#include "appkit/NSMenuItem.h"
#include "appkit/Foundation.h"
#include "foundation/NSRunLoop.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"
#include "appkit/ScreenSpace.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace quilvaron::appkit {
namespace {

// Qt takes a single & as a shortcut marker, so "Save & Quit" must become "Save && Quit" to show as
// written.
QString escaped(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QIcon iconOf(const NSImage& image)
{
    const QImage pixels = image.qImage();
    if (pixels.isNull())
        return {};
    const NSSize size = image.size();
    QPixmap pixmap = QPixmap::fromImage(pixels);
    // The larger ratio makes the picture fit within its size without distortion. 32 by 32 pixels
    // at 16 by 16 points give ratio 2; 32 by 16 pixels there also give 2 and show as 16 by 8.
    if (size.width > 0 && size.height > 0)
        pixmap.setDevicePixelRatio(std::max(pixels.width() / size.width, pixels.height() / size.height));
    return QIcon(pixmap);
}

void opened(const std::shared_ptr<NSMenu>& menu)
{
    if (auto delegate = menu->delegate())
        delegate->menuWillOpen(menu);
}

// Fills a QMenu from an NSMenu; chosen receives the item picked.
void populate(QMenu& qmenu, const std::shared_ptr<NSMenu>& menu, std::shared_ptr<NSMenuItem>& chosen)
{
    // A submenu is filled again at every opening, so the earlier entries, or the placeholder, must
    // go first.
    qmenu.clear();
    for (const auto& item : menu->itemArray()) {
        if (item->isSeparatorItem()) {
            qmenu.addSeparator();
            continue;
        }
        QAction* action;
        if (auto submenu = item->submenu()) {
            auto* sub = new QMenu(escaped(item->displayedTitle()), &qmenu);
            keepInVisibleArea(*sub);
            // chosen is captured by reference, so the caller's variable must outlive the QMenu.
            // The delegate is told before populate reads the items.
            QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, submenu, &chosen] {
                opened(submenu);
                populate(*sub, submenu, chosen);
            });
            // A placeholder, so that Qt shows the submenu arrow before the first opening.
            sub->addAction(QString())->setVisible(false);
            action = qmenu.addMenu(sub);
        } else {
            action = qmenu.addAction(escaped(item->displayedTitle()));
            // Held weakly, so an item released while the menu is open comes back as null and
            // counts as no choice.
            std::weak_ptr<NSMenuItem> weak = item;
            QObject::connect(action, &QAction::triggered, action, [weak, &chosen] { chosen = weak.lock(); });
        }
        action->setEnabled(menu->isItemEnabled(*item));
        // Only an item that is on is made checkable; the others show no check box.
        if (item->state() == NSControlStateValueOn && !item->hasSubmenu()) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (auto image = item->image())
            action->setIcon(iconOf(*image));
    }
}

// Whether item lies in menu or in one of its submenus; path gets the submenus
// from menu down to the one that holds it.
bool findItem(const std::shared_ptr<NSMenu>& menu, const NSMenuItem& item, NSArray<NSMenu>& path)
{
    for (const auto& i : menu->itemArray()) {
        if (i.get() == &item)
            return true;
        if (auto sub = i->submenu()) {
            // Pushed before the descent and popped if it fails, so path ends up holding only the
            // successful branch. An item directly in the top menu leaves it empty.
            path.push_back(sub);
            if (findItem(sub, item, path))
                return true;
            path.pop_back();
        }
    }
    return false;
}

} // namespace

NSMenu::NSMenu(const QString& title) : title_(title)
{
}

void NSMenu::addItem(const std::shared_ptr<NSMenuItem>& item)
{
    if (item)
        items_.push_back(item);
}

std::shared_ptr<NSMenuItem> NSMenu::itemAtIndex(NSInteger index) const
{
    if (index < 0 || index >= numberOfItems())
        return nullptr;
    return items_[std::size_t(index)];
}

// Separators are never enabled. With automatic enabling off, the item's own flag decides; with it
// on, that flag is ignored: a submenu item is enabled, and any other needs an action and a living
// target that responds to it.
bool NSMenu::isItemEnabled(const NSMenuItem& item) const
{
    if (item.isSeparatorItem())
        return false;
    if (!autoenablesItems_)
        return item.isEnabled();
    if (item.hasSubmenu())
        return true;
    auto target = item.target();
    return item.action() && target && target->respondsToSelector(item.action());
}

void NSMenu::popUpContextMenu(const std::shared_ptr<NSMenu>& menu, const std::shared_ptr<NSEvent>& event,
                              const std::shared_ptr<NSView>& view)
{
    if (!menu)
        return;
    // The pointer's position is the last resort, after the event's place in its window and then
    // the view's origin.
    NSPoint location = NSEvent::mouseLocation();
    if (auto window = event ? event->window() : nullptr) {
        const NSPoint p = event->locationInWindow();
        location = window->convertRectToScreen(NSMakeRect(p.x, p.y, 0, 0)).origin;
    } else if (view && view->window()) {
        location = view->convertRectToScreen(NSZeroRect).origin;
    }
    menu->track(location, view, true);
}

bool NSMenu::popUpMenuPositioningItem(const std::shared_ptr<NSMenuItem>& item, const NSPoint& location,
                                      const std::shared_ptr<NSView>& view)
{
    Q_UNUSED(item);
    // With a view, location is in that view's coordinates; without one it is already on the
    // screen.
    const NSPoint where = view ? view->convertRectToScreen(NSMakeRect(location.x, location.y, 0, 0)).origin : location;
    return track(where, view, false) != nullptr;
}

std::shared_ptr<NSMenuItem> NSMenu::track(const NSPoint& screenLocation, const std::shared_ptr<NSView>& view, bool context)
{
    auto self = this->self<NSMenu>();
    if (!self)
        return nullptr;
    EventModel::notePopUp({self, screenLocation, view, context});
    std::shared_ptr<NSMenuItem> chosen;
    NSArray<NSMenu> path; // the submenus down to the chosen item's menu
    {
        // The tracking mode ends with this block, so the action below is sent after it.
        NSRunLoop::ModeScope tracking(NSEventTrackingRunLoopMode);
        opened(self);
        // An installed tracker picks the item instead of a QMenu. Submenus on the way to its
        // choice are announced afterwards, where the QMenu announces each as it opens.
        if (auto tracker = EventModel::menuTracker()) {
            chosen = tracker(self);
            if (chosen && !findItem(self, *chosen, path))
                chosen.reset();
            for (const auto& sub : path)
                opened(sub);
        } else {
            QMenu qmenu;
            qmenu.setTitle(title_);
            keepInVisibleArea(qmenu);
            populate(qmenu, self, chosen);
            const QPointF at = ScreenSpace::toQt(screenLocation);
            // exec blocks until the menu closes, and by then the triggered handler has set chosen.
            qmenu.exec(QPoint(int(std::lround(at.x())), int(std::lround(at.y()))));
            // A delegate may have taken the item out while the menu was open, so it must still be
            // found; this also fills path.
            if (chosen && !findItem(self, *chosen, path))
                chosen.reset();
        }
    }
    if (!chosen || chosen->hasSubmenu())
        return nullptr;
    // Whether the item is enabled depends on the menu that directly holds it, as each has its own
    // automatic enabling setting. The check is made again because a tracker can return a disabled
    // item.
    const auto& holder = path.empty() ? self : path.back();
    if (!holder->isItemEnabled(*chosen))
        return nullptr;
    NSApp()->sendAction(chosen->action(), chosen->target(), chosen);
    // The item is returned whether or not the target handled the action.
    return chosen;
}

} // namespace quilvaron::appkit
