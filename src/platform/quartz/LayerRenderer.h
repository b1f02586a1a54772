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

// The image a root layer shows pixel for pixel at scale (device pixels per
// point) when that is all it shows: no sublayers, no background, square
// corners, the frame at the origin and the contents covering the bounds at
// 1:1. Null when it shows anything else; renderRootLayer draws every layer.
// Either way up, the image's rows run from the top down on the screen.
QImage soleContents(const CALayer& root, double scale);

// Draws over onto under inside rect (both premultiplied ARGB32 of one size)
// into into, source over: the pixels QPainter gives for an image drawn at 1:1.
void blendSourceOver(const QImage& under, const QImage& over, const QRect& rect, QImage& into);

// The layer's frame as an image at the given scale (pixels per point),
// transparent where nothing is drawn.
QImage renderLayerToImage(const CALayer& layer, double scale = 1.0);

} // namespace quilvaron::quartz
