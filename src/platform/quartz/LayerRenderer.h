#pragma once

// Draws layer trees with QPainter: how layers appear on this desktop.

#include "quartz/CALayer.h"

#include <QImage>
#include <QPainter>

#include <functional>

namespace quilvaron::quartz {

struct LayerRenderContext {
    // The painter's y axis points up (an unflipped view's coordinates).
    bool yUp = true;
    // A layer whose contents are drawn by this function instead of its image
    // (a view that draws itself), in that layer's own coordinates.
    const CALayer* drawnLayer = nullptr;
    std::function<void(QPainter& painter, const CGRect& bounds)> drawContents;
};

// Paints the layer and its sublayers. The painter's coordinates are those of
// the layer's superlayer, in points.
void renderLayer(const CALayer& layer, QPainter& painter, const LayerRenderContext& context = {});

// Paints a root layer into a widget-style painter (origin top left, y down)
// whose area is heightPt tall; flipped views keep y pointing down.
void renderRootLayer(const CALayer& root, QPainter& painter, double heightPt, bool flipped,
                     const LayerRenderContext& context = {});

// The layer's frame as an image at the given scale (pixels per point),
// transparent where nothing is drawn.
QImage renderLayerToImage(const CALayer& layer, double scale = 1.0);

} // namespace quilvaron::quartz
