#pragma once

#include "appkit/NSControl.h"

namespace quilvaron::appkit {

class NSImage;

// A button that shows its image (centred, at its size) and its title.
class NSButton : public NSControl {
public:
    using NSControl::NSControl;

    std::shared_ptr<NSImage> image() const { return image_; }
    void setImage(const std::shared_ptr<NSImage>& image);
    QString title() const { return title_; }
    void setTitle(const QString& title);

    void drawRect(const NSRect& dirtyRect) override;

private:
    std::shared_ptr<NSImage> image_;
    QString title_;
};

// The button of a status item.
class NSStatusBarButton : public NSButton {
public:
    using NSButton::NSButton;
};

} // namespace quilvaron::appkit
