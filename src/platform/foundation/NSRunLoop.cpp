/*
 * Ticks timers and display links on the shared clock. Scheduling a source makes the loop hold it
 * and starts its ticks; runTick then calls the subclass's tick, which can send the selector
 * through perform, and afterwards sets the next due time and arms the one-shot QTimer again. On
 * manual time the QTimer stays stopped and runTick is called from FoundationModel. Two lists are
 * kept: raw pointers to every source from construction to destruction, and the loop's strong
 * references, which last until invalidation.
 */
#include "foundation/NSRunLoop.h"

#include "ClockState.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quilvaron::foundation {
namespace {

// How soon a tick that could not run asks again.
constexpr NSTimeInterval kRetry = 0.005;

std::vector<NSRunLoopSource*>& liveSources()
{
    static std::vector<NSRunLoopSource*> list;
    return list;
}

} // namespace

NSTimeInterval runLoopTime()
{
    return clockState().now();
}

std::shared_ptr<NSRunLoop> NSRunLoop::mainRunLoop()
{
    static const std::shared_ptr<NSRunLoop> loop = [] {
        // Qt runs this while the application object is being destroyed, so the sources are let go
        // then and not as late as static destruction.
        qAddPostRoutine([] { mainRunLoop()->invalidateAllSources(); });
        return std::make_shared<NSRunLoop>();
    }();
    return loop;
}

bool NSRunLoop::runsSourcesInModes(const QStringList& modes) const
{
    return modes.contains(mode_) || modes.contains(NSRunLoopCommonModes);
}

NSRunLoop::ModeScope::ModeScope(const NSRunLoopMode& mode) : previous_(mainRunLoop()->mode_)
{
    mainRunLoop()->mode_ = mode;
}

NSRunLoop::ModeScope::~ModeScope()
{
    mainRunLoop()->mode_ = previous_;
}

void NSRunLoop::retainSource(const std::shared_ptr<NSRunLoopSource>& source)
{
    if (source && !holdsSource(source.get()))
        sources_.push_back(source);
}

void NSRunLoop::releaseSource(const NSRunLoopSource* source)
{
    auto it = std::find_if(sources_.begin(), sources_.end(), [source](const auto& s) { return s.get() == source; });
    if (it == sources_.end())
        return;
    const auto keep = *it; // the source may be destroyed only after it left the list
    sources_.erase(it);
}

bool NSRunLoop::holdsSource(const NSRunLoopSource* source) const
{
    return std::any_of(sources_.begin(), sources_.end(), [source](const auto& s) { return s.get() == source; });
}

void NSRunLoop::invalidateAllSources()
{
    // Moved out first, because invalidate calls releaseSource, which would otherwise erase from
    // the list being walked.
    const auto sources = std::move(sources_);
    sources_.clear();
    for (const auto& source : sources)
        source->invalidate();
    mode_ = NSDefaultRunLoopMode;
}

NSRunLoopSource::NSRunLoopSource(id target, SEL selector) : target_(std::move(target)), selector_(selector)
{
    liveSources().push_back(this);
}

NSRunLoopSource::~NSRunLoopSource()
{
    std::erase(liveSources(), this);
    if (!timer_)
        return;
    timer_->stop();
    QObject::disconnect(timer_, nullptr, nullptr, nullptr);
    // The last reference may go inside the timer's own tick.
    timer_->deleteLater();
}

const std::vector<NSRunLoopSource*>& NSRunLoopSource::all()
{
    return liveSources();
}

void NSRunLoopSource::schedule(const NSRunLoopMode& mode, NSTimeInterval period)
{
    if (!valid_)
        return;
    if (!modes_.contains(mode))
        modes_.append(mode);
    NSRunLoop::mainRunLoop()->retainSource(self<NSRunLoopSource>());
    // Adding a further mode leaves a running beat alone, and the period passed with it is ignored.
    if (!ticking_)
        startTicks(period);
}

void NSRunLoopSource::startTicks(NSTimeInterval period)
{
    // A period of zero would divide by zero in runTick and keep advance looping at the same time.
    period_ = std::max(period, 0.0001);
    ticking_ = true;
    due_ = runLoopTime() + period_;
    arm();
}

void NSRunLoopSource::arm()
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
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] { runTick(); });
    }
    // The wait is measured to the due time: a tick handled 3 ms late with a 16 ms period waits 13
    // ms. Rounding to whole milliseconds does not add up, since due_ keeps the exact value.
    timer_->start(std::max(0, int(std::lround((due_ - runLoopTime()) * 1000))));
}

void NSRunLoopSource::runTick()
{
    const auto keep = self<NSRunLoopSource>(); // the target may release this source
    const bool ran = tick();
    // The source was invalidated during its tick, and arming it would start it again.
    if (!ticking_)
        return;
    const NSTimeInterval now = runLoopTime();
    if (!ran) {
        // On manual time this also moves a source whose mode is not running past the current
        // moment, so that advance can reach its end.
        due_ = now + kRetry;
    } else {
        // With a period of 0.1 and a tick due at 1.0 but handled at 1.57, due_ becomes 1.1, then
        // moves on by ceil(0.47 / 0.1) = 5 periods to 1.6. Handled at 1.15, it stays at 1.1 and
        // that tick runs at once.
        due_ += period_;
        if (due_ + period_ < now) // a long stall: pick up on the beat after now
            due_ += std::ceil((now - due_) / period_) * period_;
    }
    arm();
}

bool NSRunLoopSource::perform()
{
    if (!NSRunLoop::mainRunLoop()->runsSourcesInModes(modes_))
        return false;
    // Locals: the target may release or invalidate this source.
    const auto sender = self<NSRunLoopSource>();
    const id target = target_;
    selector_.performOn(target.get(), sender);
    return true;
}

void NSRunLoopSource::invalidate()
{
    if (!valid_)
        return;
    // Cleared before the target is released, since that may run a destructor which calls
    // invalidate again and must find nothing left to do.
    valid_ = false;
    ticking_ = false;
    if (timer_)
        timer_->stop();
    modes_.clear();
    const auto keep = self<NSRunLoopSource>(); // the run loop may hold the last reference
    target_.reset();
    NSRunLoop::mainRunLoop()->releaseSource(this);
}

} // namespace quilvaron::foundation
