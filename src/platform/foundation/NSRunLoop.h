#pragma once

// The main run loop: which mode it runs in, and the timers and display links it
// keeps alive until they are invalidated. Qt's event loop does the running;
// this records the mode (menu tracking runs in the event-tracking mode) so that
// a source added only to the default mode pauses while a menu is open.
// Header-only apart from addTimer (AppKit), so that Core Animation can use it.

#include "foundation/NSObject.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace quilvaron::foundation {

class NSTimer;

using NSRunLoopMode = QString;
inline const NSRunLoopMode NSDefaultRunLoopMode = QStringLiteral("kCFRunLoopDefaultMode");
inline const NSRunLoopMode NSRunLoopCommonModes = QStringLiteral("kCFRunLoopCommonModes");
inline const NSRunLoopMode NSEventTrackingRunLoopMode = QStringLiteral("NSEventTrackingRunLoopMode");
inline const NSRunLoopMode NSModalPanelRunLoopMode = QStringLiteral("NSModalPanelRunLoopMode");

// A timer or display link, kept alive by the run loop until invalidated.
class NSRunLoopSource {
public:
    virtual ~NSRunLoopSource() = default;
    virtual void invalidate() = 0;
};

class NSRunLoop : public NSObject {
public:
    static std::shared_ptr<NSRunLoop> mainRunLoop()
    {
        static const std::shared_ptr<NSRunLoop> loop = [] {
            qAddPostRoutine(&NSRunLoop::invalidateMainSources);
            return std::make_shared<NSRunLoop>();
        }();
        return loop;
    }
    // Everything runs on the GUI thread, whose run loop is the main one.
    static std::shared_ptr<NSRunLoop> currentRunLoop() { return mainRunLoop(); }

    NSRunLoopMode currentMode() const { return mode_; }

    // Adds the timer in mode (defined with NSTimer).
    void addTimer(const std::shared_ptr<NSTimer>& timer, const NSRunLoopMode& mode);

    // Whether a source added in these modes runs now.
    bool runsSourcesInModes(const QStringList& modes) const
    {
        if (modes.contains(mode_))
            return true;
        const bool commonMode = mode_ == NSDefaultRunLoopMode || mode_ == NSEventTrackingRunLoopMode
            || mode_ == NSModalPanelRunLoopMode;
        return commonMode && modes.contains(NSRunLoopCommonModes);
    }

    // Runs the loop in another mode for the scope's life (menu tracking).
    class ModeScope {
    public:
        explicit ModeScope(NSRunLoopMode mode) : loop_(NSRunLoop::mainRunLoop()), previous_(loop_->mode_)
        {
            loop_->mode_ = std::move(mode);
        }
        ~ModeScope() { loop_->mode_ = previous_; }
        ModeScope(const ModeScope&) = delete;
        ModeScope& operator=(const ModeScope&) = delete;

    private:
        std::shared_ptr<NSRunLoop> loop_;
        NSRunLoopMode previous_;
    };

    // The loop holds a source from its addition until it is invalidated.
    void retainSource(const std::shared_ptr<NSRunLoopSource>& source)
    {
        if (source && std::find(sources_.begin(), sources_.end(), source) == sources_.end())
            sources_.push_back(source);
    }
    void releaseSource(const NSRunLoopSource* source)
    {
        auto it = std::find_if(sources_.begin(), sources_.end(), [source](const auto& s) { return s.get() == source; });
        if (it == sources_.end())
            return;
        auto keep = *it; // the source may be destroyed only after it left the list
        sources_.erase(it);
    }
    bool holdsSource(const NSRunLoopSource* source) const
    {
        return std::any_of(sources_.begin(), sources_.end(), [source](const auto& s) { return s.get() == source; });
    }
    std::size_t sourceCount() const { return sources_.size(); }

    // Invalidates every timer and display link (model reset, application exit).
    void invalidateAllSources()
    {
        auto sources = std::move(sources_);
        sources_.clear();
        for (const auto& source : sources)
            source->invalidate();
        mode_ = NSDefaultRunLoopMode;
    }

private:
    static void invalidateMainSources() { mainRunLoop()->invalidateAllSources(); }

    NSRunLoopMode mode_ = NSDefaultRunLoopMode;
    std::vector<std::shared_ptr<NSRunLoopSource>> sources_;
};

} // namespace quilvaron::foundation
