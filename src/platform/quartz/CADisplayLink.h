#pragma once

#include "foundation/NSObject.h"
#include "foundation/NSRunLoop.h"
#include "foundation/RunLoopTicker.h"

#include <QStringList>

namespace quilvaron::quartz {

struct CAFrameRateRange {
    float minimum = 0;
    float maximum = 0;
    float preferred = 0;
    friend bool operator==(const CAFrameRateRange&, const CAFrameRateRange&) = default;
};

inline CAFrameRateRange CAFrameRateRangeMake(float minimum, float maximum, float preferred)
{
    return {minimum, maximum, preferred};
}

inline constexpr CAFrameRateRange CAFrameRateRangeDefault{};

// A display clock: once added to a run loop it sends its selector to its
// target, with itself as the sender, at the preferred rate of its range (the
// display's rate, 60 per second, when none is set), paced by a precise timer.
// It holds its target strongly and the run loop holds it, until invalidate.
// Ticks come only while the run loop runs in one of the modes it was added for.
class CADisplayLink : public foundation::NSObject, public foundation::NSRunLoopSource {
public:
    CADisplayLink(foundation::id target, foundation::SEL selector, double displayRate);
    ~CADisplayLink() override;

    // Null when no display link is available (see QuartzModel).
    static std::shared_ptr<CADisplayLink> displayLinkWithTarget(const foundation::id& target, foundation::SEL selector,
                                                                double displayRate = 60.0);

    void addToRunLoop(const std::shared_ptr<foundation::NSRunLoop>& runLoop, const foundation::NSRunLoopMode& mode);
    void removeFromRunLoop(const std::shared_ptr<foundation::NSRunLoop>& runLoop, const foundation::NSRunLoopMode& mode);
    void invalidate() override;
    bool isValid() const { return valid_; }

    CAFrameRateRange preferredFrameRateRange() const { return range_; }
    void setPreferredFrameRateRange(const CAFrameRateRange& range);
    bool isPaused() const { return paused_; }
    void setPaused(bool paused);

    // When the last tick was delivered, when the next is due, and the period (seconds).
    double timestamp() const { return timestamp_; }
    double targetTimestamp() const;
    double duration() const;

    // The rate the clock ticks at now, per second.
    double rateInUse() const;
    QStringList runLoopModes() const { return modes_; }

private:
    bool tick();

    foundation::id target_;
    foundation::SEL selector_;
    double displayRate_;
    CAFrameRateRange range_;
    bool paused_ = false;
    bool valid_ = true;
    QStringList modes_;
    std::unique_ptr<foundation::RunLoopTicker> ticker_;
    double timestamp_ = 0;
};

} // namespace quilvaron::quartz
