#pragma once

// The main run loop: the mode it runs in, and the timers and display links it
// keeps alive until they are invalidated. Qt's event loop does the running and
// the run loop's clock (foundation/FoundationModel.h) the timing; the mode is
// recorded so that a source added only to the default mode waits while a menu
// is being tracked. GUI thread.

#include "foundation/NSObject.h"

#include <QStringList>

namespace quilvaron::foundation {

class NSTimer;

using NSRunLoopMode = QString;
inline const NSRunLoopMode NSDefaultRunLoopMode = QStringLiteral("kCFRunLoopDefaultMode");
inline const NSRunLoopMode NSRunLoopCommonModes = QStringLiteral("kCFRunLoopCommonModes");
inline const NSRunLoopMode NSEventTrackingRunLoopMode = QStringLiteral("NSEventTrackingRunLoopMode");

// A timer or display link, held by the run loop until invalidated.
class NSRunLoopSource {
public:
    virtual ~NSRunLoopSource() = default;
    virtual void invalidate() = 0;
};

class NSRunLoop : public NSObject {
public:
    static std::shared_ptr<NSRunLoop> mainRunLoop();

    NSRunLoopMode currentMode() const { return mode_; }
    void addTimer(const std::shared_ptr<NSTimer>& timer, const NSRunLoopMode& mode);
    // Whether a source added in these modes runs now.
    bool runsSourcesInModes(const QStringList& modes) const;

    // Runs the main loop in another mode for the scope's life (menu tracking).
    class ModeScope {
    public:
        explicit ModeScope(const NSRunLoopMode& mode);
        ~ModeScope();
        ModeScope(const ModeScope&) = delete;
        ModeScope& operator=(const ModeScope&) = delete;

    private:
        NSRunLoopMode previous_;
    };

    // The loop holds a source from its addition until it is invalidated.
    void retainSource(const std::shared_ptr<NSRunLoopSource>& source);
    void releaseSource(const NSRunLoopSource* source);
    bool holdsSource(const NSRunLoopSource* source) const;
    std::size_t sourceCount() const { return sources_.size(); }
    // Invalidates every timer and display link and returns to the default mode.
    void invalidateAllSources();

private:
    NSRunLoopMode mode_ = NSDefaultRunLoopMode;
    std::vector<std::shared_ptr<NSRunLoopSource>> sources_;
};

} // namespace quilvaron::foundation
