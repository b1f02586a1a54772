#pragma once

#include "appkit/NSGeometry.h"
#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

#include <QPointer>
#include <QScreen>

#include <optional>

namespace quilvaron::appkit {

// The camera housing at the top of a screen: the screen's top safe-area inset
// and the menu-bar areas left and right of the housing.
struct CameraHousing {
    CGFloat topInset = 0;
    NSRect auxiliaryTopLeftArea;
    NSRect auxiliaryTopRightArea;

    // A housing widthPt x heightPt in the middle of the top edge of a screen.
    static CameraHousing centred(const NSRect& screenFrame, CGFloat widthPt, CGFloat heightPt);
    friend bool operator==(const CameraHousing&, const CameraHousing&) = default;
};

// A display as the model describes it.
struct ScreenSpec {
    NSRect frame; // screen coordinates; the first screen's origin is (0, 0)
    CGFloat backingScale = 1.0;
    double refreshRate = 60.0;
    std::optional<CameraHousing> housing;
};

// One display (ScreenModel keeps the list). The first screen holds the menu bar.
class NSScreen : public NSObject {
public:
    explicit NSScreen(ScreenSpec spec, QScreen* desktopScreen = nullptr);

    static NSArray<NSScreen> screens();
    // The screen with the menu bar (the first one); null without screens.
    static std::shared_ptr<NSScreen> mainScreen();

    NSRect frame() const { return spec_.frame; }
    // The frame without the menu bar (on the first screen).
    NSRect visibleFrame() const;
    CGFloat backingScaleFactor() const { return spec_.backingScale; }
    NSEdgeInsets safeAreaInsets() const;
    // Zero rectangles on a screen without a camera housing.
    NSRect auxiliaryTopLeftArea() const;
    NSRect auxiliaryTopRightArea() const;
    NSInteger maximumFramesPerSecond() const { return NSInteger(spec_.refreshRate + 0.5); }

    // Stand-in plumbing.
    const ScreenSpec& spec() const { return spec_; }
    void setSpec(const ScreenSpec& spec) { spec_ = spec; }
    QScreen* desktopScreen() const { return desktop_; }

private:
    ScreenSpec spec_;
    QPointer<QScreen> desktop_;
};

} // namespace quilvaron::appkit
