#pragma once

// The clock behind timers and display links: a precise Qt timer that ticks
// every period without drifting (a tick that comes late does not push the
// later ones back; after a long stall it picks up from now). The tick function
// may destroy the ticker's owner, and with it the ticker. Header-only, so that
// Core Animation can use it. GUI thread.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace quilvaron::foundation {

class RunLoopTicker {
public:
    // onTick answers false when it cannot run now (another run-loop mode):
    // then it is asked again a few milliseconds later.
    explicit RunLoopTicker(std::function<bool()> onTick) : onTick_(std::move(onTick)) {}

    ~RunLoopTicker()
    {
        *alive_ = false;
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

    RunLoopTicker(const RunLoopTicker&) = delete;
    RunLoopTicker& operator=(const RunLoopTicker&) = delete;

    // Ticks every periodMs, the first one period from now.
    void start(double periodMs)
    {
        period_ = std::max(periodMs, 0.1);
        if (!timer_) {
            timer_ = new QTimer;
            timer_->setTimerType(Qt::PreciseTimer);
            timer_->setSingleShot(true);
            QObject::connect(timer_, &QTimer::timeout, timer_, [this] { fire(); });
        }
        running_ = true;
        ticks_ = 0;
        clock_.start();
        armNext();
    }

    void stop()
    {
        running_ = false;
        if (timer_)
            timer_->stop();
    }

    bool isRunning() const { return running_; }

private:
    static constexpr int kRetryMs = 5;

    void armNext()
    {
        const double elapsed = double(clock_.nsecsElapsed()) / 1e6;
        if (elapsed > (ticks_ + 2) * period_)
            ticks_ = (long long)(elapsed / period_);
        timer_->start(std::max(0, int(std::lround((ticks_ + 1) * period_ - elapsed))));
    }

    void fire()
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
        if (!ran) {
            timer_->start(kRetryMs);
            return;
        }
        ++ticks_;
        armNext();
    }

    std::function<bool()> onTick_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QTimer* timer_ = nullptr;
    QElapsedTimer clock_;
    double period_ = 1000.0 / 60;
    long long ticks_ = 0;
    bool running_ = false;
    bool firing_ = false;
};

} // namespace quilvaron::foundation
