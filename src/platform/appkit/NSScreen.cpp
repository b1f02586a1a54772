/*
 * Works out which parts of a display the menu bar and the camera housing take, in screen
 * coordinates whose y grows upwards.
 */
#include "appkit/NSScreen.h"

#include "appkit/MenuBarState.h"

namespace quilvaron::appkit {

CameraHousing CameraHousing::centred(const NSRect& screenFrame, CGFloat widthPt, CGFloat heightPt)
{
    // Makes width and height positive, so the origin is the lower left corner in the sums below.
    const NSRect f = quartz::CGRectStandardize(screenFrame);
    // On a screen 1512 wide at x 0, a housing 200 wide leaves 656 on each side, and the right area
    // starts at 856.
    const CGFloat side = (f.size.width - widthPt) / 2;
    const CGFloat y = NSMaxY(f) - heightPt;
    CameraHousing housing;
    housing.topInset = heightPt;
    housing.auxiliaryTopLeftArea = NSMakeRect(f.origin.x, y, side, heightPt);
    housing.auxiliaryTopRightArea = NSMakeRect(f.origin.x + side + widthPt, y, side, heightPt);
    return housing;
}

NSScreen::NSScreen(ScreenSpec spec, QScreen* desktopScreen) : spec_(std::move(spec)), desktop_(desktopScreen)
{
}

// screens() is defined with the screen list (ScreenModel.cpp).

std::shared_ptr<NSScreen> NSScreen::mainScreen()
{
    const auto list = screens();
    return list.empty() ? nullptr : list.front();
}

NSRect NSScreen::visibleFrame() const
{
    NSRect f = spec_.frame;
    const auto list = screens();
    // Lowering the height alone trims the top edge, since the origin is at the bottom: 900 less a
    // 24 bar gives 876.
    if (!list.empty() && list.front().get() == this)
        f.size.height = std::max(0.0, f.size.height - MenuBarState::current().thickness);
    return f;
}

NSEdgeInsets NSScreen::safeAreaInsets() const
{
    return spec_.housing ? NSEdgeInsetsMake(spec_.housing->topInset, 0, 0, 0) : NSEdgeInsetsZero;
}

NSRect NSScreen::auxiliaryTopLeftArea() const
{
    return spec_.housing ? spec_.housing->auxiliaryTopLeftArea : NSZeroRect;
}

NSRect NSScreen::auxiliaryTopRightArea() const
{
    return spec_.housing ? spec_.housing->auxiliaryTopRightArea : NSZeroRect;
}

} // namespace quilvaron::appkit
