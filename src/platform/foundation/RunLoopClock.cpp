#include "foundation/RunLoopClock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quilvaron::foundation {
namespace {

constexpr NSTimeInterval kRetry = 0.005;

struct Clock {
    QElapsedTimer real;
    NSTimeInterval offset = 0; // keeps real time from running back behind manual time
    NSTimeInterval manualNow = 0;
    bool manual = false;
    std::vector<RunLoopTicker*> tickers; // every live one, in the order made

    Clock() { real.start(); }
    NSTimeInterval realNow() const { return double(real.nsecsElapsed()) / 1e9 + offset; }
};

Clock& clock()
{
    static Clock c;
    return c;
}

} // namespace

namespace runLoopClock {

NSTimeInterval now()
{
    const Clock& c = clock();
    return c.manual ? c.manualNow : c.realNow();
}

bool isManual()
{
    return clock().manual;
}

void setManual(bool manual)
{
    Clock& c = clock();
    if (manual == c.manual)
        return;
    if (manual)
        c.manualNow = c.realNow();
    else
        c.offset = std::max(c.offset, c.manualNow - (c.realNow() - c.offset));
    c.manual = manual;
    const auto tickers = c.tickers;
    for (RunLoopTicker* ticker : tickers)
        if (ticker->isRunning())
            ticker->start(ticker->period());
}

void advance(NSTimeInterval seconds)
{
    Clock& c = clock();
    if (!c.manual || !(seconds > 0))
        return;
    const NSTimeInterval end = c.manualNow + seconds;
    for (;;) {
        RunLoopTicker* next = nullptr;
        for (RunLoopTicker* ticker : c.tickers)
            if (ticker->isRunning() && ticker->dueTime() <= end && (!next || ticker->dueTime() < next->dueTime()))
                next = ticker;
        if (!next)
            break;
        c.manualNow = std::max(c.manualNow, next->dueTime());
        next->tick();
    }
    c.manualNow = end;
}

} // namespace runLoopClock

RunLoopTicker::RunLoopTicker(std::function<bool()> onTick) : onTick_(std::move(onTick))
{
    clock().tickers.push_back(this);
}

RunLoopTicker::~RunLoopTicker()
{
    *alive_ = false;
    auto& tickers = clock().tickers;
    tickers.erase(std::remove(tickers.begin(), tickers.end(), this), tickers.end());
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
    due_ = runLoopClock::now() + period_;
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
    if (runLoopClock::isManual()) {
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
    timer_->start(std::max(0, int(std::lround((due_ - runLoopClock::now()) * 1000))));
}

void RunLoopTicker::tick()
{
    firing_ = true;
    const auto alive = alive_;
    const auto onTick = onTick_; // the ticker may be destroyed while it runs
    const bool ran = onTick();
    if (!*alive)
        return;
    firing_ = false;
    if (!running_)
        return;
    const NSTimeInterval now = runLoopClock::now();
    if (!ran) {
        due_ = now + kRetry;
    } else {
        due_ += period_;
        if (due_ + period_ < now) // a long stall: pick up on the beat after now
            due_ += std::ceil((now - due_) / period_) * period_;
    }
    arm();
}

} // namespace quilvaron::foundation
