#pragma once

// The main run loop: the mode it runs in, and the timers and display links it
// keeps alive until they are invalidated. Qt's event loop does the running and
// the run loop's clock the timing: on real time (the default) a precise Qt
// timer ticks every period without drifting (a late tick does not push the
// later ones back, and after a long stall the ticks pick up from now); on
// manual time (foundation/FoundationModel.h) nothing ticks until the time is
// advanced by hand. The mode is recorded so that a source added only to the
// default mode waits while a menu is being tracked. GUI thread.

#include "foundation/NSObject.h"

#include <QStringList>

class QTimer;

namespace quilvaron::foundation {

class NSTimer;
class NSRunLoopSource;

using NSRunLoopMode = QString;
inline const NSRunLoopMode NSDefaultRunLoopMode = QStringLiteral("kCFRunLoopDefaultMode");
inline const NSRunLoopMode NSRunLoopCommonModes = QStringLiteral("kCFRunLoopCommonModes");
inline const NSRunLoopMode NSEventTrackingRunLoopMode = QStringLiteral("NSEventTrackingRunLoopMode");

// Seconds on the run loop's clock, monotonic (manual time when so set).
NSTimeInterval runLoopTime();

class NSRunLoop : public NSObject {
public:
    static std::shared_ptr<NSRunLoop> mainRunLoop();

    NSRunLoopMode currentMode() const { return mode_; }
    void addTimer(const std::shared_ptr<NSTimer>& timer, const NSRunLoopMode& mode);
    // Whether a source added in these modes runs now.
    bool runsSourcesInModes(const QStringList& modes) const;

    // Runs the main loop in another mode for the scope's life (menu tracking).
    class ModeScope {
    public:
        explicit ModeScope(const NSRunLoopMode& mode);
        ~ModeScope();
        ModeScope(const ModeScope&) = delete;
        ModeScope& operator=(const ModeScope&) = delete;

    private:
        NSRunLoopMode previous_;
    };

    // The loop holds a source from its addition until it is invalidated.
    void retainSource(const std::shared_ptr<NSRunLoopSource>& source);
    void releaseSource(const NSRunLoopSource* source);
    bool holdsSource(const NSRunLoopSource* source) const;
    std::size_t sourceCount() const { return sources_.size(); }
    // Invalidates every timer and display link and returns to the default mode.
    void invalidateAllSources();

private:
    NSRunLoopMode mode_ = NSDefaultRunLoopMode;
    std::vector<std::shared_ptr<NSRunLoopSource>> sources_;
};

// A timer or display link: once on the main run loop it ticks every period on
// the run loop's clock and sends its selector to its target, with itself as
// the sender, while the loop runs in one of the modes it was added for. The
// run loop holds it, and it holds its target, until it is invalidated.
class NSRunLoopSource : public NSObject {
public:
    ~NSRunLoopSource() override;

    virtual void invalidate();
    bool isValid() const { return valid_; }

    // For the clock: every source in the order made, whether and when it
    // ticks next, restarting its ticks a period from now, and running a tick.
    static const std::vector<NSRunLoopSource*>& all();
    bool isTicking() const { return ticking_; }
    NSTimeInterval dueTime() const { return due_; }
    void restartTicks() { startTicks(period_); }
    void runTick();

protected:
    NSRunLoopSource(id target, SEL selector);

    // Adds the mode; the main run loop holds the source from then on, and the
    // ticks start unless they run already.
    void schedule(const NSRunLoopMode& mode, NSTimeInterval period);
    // Ticks every period (seconds), the first one a period from now.
    void startTicks(NSTimeInterval period);
    // Sends the selector if the loop runs in one of the source's modes now;
    // false if it does not.
    bool perform();
    // One tick; answering false has it asked again a few milliseconds later.
    virtual bool tick() = 0;

    QStringList modes_;

private:
    void arm();

    id target_;
    SEL selector_;
    bool valid_ = true;
    bool ticking_ = false;
    NSTimeInterval period_ = 1.0 / 60;
    NSTimeInterval due_ = 0;
    QTimer* timer_ = nullptr;
};

} // namespace quilvaron::foundation
