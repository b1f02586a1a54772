#pragma once

#include "appkit/NSControl.h"

#include <functional>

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

    // The width the image and the title need, padding included.
    CGFloat fittingWidth() const;

    void drawRect(const NSRect& dirtyRect) override;

    // Stand-in plumbing: told when the fitting width may have changed.
    void setContentChangedHandler(std::function<void()> handler) { contentChanged_ = std::move(handler); }

private:
    void contentChanged();

    std::shared_ptr<NSImage> image_;
    QString title_;
    std::function<void()> contentChanged_;
};

// The button of a status item.
class NSStatusBarButton : public NSButton {
public:
    using NSButton::NSButton;
};

} // namespace quilvaron::appkit
