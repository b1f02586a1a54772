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

} // namespace quilvaron::foundation
