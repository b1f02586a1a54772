#pragma once

#include "foundation/NSRunLoop.h"
#include "foundation/RunLoopClock.h"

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

// A display clock: once added to a run loop it sends its selector to its
// target, with itself as the sender, at the preferred rate of its range (the
// display's rate when none is set), paced by the run loop's clock (real or
// manual time, see foundation/FoundationModel.h). It holds its target and the
// run loop holds it until invalidate. Ticks come only while the run loop runs
// in one of the modes it was added for; the others are dropped.
class CADisplayLink : public foundation::NSObject, public foundation::NSRunLoopSource {
public:
    CADisplayLink(foundation::id target, foundation::SEL selector, double displayRate);

    // Null when no display link is available (see QuartzModel).
    static std::shared_ptr<CADisplayLink> displayLinkWithTarget(const foundation::id& target, foundation::SEL selector,
                                                                double displayRate = 60.0);

    void addToRunLoop(const std::shared_ptr<foundation::NSRunLoop>& runLoop, const foundation::NSRunLoopMode& mode);
    void invalidate() override;
    bool isValid() const { return valid_; }
    QStringList runLoopModes() const { return modes_; }

    CAFrameRateRange preferredFrameRateRange() const { return range_; }
    // A change takes effect at once on a running link.
    void setPreferredFrameRateRange(const CAFrameRateRange& range);
    // The rate the link ticks at, per second, and its period in seconds.
    double rateInUse() const;
    double duration() const { return 1.0 / rateInUse(); }

private:
    bool tick();

    foundation::id target_;
    foundation::SEL selector_;
    double displayRate_;
    CAFrameRateRange range_;
    bool valid_ = true;
    QStringList modes_;
    foundation::RunLoopTicker ticker_{[this] { return tick(); }};
};

} // namespace quilvaron::quartz
