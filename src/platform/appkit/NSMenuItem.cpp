#include "appkit/NSMenuItem.h"

#include "appkit/NSAttributedString.h"
#include "appkit/NSMenu.h"

namespace quilvaron::appkit {

NSMenuItem::NSMenuItem(const QString& title, SEL action, const QString& keyEquivalent)
    : title_(title)
    , action_(action)
    , keyEquivalent_(keyEquivalent)
{
}

std::shared_ptr<NSMenuItem> NSMenuItem::separatorItem()
{
    auto item = std::make_shared<NSMenuItem>(QString(), SEL(), QString());
    item->separator_ = true;
    item->enabled_ = false;
    return item;
}

void NSMenuItem::setSubmenu(const std::shared_ptr<NSMenu>& submenu)
{
    if (submenu_)
        submenu_->setSupermenu(nullptr);
    submenu_ = submenu;
    if (submenu_)
        submenu_->setSupermenu(menu_);
}

std::shared_ptr<NSMenu> NSMenuItem::menu() const
{
    return menu_ ? std::static_pointer_cast<NSMenu>(menu_->weak_from_this().lock()) : nullptr;
}

QString NSMenuItem::displayedTitle() const
{
    return attributedTitle_ ? attributedTitle_->string() : title_;
}

} // namespace quilvaron::appkit
