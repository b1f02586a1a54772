/*
 * Builds menu rows, separators included, and picks which of a row's two titles is displayed.
 */
#include "appkit/NSMenuItem.h"

#include "appkit/NSAttributedString.h"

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
    // A menu with automatic enabling off goes by this flag, so the line starts out disabled.
    item->enabled_ = false;
    return item;
}

QString NSMenuItem::displayedTitle() const
{
    return attributedTitle_ ? attributedTitle_->string() : title_;
}

} // namespace quilvaron::appkit
