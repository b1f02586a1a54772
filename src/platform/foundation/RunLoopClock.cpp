/*
 * Calls a function at a steady period on the shared clock. start sets the first due time, arm sets
 * a one-shot QTimer for it, and tick runs the callback, works out the next due time and arms
 * again. On manual time arm leaves the QTimer stopped, and tick has to be called from outside.
 */
#include "foundation/RunLoopClock.h"

#include "ClockState.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quilvaron::foundation {
namespace {

constexpr NSTimeInterval kRetry = 0.005;

std::vector<RunLoopTicker*>& tickers()
{
    static std::vector<RunLoopTicker*> list;
    return list;
}

} // namespace

NSTimeInterval runLoopTime()
{
    return clockState().now();
}

const std::vector<RunLoopTicker*>& RunLoopTicker::all()
{
    return tickers();
}

RunLoopTicker::RunLoopTicker(std::function<bool()> onTick) : onTick_(std::move(onTick))
{
    tickers().push_back(this);
}

RunLoopTicker::~RunLoopTicker()
{
    *alive_ = false;
    tickers().erase(std::remove(tickers().begin(), tickers().end(), this), tickers().end());
    if (!timer_)
        return;
    timer_->stop();
    QObject::disconnect(timer_, nullptr, nullptr, nullptr);
    // Destroyed from inside its own tick: the timer is still emitting.
    if (firing_)
        timer_->deleteLater();
    else
        delete timer_;
}

void RunLoopTicker::start(NSTimeInterval period)
{
    period_ = std::max(period, 0.0001);
    running_ = true;
    due_ = runLoopTime() + period_;
    arm();
}

void RunLoopTicker::stop()
{
    running_ = false;
    if (timer_)
        timer_->stop();
}

void RunLoopTicker::arm()
{
    if (clockState().manual) {
        if (timer_)
            timer_->stop();
        return;
    }
    if (!timer_) {
        timer_ = new QTimer;
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] { tick(); });
    }
    timer_->start(std::max(0, int(std::lround((due_ - runLoopTime()) * 1000))));
}

void RunLoopTicker::tick()
{
    firing_ = true;
    // Shares the flag that the destructor sets to false, so that after the callback it still tells
    // whether the members may be touched.
    const auto alive = alive_;
    const auto onTick = onTick_; // the ticker may be destroyed while it runs
    const bool ran = onTick();
    if (!*alive)
        return;
    firing_ = false;
    // The callback may have called stop, and arming now would undo it.
    if (!running_)
        return;
    const NSTimeInterval now = runLoopTime();
    if (!ran) {
        due_ = now + kRetry;
    } else {
        // With a period of 0.5 and a tick due at 2.0 but handled at 3.7, due_ becomes 2.5, then
        // moves on by ceil(1.2 / 0.5) = 3 periods to 4.0, which keeps the original beat.
        due_ += period_;
        if (due_ + period_ < now) // a long stall: pick up on the beat after now
            due_ += std::ceil((now - due_) / period_) * period_;
    }
    arm();
}

} // namespace quilvaron::foundation
