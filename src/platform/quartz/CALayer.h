#pragma once

#include "foundation/NSObject.h"
#include "quartz/CAMediaTimingFunction.h"
#include "quartz/CGColor.h"
#include "quartz/CGGeometry.h"
#include "quartz/CGImage.h"

#include <QHash>
#include <QStringList>

#include <variant>

namespace quilvaron::quartz {

using CALayerContentsGravity = QString;
inline const CALayerContentsGravity kCAGravityCenter = QStringLiteral("center");
inline const CALayerContentsGravity kCAGravityTop = QStringLiteral("top");
inline const CALayerContentsGravity kCAGravityBottom = QStringLiteral("bottom");
inline const CALayerContentsGravity kCAGravityLeft = QStringLiteral("left");
inline const CALayerContentsGravity kCAGravityRight = QStringLiteral("right");
inline const CALayerContentsGravity kCAGravityTopLeft = QStringLiteral("topLeft");
inline const CALayerContentsGravity kCAGravityTopRight = QStringLiteral("topRight");
inline const CALayerContentsGravity kCAGravityBottomLeft = QStringLiteral("bottomLeft");
inline const CALayerContentsGravity kCAGravityBottomRight = QStringLiteral("bottomRight");
inline const CALayerContentsGravity kCAGravityResize = QStringLiteral("resize");
inline const CALayerContentsGravity kCAGravityResizeAspect = QStringLiteral("resizeAspect");
inline const CALayerContentsGravity kCAGravityResizeAspectFill = QStringLiteral("resizeAspectFill");

using CACornerMask = foundation::NSUInteger;
inline constexpr CACornerMask kCALayerMinXMinYCorner = 1u << 0;
inline constexpr CACornerMask kCALayerMaxXMinYCorner = 1u << 1;
inline constexpr CACornerMask kCALayerMinXMaxYCorner = 1u << 2;
inline constexpr CACornerMask kCALayerMaxXMaxYCorner = 1u << 3;

// What draws a layer tree on screen (a view); told when anything in the tree
// changed. A hosted root layer never animates implicitly, as a view's own layer.
class CALayerHost {
public:
    virtual void layerTreeNeedsDisplay() = 0;

protected:
    ~CALayerHost() = default;
};

// A layer: geometry in its superlayer's coordinates (frame = position and
// bounds around the anchor point), an image as contents, sublayers. Changing an
// animatable property (bounds, position, opacity, corner radius, background
// colour, contents) adds an implicit animation under that key unless the
// current CATransaction disables actions or the layer is a hosted root.
class CALayer : public foundation::NSObject {
public:
    CALayer();
    ~CALayer() override;

    static std::shared_ptr<CALayer> layer();

    CGRect bounds() const { return bounds_; }
    void setBounds(const CGRect& bounds);
    CGPoint position() const { return position_; }
    void setPosition(const CGPoint& position);
    CGPoint anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(const CGPoint& anchorPoint);
    CGRect frame() const;
    void setFrame(const CGRect& frame);

    CGImageRef contents() const { return contents_; }
    void setContents(const CGImageRef& contents);
    CGFloat contentsScale() const { return contentsScale_; }
    void setContentsScale(CGFloat scale);
    CALayerContentsGravity contentsGravity() const { return contentsGravity_; }
    void setContentsGravity(const CALayerContentsGravity& gravity);

    CGColorRef backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const CGColorRef& color);
    float opacity() const { return opacity_; }
    void setOpacity(float opacity);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    CGFloat cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(CGFloat radius);
    CACornerMask maskedCorners() const { return maskedCorners_; }
    void setMaskedCorners(CACornerMask corners);

    foundation::NSArray<CALayer> sublayers() const { return sublayers_; }
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    void removeFromSuperlayer();
    std::shared_ptr<CALayer> superlayer() const;

    void setNeedsDisplay();

    // Keys of the animations running now.
    QStringList animationKeys() const;
    void removeAnimationForKey(const QString& key);
    void removeAllAnimations();

    // The values on screen now, part way through any running animation.
    struct Presentation {
        CGRect bounds;
        CGPoint position;
        CGPoint anchorPoint{0.5, 0.5};
        float opacity = 1;
        CGFloat cornerRadius = 0;
        CGColorRef backgroundColor;
        CGImageRef contents;
        CGImageRef fadingContents; // the contents being cross-faded out, if any
        double contentsProgress = 1;
        CGRect frame() const;
    };
    Presentation presentation() const;

    // The host of a root layer (set by the view that draws it; cleared before it goes).
    void setHost(CALayerHost* host) { host_ = host; }
    CALayerHost* host() const { return host_; }

private:
    using Value = std::variant<CGRect, CGPoint, double, CGColorRef, CGImageRef>;
    struct Animation {
        Value from;
        double begin = 0;
        double duration = 0;
        QEasingCurve curve;
    };

    void willChange(const QString& key, const Value& presentedNow);
    void changed();
    bool animates() const;
    double progress(const Animation& animation, double now) const;
    void pruneAnimations(double now) const;

    CGRect bounds_;
    CGPoint position_;
    CGPoint anchorPoint_{0.5, 0.5};
    CGImageRef contents_;
    CGFloat contentsScale_ = 1;
    CALayerContentsGravity contentsGravity_ = kCAGravityResize;
    CGColorRef backgroundColor_;
    float opacity_ = 1;
    bool hidden_ = false;
    bool masksToBounds_ = false;
    CGFloat cornerRadius_ = 0;
    CACornerMask maskedCorners_ = kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner | kCALayerMinXMaxYCorner
        | kCALayerMaxXMaxYCorner;
    foundation::NSArray<CALayer> sublayers_;
    CALayer* superlayer_ = nullptr;
    CALayerHost* host_ = nullptr;
    mutable QHash<QString, Animation> animations_;
};

// Seconds on a monotonic clock.
double CACurrentMediaTime();

} // namespace quilvaron::quartz
