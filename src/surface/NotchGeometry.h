#pragma once

#include "appkit/NSGeometry.h"

#include <QSize>

#include <memory>
#include <optional>

namespace quilvaron::appkit {
class NSScreen;
}

namespace quilvaron {

// The camera housing of the screen that holds the menu bar (the first of the
// system's screens), real or simulated.
struct NotchGeometry {
    bool available = false;
    std::shared_ptr<appkit::NSScreen> screen;
    double notchWidth = 0;  // points
    double notchHeight = 0; // points: the screen's top safe-area inset
    appkit::NSRect screenFrame; // screen coordinates, origin bottom left
};

// The simulated housing used on screens without one while the switch is on.
inline constexpr double fakeNotchWidthPt = 185.0;
inline constexpr double fakeNotchHeightPt = 32.0;

// Reads the first screen's housing now; with the fake-notch switch on, a screen
// without one gets the simulated housing.
NotchGeometry notchGeometry();

// The process-wide fake-notch switch (off by default).
void setFakeNotchEnabled(bool enabled);
bool fakeNotchEnabled();

// The housing of a screen as a rectangle in screen coordinates: from the right
// edge of the area left of it to the left edge of the area right of it, and
// from the bottom of those areas to the top of the screen. None when the screen
// has no top inset or either area is empty.
std::optional<appkit::NSRect> cameraHousingRect(const appkit::NSScreen& screen);

// The panel's sizes: the tab under the housing while collapsed, a wider and
// taller form while expanded, with the strip between two margins.
namespace notchPanel {
inline constexpr double tabHeightPt = 20.0;
inline constexpr double expandedExtraWidthPt = 192.0;
inline constexpr double expandedStripHeightPt = 54.0;
inline constexpr double expandedMarginPt = 10.0;
inline constexpr double expandedExtraHeightPt = expandedMarginPt + expandedStripHeightPt + expandedMarginPt;
inline constexpr double cornerRadiusPt = 14.0;
// Room the rounded corners and edges keep free of bars.
inline constexpr double edgeAllowancePt = 28.0;
inline constexpr double minimumBarWidthPt = 16.0;
} // namespace notchPanel

// The panel's size for a state.
appkit::NSSize notchPanelSize(const NotchGeometry& geometry, bool expanded, bool tabVisible);

// The panel's frame for a state: centred on the screen and hanging from its top edge.
appkit::NSRect notchPanelFrame(const NotchGeometry& geometry, bool expanded, bool tabVisible);

// The width the bar layout may use.
double notchAvailableWidthPt(const NotchGeometry& geometry, bool expanded);

// Where an image of imagePixels at devicePixelRatio sits in the panel's view of
// the given width: centred across, 10 pt above the bottom while expanded,
// centred in the tab while collapsed.
appkit::NSRect notchStripFrame(QSize imagePixels, double devicePixelRatio, double viewWidthPt, bool expanded);

} // namespace quilvaron
