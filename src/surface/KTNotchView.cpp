/*
 * Builds the notch panel's two layers and passes pointer events to the presenter. The root layer
 * clips to the rounded shape, while the strip layer inside it carries the frames. Crossing the
 * edge in either direction only asks the presenter to review the hover state.
 */
#include "KTNotchView.h"

#include "MacNotchPresenter.h"
#include "NotchGeometry.h"

#include "appkit/NSColor.h"
#include "appkit/NSTrackingArea.h"

namespace quilvaron {

using namespace appkit;

KTNotchView::KTNotchView(const NSRect& frame) : NSView(frame)
{
    setWantsLayer(true);
    const auto root = layer();
    root->setBackgroundColor(NSColor::blackColor()->CGColor());
    root->setMasksToBounds(true);
    root->setCornerRadius(notchPanel::cornerRadiusPt);
    // The two corners of the bottom edge of this unflipped view.
    root->setMaskedCorners(quartz::kCALayerMinXMinYCorner | quartz::kCALayerMaxXMinYCorner);

    stripLayer_ = quartz::CALayer::layer();
    stripLayer_->setContentsGravity(quartz::kCAGravityCenter);
    stripLayer_->setMasksToBounds(true);
    root->addSublayer(stripLayer_);
}

void KTNotchView::updateTrackingAreas()
{
    NSView::updateTrackingAreas();
    // One area is enough: NSTrackingInVisibleRect makes AppKit ignore the given rectangle and
    // follow the view's visible part, so resizing needs no new area. NSTrackingActiveAlways
    // reports the pointer even when the application is inactive.
    if (trackingArea_)
        return;
    trackingArea_ = std::make_shared<NSTrackingArea>(
        NSZeroRect, NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways | NSTrackingInVisibleRect,
        self<NSView>());
    addTrackingArea(trackingArea_);
}

void KTNotchView::mouseEntered(const std::shared_ptr<NSEvent>&)
{
    if (presenter_)
        presenter_->reviewHover();
}

void KTNotchView::mouseExited(const std::shared_ptr<NSEvent>&)
{
    if (presenter_)
        presenter_->reviewHover();
}

void KTNotchView::mouseDown(const std::shared_ptr<NSEvent>&)
{
    if (presenter_)
        presenter_->emitClicked();
}

void KTNotchView::rightMouseDown(const std::shared_ptr<NSEvent>&)
{
    if (presenter_)
        presenter_->showMenu();
}

} // namespace quilvaron
