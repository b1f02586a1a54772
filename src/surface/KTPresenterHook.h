#pragma once

// The senders' classes are complete here: a selector of these methods records them.
#include "appkit/NSMenu.h"
#include "appkit/NSMenuItem.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSObject.h"
#include "quartz/CADisplayLink.h"

#include <memory>

namespace quilvaron {

class MacBarPresenter;

// The status item's AppKit companion: it receives the button's clicks, the
// display link's ticks, the menu's callbacks and the screen and occlusion
// notifications, and turns them into the presenter's signals. The presenter
// pointer is plain and non-owning; every method does nothing once it is
// cleared (after remove).
class KTPresenterHook : public foundation::NSObject, public appkit::NSMenuDelegate {
public:
    MacBarPresenter* presenter() const { return presenter_; }
    void setPresenter(MacBarPresenter* presenter) { presenter_ = presenter; }

    void step(const std::shared_ptr<quartz::CADisplayLink>& displayLink);
    void statusItemClicked(const foundation::id& sender);
    void menuItemChosen(const std::shared_ptr<appkit::NSMenuItem>& sender);
    void menuWillOpen(const std::shared_ptr<appkit::NSMenu>& menu) override;
    void screenParametersChanged(const std::shared_ptr<foundation::NSNotification>& notification);
    void occlusionChanged(const std::shared_ptr<foundation::NSNotification>& notification);

private:
    MacBarPresenter* presenter_ = nullptr;
};

} // namespace quilvaron
