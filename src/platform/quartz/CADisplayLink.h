#pragma once

#include "foundation/NSRunLoop.h"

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

// A display clock (a run-loop source) that ticks at the preferred rate of its
// range, the display's rate when none is set; ticks that fall due while the
// run loop runs in another mode are dropped.
class CADisplayLink : public foundation::NSRunLoopSource {
public:
    CADisplayLink(foundation::id target, foundation::SEL selector, double displayRate);

    // Null when no display link is available (see QuartzModel).
    static std::shared_ptr<CADisplayLink> displayLinkWithTarget(const foundation::id& target, foundation::SEL selector,
                                                                double displayRate = 60.0);

    void addToRunLoop(const std::shared_ptr<foundation::NSRunLoop>& runLoop, const foundation::NSRunLoopMode& mode);
    QStringList runLoopModes() const { return modes_; }

    CAFrameRateRange preferredFrameRateRange() const { return range_; }
    // A change takes effect at once on a running link.
    void setPreferredFrameRateRange(const CAFrameRateRange& range);
    // The rate the link ticks at, per second, and its period in seconds.
    double rateInUse() const;
    double duration() const { return 1.0 / rateInUse(); }

private:
    bool tick() override;

    double displayRate_;
    CAFrameRateRange range_;
};

} // namespace quilvaron::quartz
