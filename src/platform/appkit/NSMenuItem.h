#pragma once

#include "appkit/NSControl.h"
#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

namespace quilvaron::appkit {

class NSAttributedString;
class NSImage;
class NSMenu;

// A row of a menu. Choosing it sends its action to its target (held weakly)
// with the item as the sender.
class NSMenuItem : public NSObject {
public:
    NSMenuItem(const QString& title, SEL action, const QString& keyEquivalent);

    static std::shared_ptr<NSMenuItem> separatorItem();
    bool isSeparatorItem() const { return separator_; }

    QString title() const { return title_; }
    QString keyEquivalent() const { return keyEquivalent_; }
    id target() const { return target_.lock(); }
    void setTarget(const id& target) { target_ = target; }
    SEL action() const { return action_; }
    void setAction(SEL action) { action_ = action; }
    id representedObject() const { return representedObject_; }
    void setRepresentedObject(const id& object) { representedObject_ = object; }
    NSControlStateValue state() const { return state_; }
    void setState(NSInteger state) { state_ = NSControlStateValue(state); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    std::shared_ptr<NSImage> image() const { return image_; }
    void setImage(const std::shared_ptr<NSImage>& image) { image_ = image; }
    std::shared_ptr<NSAttributedString> attributedTitle() const { return attributedTitle_; }
    void setAttributedTitle(const std::shared_ptr<NSAttributedString>& title) { attributedTitle_ = title; }
    // Known only by declaration here: the menu includes its items, never the other way round.
    std::shared_ptr<NSMenu> submenu() const { return submenu_; }
    void setSubmenu(const std::shared_ptr<NSMenu>& submenu) { submenu_ = submenu; }
    bool hasSubmenu() const { return submenu_ != nullptr; }

    // Stand-in plumbing: the title as shown, the attributed title's text when there is one.
    QString displayedTitle() const;

private:
    QString title_;
    SEL action_;
    QString keyEquivalent_;
    std::weak_ptr<NSObject> target_;
    id representedObject_;
    NSControlStateValue state_ = NSControlStateValueOff;
    bool enabled_ = true;
    bool separator_ = false;
    std::shared_ptr<NSImage> image_;
    std::shared_ptr<NSAttributedString> attributedTitle_;
    std::shared_ptr<NSMenu> submenu_;
};

} // namespace quilvaron::appkit
