#pragma once

// The senders' classes are complete here: a selector of these methods records them.
#include "appkit/NSMenu.h"
#include "appkit/NSMenuItem.h"
#include "appkit/NSNotificationCenter.h"
#include "appkit/NSObject.h"
#include "quartz/CADisplayLink.h"

#include <memory>

namespace quilvaron {

class MacBarPresenter;

// The status item's AppKit companion: it receives the button's clicks, the
// display link's ticks, the menu's callbacks and the screen and occlusion
// notifications, and turns them into the presenter's signals. The presenter
// pointer is plain and non-owning; every method does nothing once it is
// cleared (after remove).
class KTPresenterHook : public appkit::NSObject, public appkit::NSMenuDelegate {
public:
    MacBarPresenter* presenter() const { return presenter_; }
    void setPresenter(MacBarPresenter* presenter) { presenter_ = presenter; }

    void step(const std::shared_ptr<quartz::CADisplayLink>& displayLink);
    void statusItemClicked(const appkit::id& sender);
    void menuItemChosen(const std::shared_ptr<appkit::NSMenuItem>& sender);
    void menuWillOpen(const std::shared_ptr<appkit::NSMenu>& menu) override;
    void screenParametersChanged(const std::shared_ptr<appkit::NSNotification>& notification);
    void occlusionChanged(const std::shared_ptr<appkit::NSNotification>& notification);

private:
    MacBarPresenter* presenter_ = nullptr;
};

} // namespace quilvaron
