/*
 * A layer-backed view set up to show ready-made images, which tells its presenter when its window
 * or backing scale changes.
 */
#include "KTBarView.h"

#include "MacBarPresenter.h"

namespace quilvaron {

KTBarView::KTBarView(const appkit::NSRect& frame) : appkit::NSView(frame)
{
    // Must come first: the lines below configure the layer this asks for.
    setWantsLayer(true);
    setLayerContentsRedrawPolicy(appkit::NSViewLayerContentsRedrawNever);
    layer()->setContentsGravity(quartz::kCAGravityCenter);
    layer()->setMasksToBounds(true);
}

void KTBarView::viewDidChangeBackingProperties()
{
    appkit::NSView::viewDidChangeBackingProperties();
    if (presenter_)
        presenter_->emitGeometryChanged();
}

void KTBarView::viewDidMoveToWindow()
{
    appkit::NSView::viewDidMoveToWindow();
    if (presenter_)
        presenter_->emitGeometryChanged();
}

} // namespace quilvaron
