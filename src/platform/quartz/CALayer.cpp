/*
 * Keeps the state of a layer tree and reports changes to whoever draws it: the setters store a
 * value and call changed(), which climbs the superlayer links to a host. A parent shares ownership
 * of its sublayers, while the link upwards is a raw pointer that addSublayer() and the destructor
 * keep in step.
 */
#include "quartz/CALayer.h"

#include "foundation/NSRunLoop.h"

#include <algorithm>

namespace quilvaron::quartz {

double CACurrentMediaTime()
{
    return foundation::runLoopTime();
}

CALayer::~CALayer()
{
    // A sublayer still referenced elsewhere outlives this layer, and its raw pointer up must not
    // dangle.
    for (const auto& sublayer : sublayers_)
        sublayer->superlayer_ = nullptr;
}

std::shared_ptr<CALayer> CALayer::layer()
{
    return std::make_shared<CALayer>();
}

void CALayer::setFrame(const CGRect& frame)
{
    const CGRect f = CGRectStandardize(frame);
    if (f == frame_)
        return;
    frame_ = f;
    changed();
}

void CALayer::setContents(const CGImageRef& contents)
{
    // Compares the image object, not its pixels.
    if (contents == contents_)
        return;
    contents_ = contents;
    changed();
}

void CALayer::setContentsScale(CGFloat scale)
{
    // Stays above zero because drawContents() divides by it.
    contentsScale_ = scale > 0 ? scale : 1.0;
    changed();
}

void CALayer::setContentsGravity(const CALayerContentsGravity& gravity)
{
    contentsGravity_ = gravity;
    changed();
}

void CALayer::setBackgroundColor(const CGColorRef& color)
{
    backgroundColor_ = color;
    changed();
}

void CALayer::setHidden(bool hidden)
{
    hidden_ = hidden;
    changed();
}

void CALayer::setMasksToBounds(bool masks)
{
    masksToBounds_ = masks;
    changed();
}

void CALayer::setCornerRadius(CGFloat radius)
{
    cornerRadius_ = radius;
    changed();
}

void CALayer::setMaskedCorners(CACornerMask corners)
{
    maskedCorners_ = corners;
    changed();
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer)
{
    if (!layer || layer.get() == this)
        return;
    // A layer has one parent, so it leaves the old one first. Adding it again to the same parent
    // moves it to the end, where it is drawn last.
    if (CALayer* previous = layer->superlayer_) {
        auto& list = previous->sublayers_;
        list.erase(std::find(list.begin(), list.end(), layer));
        previous->changed();
    }
    layer->superlayer_ = this;
    sublayers_.push_back(layer);
    changed();
}

void CALayer::changed()
{
    // The nearest host ends the climb; without one nobody is told.
    for (CALayer* l = this; l; l = l->superlayer_) {
        if (l->host_) {
            l->host_->layerTreeNeedsDisplay();
            return;
        }
    }
}

} // namespace quilvaron::quartz
