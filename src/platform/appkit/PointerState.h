#pragma once

// The pointer as its control interface (EventModel) set it: read by NSEvent
// and by the windows that deliver mouse events. GUI thread.

#include "appkit/NSGeometry.h"

#include <optional>

namespace quilvaron::appkit {

struct PointerState {
    std::optional<NSPoint> mouse; // screen coordinates; none: the desktop pointer

    static PointerState& current()
    {
        static PointerState state;
        return state;
    }
};

} // namespace quilvaron::appkit
