#include "quartz/CADisplayLink.h"

#include "QuartzCounters.h"
#include "quartz/CALayer.h"

#include <QTimer>

#include <cmath>

namespace quilvaron::quartz {

CADisplayLink::CADisplayLink(appkit::id target, appkit::SEL selector, double displayRate)
    : target_(std::move(target))
    , selector_(selector)
    , displayRate_(displayRate > 0 ? displayRate : 60.0)
{
}

CADisplayLink::~CADisplayLink()
{
    if (!timer_)
        return;
    timer_->stop();
    QObject::disconnect(timer_, nullptr, nullptr, nullptr);
    // Destroyed from inside its own tick: the timer is still emitting.
    if (inTick_)
        timer_->deleteLater();
    else
        delete timer_;
}

std::shared_ptr<CADisplayLink> CADisplayLink::displayLinkWithTarget(const appkit::id& target, appkit::SEL selector,
                                                                    double displayRate)
{
    if (counters().failDisplayLinks)
        return nullptr;
    return std::make_shared<CADisplayLink>(target, selector, displayRate);
}

void CADisplayLink::addToRunLoop(const std::shared_ptr<appkit::NSRunLoop>& runLoop, const appkit::NSRunLoopMode& mode)
{
    if (!valid_ || !runLoop)
        return;
    if (!modes_.contains(mode))
        modes_.append(mode);
    runLoop->retainSource(self<CADisplayLink>());
    if (!timer_) {
        timer_ = new QTimer;
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] { tick(); });
        restart();
    }
}

void CADisplayLink::removeFromRunLoop(const std::shared_ptr<appkit::NSRunLoop>& runLoop, const appkit::NSRunLoopMode& mode)
{
    modes_.removeAll(mode);
    if (modes_.isEmpty()) {
        if (timer_)
            timer_->stop();
        if (runLoop)
            runLoop->releaseSource(this);
    }
}

void CADisplayLink::invalidate()
{
    if (!valid_)
        return;
    valid_ = false;
    if (timer_)
        timer_->stop();
    modes_.clear();
    auto keep = self<CADisplayLink>();
    target_.reset();
    appkit::NSRunLoop::mainRunLoop()->releaseSource(this);
}

void CADisplayLink::setPreferredFrameRateRange(const CAFrameRateRange& range)
{
    if (range == range_)
        return;
    range_ = range;
    if (timer_ && timer_->isActive())
        restart();
}

void CADisplayLink::setPaused(bool paused)
{
    paused_ = paused;
}

double CADisplayLink::rateInUse() const
{
    const double wanted = range_.preferred > 0 ? range_.preferred : (range_.maximum > 0 ? range_.maximum : displayRate_);
    return std::clamp(wanted, 1.0, 240.0);
}

double CADisplayLink::duration() const
{
    return 1.0 / rateInUse();
}

double CADisplayLink::targetTimestamp() const
{
    return timestamp_ + duration();
}

void CADisplayLink::restart()
{
    clock_.start();
    ticks_ = 0;
    schedule();
}

void CADisplayLink::schedule()
{
    if (!valid_ || !timer_ || modes_.isEmpty())
        return;
    const double periodMs = 1000.0 / rateInUse();
    const double elapsed = double(clock_.nsecsElapsed()) / 1e6;
    // Late by more than two periods (a blocked thread): pick up from now.
    if (elapsed > (ticks_ + 2) * periodMs)
        ticks_ = (long long)(elapsed / periodMs);
    const double due = (ticks_ + 1) * periodMs;
    timer_->start(std::max(0, int(std::lround(due - elapsed))));
}

void CADisplayLink::tick()
{
    ++ticks_;
    inTick_ = true;
    auto keep = self<CADisplayLink>(); // the target may release this link
    if (valid_ && !paused_ && appkit::NSRunLoop::mainRunLoop()->runsSourcesInModes(modes_)) {
        timestamp_ = CACurrentMediaTime();
        appkit::id target = target_;
        selector_.performOn(target.get(), keep);
    }
    schedule();
    // When keep is the last reference, this link goes with it while its timer
    // is still emitting; the destructor then leaves the timer to the event loop.
    if (keep.use_count() > 1)
        inTick_ = false;
}

} // namespace quilvaron::quartz
