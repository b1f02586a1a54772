#pragma once

// The application's own state as its control interface (ApplicationModel) set
// it: read and kept by NSApplication and NSProcessInfo, which never call the
// control interface. GUI thread, except the low-power flag (any thread).

#include <atomic>
#include <functional>

namespace quilvaron::appkit {

struct ApplicationState {
    std::atomic<bool> lowPowerMode{false};
    bool active = false;
    int activationRequests = 0; // activateIgnoringOtherApps with YES
    // What terminate: does after its notification; empty: quit the Qt application.
    std::function<void()> terminateHandler;

    static ApplicationState& current()
    {
        static ApplicationState state;
        return state;
    }
};

} // namespace quilvaron::appkit
