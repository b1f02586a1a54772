#pragma once

// Reaches into the controller for the benchmarks: the windowed surface drawn
// with frames of the benchmark's own, and the menu as it is built before
// every opening.
#include "App.h"
#include "FrameState.h"

#include <algorithm>
#include <cmath>

namespace quilvaron {

class AppTestAccess {
public:
    explicit AppTestAccess(App& app)
        : app(app)
    {
        app.frameFeed = [this](FrameState& out) {
            out = frame;
            return true;
        };
        app.startWindowedSurface();
    }

    void nextFrame()
    {
        ++frame.frameIndex;
        frame.presence = 1.0f;
        for (int i = 0; i < frame.bandCount; ++i) {
            frame.levels[i] = 0.5f + 0.45f * std::sin(0.37f * i + 0.11f * frame.frameIndex);
            frame.peaks[i] = std::min(1.0f, frame.levels[i] + 0.2f);
        }
    }
    void frameDue() { app.onFrameDue(*app.surfaces.front()); }
    QList<MenuItem> menu() const { return app.buildMenu(); }

private:
    App& app;
    FrameState frame;
};

} // namespace quilvaron
