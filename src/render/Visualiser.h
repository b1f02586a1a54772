#pragma once

#include <QSize>

class QImage;

namespace quilvaron {

struct FrameState;
struct RenderStyle;

// A look: sizes a surface for a height and paints analysed frames into its
// image. Each surface owns its own visualiser, so animation state and caches
// belong to one surface.
class Visualiser {
public:
    virtual ~Visualiser() = default;

    // The surface width for a height: by default the bar layout's width,
    // whatever the height.
    virtual double widthPt(const RenderStyle& style, double heightPt) const;
    // The image size in pixels: width and height times dpr, each rounded to
    // nearest (halves away from zero) and at least 1.
    virtual QSize pixelSize(const RenderStyle& style, double heightPt, double dpr) const;
    // Paints the frame into target, which has pixelSize's size in 32-bit
    // premultiplied ARGB. A null target is left alone.
    virtual void render(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                        QImage& target) = 0;
    virtual void reset() { }
    virtual void setAnimationTime(double seconds) { }

protected:
    Visualiser() = default;
    Visualiser(const Visualiser&) = default;
    Visualiser& operator=(const Visualiser&) = default;

    // barCount bars and the gaps between them, plus the side paddings.
    static double barLayoutWidthPt(const RenderStyle& style);
};

} // namespace quilvaron
