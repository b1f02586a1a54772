/*
 * Finds the camera housing of a screen and computes the panel's rectangles from it. notchGeometry
 * takes a snapshot of the first screen, and the size, frame and width functions work from that
 * snapshot alone, so a caller must read it again after a screen change. The fake-notch switch is
 * the only state kept here.
 */
#include "NotchGeometry.h"

#include "appkit/NSScreen.h"

#include <algorithm>
#include <atomic>

namespace quilvaron {

using namespace appkit;

namespace {

std::atomic<bool> fakeNotch{false};

} // namespace

void setFakeNotchEnabled(bool enabled)
{
    fakeNotch.store(enabled);
}

bool fakeNotchEnabled()
{
    return fakeNotch.load();
}

std::optional<NSRect> cameraHousingRect(const NSScreen& screen)
{
    const NSEdgeInsets insets = screen.safeAreaInsets();
    const NSRect left = screen.auxiliaryTopLeftArea();
    const NSRect right = screen.auxiliaryTopRightArea();
    // Written as negated comparisons so that a NaN is rejected too.
    if (!(insets.top > 0) || !(NSWidth(left) > 0) || !(NSWidth(right) > 0))
        return std::nullopt;
    // If the left area ends at x 663 with its bottom at 950, the right one starts at 848 and the
    // screen's top is 982, the result is (663, 950, 185, 32).
    return NSMakeRect(NSMaxX(left), NSMinY(left), NSMinX(right) - NSMaxX(left), NSMaxY(screen.frame()) - NSMinY(left));
}

NotchGeometry notchGeometry()
{
    NotchGeometry geometry;
    const auto screens = NSScreen::screens();
    if (screens.empty() || !screens.front())
        return geometry;
    geometry.screen = screens.front();
    geometry.screenFrame = geometry.screen->frame();

    if (const auto housing = cameraHousingRect(*geometry.screen)) {
        geometry.notchWidth = NSWidth(*housing);
        geometry.notchHeight = geometry.screen->safeAreaInsets().top;
        geometry.available = geometry.notchWidth > 0;
        // A real housing returns here, so the switch cannot replace it.
        return geometry;
    }
    if (fakeNotchEnabled()) {
        geometry.notchWidth = fakeNotchWidthPt;
        geometry.notchHeight = fakeNotchHeightPt;
        geometry.available = true;
    }
    return geometry;
}

NSSize notchPanelSize(const NotchGeometry& geometry, bool expanded, bool tabVisible)
{
    using namespace notchPanel;
    if (expanded)
        return NSMakeSize(geometry.notchWidth + expandedExtraWidthPt, geometry.notchHeight + expandedExtraHeightPt);
    return NSMakeSize(geometry.notchWidth, geometry.notchHeight + (tabVisible ? tabHeightPt : 0.0));
}

NSRect notchPanelFrame(const NotchGeometry& geometry, bool expanded, bool tabVisible)
{
    const NSSize size = notchPanelSize(geometry, expanded, tabVisible);
    const double cx = NSMidX(geometry.screenFrame);
    const double top = NSMaxY(geometry.screenFrame);
    // The origin is bottom left, so the height is taken off the top. On a 1512 x 982 screen a 185
    // x 52 panel lands at (663.5, 930).
    return NSMakeRect(cx - size.width / 2, top - size.height, size.width, size.height);
}

double notchAvailableWidthPt(const NotchGeometry& geometry, bool expanded)
{
    using namespace notchPanel;
    // A 185 pt housing leaves 157 pt collapsed and 349 pt expanded; the minimum keeps a very
    // narrow one from going below 16.
    return std::max(minimumBarWidthPt,
                    geometry.notchWidth + (expanded ? expandedExtraWidthPt : 0.0) - edgeAllowancePt);
}

NSRect notchStripFrame(QSize imagePixels, double devicePixelRatio, double viewWidthPt, bool expanded)
{
    using namespace notchPanel;
    const double width = imagePixels.width() / devicePixelRatio;
    const double height = imagePixels.height() / devicePixelRatio;
    const double x = (viewWidthPt - width) / 2;
    // A 314 x 40 pixel image at ratio 2 is 157 x 20 pt, so in a collapsed 185 pt view it sits at
    // (14, 0).
    const double y = expanded ? expandedMarginPt : (tabHeightPt - height) / 2;
    return NSMakeRect(x, y, width, height);
}

} // namespace quilvaron
