/*
 * Runs timers on a single-shot QTimer that is armed anew for each firing, measured from a clock
 * started at scheduling, so small delays do not add up. addTimer makes the run loop retain the
 * timer; onTimeout checks the modes, fires, then arms again or invalidates. invalidate is final:
 * it lets go of the target, block and user info and has the run loop release the timer.
 */
#include "appkit/NSTimer.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quilvaron::appkit {
namespace {

// While the run loop is in a mode the timer was not added for, look again soon.
constexpr int kModeRetryMs = 5;

} // namespace

void NSRunLoop::addTimer(const std::shared_ptr<NSTimer>& timer, const NSRunLoopMode& mode)
{
    if (!timer || !timer->isValid())
        return;
    retainSource(timer);
    timer->scheduleInMode(mode);
}

// The lower bound of 0.1 ms keeps armNext from dividing by a zero period.
NSTimer::NSTimer(NSTimeInterval interval, id target, SEL selector, id userInfo, bool repeats, Block block)
    : interval_(std::max(interval, 0.0001))
    , target_(std::move(target))
    , selector_(selector)
    , userInfo_(std::move(userInfo))
    , repeats_(repeats)
    , block_(std::move(block))
{
}

NSTimer::~NSTimer()
{
    if (!timer_)
        return;
    timer_->stop();
    QObject::disconnect(timer_, nullptr, nullptr, nullptr);
    // A QTimer must not be deleted while its own timeout signal is running.
    if (inTimeout_)
        timer_->deleteLater();
    else
        delete timer_;
}

std::shared_ptr<NSTimer> NSTimer::timerWithTimeInterval(NSTimeInterval interval, const id& target, SEL selector,
                                                        const id& userInfo, bool repeats)
{
    return std::make_shared<NSTimer>(interval, target, selector, userInfo, repeats, Block{});
}

std::shared_ptr<NSTimer> NSTimer::timerWithTimeInterval(NSTimeInterval interval, bool repeats, Block block)
{
    return std::make_shared<NSTimer>(interval, nullptr, SEL(), nullptr, repeats, std::move(block));
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(NSTimeInterval interval, const id& target,
                                                                 SEL selector, const id& userInfo, bool repeats)
{
    auto timer = timerWithTimeInterval(interval, target, selector, userInfo, repeats);
    NSRunLoop::mainRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
    return timer;
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(NSTimeInterval interval, bool repeats, Block block)
{
    auto timer = timerWithTimeInterval(interval, repeats, std::move(block));
    NSRunLoop::mainRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
    return timer;
}

void NSTimer::scheduleInMode(const NSRunLoopMode& mode)
{
    if (!modes_.contains(mode))
        modes_.append(mode);
    // Adding the timer for a further mode only extends modes_; the running schedule stays.
    if (timer_)
        return;
    timer_ = new QTimer;
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { onTimeout(); });
    clock_.start();
    armNext();
}

void NSTimer::armNext()
{
    if (!valid_ || !timer_)
        return;
    const double periodMs = interval_ * 1000.0;
    const double elapsed = double(clock_.nsecsElapsed()) / 1e6;
    // Skips missed periods instead of firing in a burst. With a 100 ms period and fired_ at 3, 350
    // ms elapsed gives a wait of 50 ms; at 730 ms fired_ becomes 7 and the wait is 70 ms, until
    // 800.
    if (elapsed > (fired_ + 2) * periodMs)
        fired_ = (long long)(elapsed / periodMs);
    timer_->start(std::max(0, int(std::lround((fired_ + 1) * periodMs - elapsed))));
}

void NSTimer::onTimeout()
{
    if (!valid_)
        return;
    if (!NSRunLoop::mainRunLoop()->runsSourcesInModes(modes_)) {
        // fired_ is not advanced, so the firing is put off and not lost.
        timer_->start(kModeRetryMs);
        return;
    }
    ++fired_;
    inTimeout_ = true;
    auto keep = self<NSTimer>(); // the target may release this timer
    fire();
    if (valid_ && repeats_)
        armNext();
    else
        invalidate();
    // If keep is the last reference, the destructor runs as this method returns, still inside the
    // timeout signal, so the flag must stay set.
    if (keep.use_count() > 1)
        inTimeout_ = false;
}

void NSTimer::fire()
{
    if (!valid_)
        return;
    auto me = self<NSTimer>();
    if (block_) {
        // The block may invalidate the timer, which clears block_; the copy lives until the call
        // ends. The target below is held likewise.
        const Block block = block_;
        block(me);
    } else {
        const id target = target_;
        selector_.performOn(target.get(), me);
    }
}

void NSTimer::invalidate()
{
    if (!valid_)
        return;
    // Cleared first, so a nested call from a released target returns at once.
    valid_ = false;
    if (timer_)
        timer_->stop();
    auto keep = self<NSTimer>();
    target_.reset();
    block_ = nullptr;
    userInfo_.reset();
    NSRunLoop::mainRunLoop()->releaseSource(this);
}

} // namespace quilvaron::appkit
