#pragma once

#include "appkit/NSView.h"

namespace quilvaron {

class MacBarPresenter;

// The layer-backed view inside the status item's button. It never draws
// itself: its layer shows each presented frame centred at its own size,
// clipped to the view. It reports window and backing-scale changes to its
// presenter (a plain, non-owning pointer).
class KTBarView : public appkit::NSView {
public:
    explicit KTBarView(const appkit::NSRect& frame);

    MacBarPresenter* presenter() const { return presenter_; }
    void setPresenter(MacBarPresenter* presenter) { presenter_ = presenter; }

    bool wantsUpdateLayer() const override { return true; }
    void viewDidChangeBackingProperties() override;
    void viewDidMoveToWindow() override;

private:
    MacBarPresenter* presenter_ = nullptr;
};

} // namespace quilvaron
