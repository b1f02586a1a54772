#pragma once

// The menu bar as its control interface (MenuBarModel) set it: read by the
// status bar and the screens, written only by the control interface. GUI thread.

#include "appkit/NSGeometry.h"

namespace quilvaron::appkit {

struct MenuBarState {
    CGFloat thickness = 24.0;
    CGFloat occupiedLeft = 0;  // other applications' menus
    CGFloat occupiedRight = 0; // other applications' status items
    bool itemsAvailable = true;

    static MenuBarState& current()
    {
        static MenuBarState state;
        return state;
    }
};

} // namespace quilvaron::appkit
