#pragma once

// The display-synchronised frame clock that both macOS surfaces use.
//
// A surface attaches the clock to its layer-backed view (whose display link
// follows the display the view is on) and to its AppKit companion, the target
// that receives every tick through the given selector:
//
//     clock.attach(view, hook, foundation::SEL(&KTNotchHook::step));  // in install()
//     clock.setPreferredFps(fps);                                 // setPreferredFps
//     clock.start(); clock.stop(); clock.isRunning();             // startClock, stopClock, isClockRunning
//     clock.detach();                                             // in remove(), before the view and hook go
//
// The status item passes a callback to the constructor that logs its warning
// when no display link is to be had; the notch panel passes none and stays
// silent. GUI thread only.

#include "foundation/NSObject.h"

#include <functional>
#include <memory>

namespace quilvaron {

namespace appkit {
class NSView;
}
namespace quartz {
class CADisplayLink;
}

class DisplayClock {
public:
    static constexpr int MinimumFps = 15;
    static constexpr int MaximumFps = 120;
    static constexpr int DefaultFps = 60;

    explicit DisplayClock(std::function<void()> noDisplayLink = {});
    ~DisplayClock();
    DisplayClock(const DisplayClock&) = delete;
    DisplayClock& operator=(const DisplayClock&) = delete;

    // The view asked for display links and the target that receives the
    // selector on each tick; both are held weakly.
    void attach(const std::shared_ptr<appkit::NSView>& view, const foundation::id& target, foundation::SEL selector);
    // Stops the clock and forgets the view and the target.
    void detach();

    // Clamped to 15..120; a change restarts a running clock so that it takes
    // effect at once, and is kept for the next start otherwise.
    void setPreferredFps(int fps);
    int preferredFps() const { return fps_; }

    // Does nothing while running, or while the view or the target is gone.
    void start();
    // Invalidates and releases the display link; always leaves the clock stopped.
    void stop();
    bool isRunning() const { return running_; }

    // The display link while running (for inspection).
    std::shared_ptr<quartz::CADisplayLink> displayLink() const { return link_; }

private:
    std::function<void()> noDisplayLink_;
    std::weak_ptr<appkit::NSView> view_;
    std::weak_ptr<foundation::NSObject> target_;
    foundation::SEL selector_;
    std::shared_ptr<quartz::CADisplayLink> link_;
    int fps_ = DefaultFps;
    bool running_ = false;
};

} // namespace quilvaron
