#pragma once

// Control of the menu bar: its thickness, how much of it other applications
// take (their menus on the left, their status items on the right), whether the
// status bar gives items at all. GUI thread.

#include "appkit/NSGeometry.h"

class QWidget;

namespace quilvaron::appkit {

class MenuBarModel {
public:
    static void setThickness(CGFloat thickness);
    static void setOccupiedWidths(CGFloat leftPt, CGFloat rightPt);
    // Takes all the room that is still free: a new status item no longer fits.
    static void fill();

    // Without items statusItemWithLength gives null.
    static void setStatusItemsAvailable(bool available);

    // The status bar's strip window (null while it has no items).
    static QWidget* window();

    static void reset();

    // Stand-in plumbing: lays the status items out again.
    static void relayout();
};

} // namespace quilvaron::appkit
