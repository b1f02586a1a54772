#pragma once

// The run loop's clock, behind timers and display links. On real time (the
// default) a precise Qt timer ticks every period without drifting: a tick that
// comes late does not push the later ones back, and after a long stall it picks
// up from now. On manual time (FoundationModel) nothing ticks until the time is
// advanced by hand. GUI thread.

#include "foundation/NSObject.h"

#include <functional>

class QTimer;

namespace quilvaron::foundation {

// Seconds on the run loop's clock, monotonic (manual time when so set).
NSTimeInterval runLoopTime();

class RunLoopTicker {
public:
    // onTick answers false when it cannot run now (another run-loop mode):
    // then it is asked again a few milliseconds later. It may destroy the
    // ticker's owner, and with it the ticker.
    explicit RunLoopTicker(std::function<bool()> onTick);
    ~RunLoopTicker();
    RunLoopTicker(const RunLoopTicker&) = delete;
    RunLoopTicker& operator=(const RunLoopTicker&) = delete;

    // Ticks every period (seconds), the first one a period from now.
    void start(NSTimeInterval period);
    void stop();
    bool isRunning() const { return running_; }

    // For the clock: every live ticker in the order made, when one is due next,
    // how often it ticks, and running its tick.
    static const std::vector<RunLoopTicker*>& all();
    NSTimeInterval dueTime() const { return due_; }
    NSTimeInterval period() const { return period_; }
    void tick();

private:
    void arm();

    std::function<bool()> onTick_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QTimer* timer_ = nullptr;
    NSTimeInterval period_ = 1.0 / 60;
    NSTimeInterval due_ = 0;
    bool running_ = false;
    bool firing_ = false;
};

} // namespace quilvaron::foundation
