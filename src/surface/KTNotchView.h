#pragma once

#include "appkit/NSView.h"
#include "quartz/CALayer.h"

#include <memory>

namespace quilvaron {

class MacNotchPresenter;

// The notch panel's content view: black, with rounded bottom corners, and a
// strip layer that shows the frames. It reports the pointer entering and
// leaving it, clicks and right clicks to its presenter.
class KTNotchView : public appkit::NSView {
public:
    explicit KTNotchView(const appkit::NSRect& frame);

    // Not owned; cleared by the presenter before it lets the view go.
    MacNotchPresenter* presenter() const { return presenter_; }
    void setPresenter(MacNotchPresenter* presenter) { presenter_ = presenter; }

    const std::shared_ptr<quartz::CALayer>& stripLayer() const { return stripLayer_; }

    bool isFlipped() const override { return false; }
    bool wantsUpdateLayer() const override { return false; }
    void drawRect(const appkit::NSRect&) override {}
    void updateTrackingAreas() override;

    void mouseEntered(const std::shared_ptr<appkit::NSEvent>& event) override;
    void mouseExited(const std::shared_ptr<appkit::NSEvent>& event) override;
    void mouseDown(const std::shared_ptr<appkit::NSEvent>& event) override;
    void rightMouseDown(const std::shared_ptr<appkit::NSEvent>& event) override;

private:
    MacNotchPresenter* presenter_ = nullptr;
    std::shared_ptr<quartz::CALayer> stripLayer_;
    std::shared_ptr<appkit::NSTrackingArea> trackingArea_;
};

} // namespace quilvaron
