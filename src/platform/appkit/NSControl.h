#pragma once

#include "appkit/NSEvent.h"
#include "appkit/NSView.h"

namespace quilvaron::appkit {

enum NSControlStateValue : NSInteger {
    NSControlStateValueOff = 0,
    NSControlStateValueOn = 1,
};

// A view that sends its action to its target (held weakly) on the mouse
// events of its send-on mask (left mouse up by default); an up event counts
// only inside the control.
class NSControl : public NSView {
public:
    using NSView::NSView;

    id target() const { return target_.lock(); }
    void setTarget(const id& target) { target_ = target; }
    SEL action() const { return action_; }
    void setAction(SEL action) { action_ = action; }
    // Returns the previous mask.
    NSEventMask sendActionOn(NSEventMask mask);
    NSEventMask sendActionOnMask() const { return sendActionOn_; }

    bool isFlipped() const override { return true; }

    void mouseDown(const std::shared_ptr<NSEvent>& event) override;
    void mouseUp(const std::shared_ptr<NSEvent>& event) override;
    void rightMouseDown(const std::shared_ptr<NSEvent>& event) override;
    void rightMouseUp(const std::shared_ptr<NSEvent>& event) override;

private:
    void track(const std::shared_ptr<NSEvent>& event);

    std::weak_ptr<NSObject> target_;
    SEL action_;
    NSEventMask sendActionOn_ = NSEventMaskLeftMouseUp;
};

} // namespace quilvaron::appkit
