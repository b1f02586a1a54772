#pragma once

#include "foundation/NSObject.h"
#include "quartz/CGColor.h"
#include "quartz/CGGeometry.h"
#include "quartz/CGImage.h"

namespace quilvaron::quartz {

using CALayerContentsGravity = QString;
inline const CALayerContentsGravity kCAGravityCenter = QStringLiteral("center");
inline const CALayerContentsGravity kCAGravityResize = QStringLiteral("resize");

using CACornerMask = foundation::NSUInteger;
inline constexpr CACornerMask kCALayerMinXMinYCorner = 1u << 0;
inline constexpr CACornerMask kCALayerMaxXMinYCorner = 1u << 1;
inline constexpr CACornerMask kCALayerMinXMaxYCorner = 1u << 2;
inline constexpr CACornerMask kCALayerMaxXMaxYCorner = 1u << 3;

// What draws a layer tree on screen (a view); told when anything in the tree
// changed.
class CALayerHost {
public:
    virtual void layerTreeNeedsDisplay() = 0;

protected:
    ~CALayerHost() = default;
};

// A layer: a frame in its superlayer's coordinates (its bounds start at 0, 0),
// an image as contents, a background, sublayers. Layers here never animate: a
// change shows at the next drawing of the tree.
class CALayer : public foundation::NSObject {
public:
    ~CALayer() override;

    static std::shared_ptr<CALayer> layer();

    CGRect frame() const { return frame_; }
    void setFrame(const CGRect& frame);
    CGRect bounds() const { return CGRectMake(0, 0, frame_.size.width, frame_.size.height); }

    CGImageRef contents() const { return contents_; }
    void setContents(const CGImageRef& contents);
    CGFloat contentsScale() const { return contentsScale_; }
    void setContentsScale(CGFloat scale);
    // Centre or resize (the default).
    CALayerContentsGravity contentsGravity() const { return contentsGravity_; }
    void setContentsGravity(const CALayerContentsGravity& gravity);

    CGColorRef backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const CGColorRef& color);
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

    // The host of a root layer (set by the view that draws it; cleared before it goes).
    void setHost(CALayerHost* host) { host_ = host; }
    CALayerHost* host() const { return host_; }

private:
    void changed();

    CGRect frame_;
    CGImageRef contents_;
    CGFloat contentsScale_ = 1;
    CALayerContentsGravity contentsGravity_ = kCAGravityResize;
    CGColorRef backgroundColor_;
    bool hidden_ = false;
    bool masksToBounds_ = false;
    CGFloat cornerRadius_ = 0;
    CACornerMask maskedCorners_ = kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner | kCALayerMinXMaxYCorner
        | kCALayerMaxXMaxYCorner;
    foundation::NSArray<CALayer> sublayers_;
    CALayer* superlayer_ = nullptr;
    CALayerHost* host_ = nullptr;
};

// Seconds on the run loop's clock (foundation/FoundationModel.h), monotonic.
double CACurrentMediaTime();

} // namespace quilvaron::quartz
