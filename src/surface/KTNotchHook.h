#pragma once

#include "foundation/NSObject.h"

#include <memory>

namespace quilvaron::foundation {
class NSNotification;
class NSTimer;
} // namespace quilvaron::foundation

namespace quilvaron::appkit {
class NSMenuItem;
} // namespace quilvaron::appkit

namespace quilvaron::quartz {
class CADisplayLink;
}

namespace quilvaron {

class MacNotchPresenter;

// The notch panel's companion on the AppKit side: receives the display link's
// ticks, the menu's actions, the screen-parameters notification and the hover
// watch, and hands them to its presenter. Does nothing while no presenter is set.
class KTNotchHook : public foundation::NSObject {
public:
    // Not owned; cleared by the presenter when it is removed.
    MacNotchPresenter* presenter() const { return presenter_; }
    void setPresenter(MacNotchPresenter* presenter) { presenter_ = presenter; }

    void step(const std::shared_ptr<quartz::CADisplayLink>& link);
    void menuItemChosen(const std::shared_ptr<appkit::NSMenuItem>& sender);
    void screenParametersChanged(const std::shared_ptr<foundation::NSNotification>& notification);
    void hoverWatchFired(const std::shared_ptr<foundation::NSTimer>& timer);

private:
    MacNotchPresenter* presenter_ = nullptr;
};

} // namespace quilvaron
