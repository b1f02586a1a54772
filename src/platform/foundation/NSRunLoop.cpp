#include "foundation/NSRunLoop.h"

#include <QCoreApplication>

#include <algorithm>

namespace quilvaron::foundation {

std::shared_ptr<NSRunLoop> NSRunLoop::mainRunLoop()
{
    static const std::shared_ptr<NSRunLoop> loop = [] {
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
    const auto sources = std::move(sources_);
    sources_.clear();
    for (const auto& source : sources)
        source->invalidate();
    mode_ = NSDefaultRunLoopMode;
}

void NSRunLoopSource::schedule(const NSRunLoopMode& mode, NSTimeInterval period)
{
    if (!valid_)
        return;
    if (!modes_.contains(mode))
        modes_.append(mode);
    NSRunLoop::mainRunLoop()->retainSource(self<NSRunLoopSource>());
    if (!ticker_.isRunning())
        ticker_.start(period);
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
    valid_ = false;
    ticker_.stop();
    modes_.clear();
    const auto keep = self<NSRunLoopSource>(); // the run loop may hold the last reference
    target_.reset();
    NSRunLoop::mainRunLoop()->releaseSource(this);
}

} // namespace quilvaron::foundation
