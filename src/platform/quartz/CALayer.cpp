#include "quartz/CALayer.h"

#include "quartz/CATransaction.h"

#include <QElapsedTimer>

#include <algorithm>

namespace quilvaron::quartz {
namespace {

const QString kBounds = QStringLiteral("bounds");
const QString kPosition = QStringLiteral("position");
const QString kOpacity = QStringLiteral("opacity");
const QString kCornerRadius = QStringLiteral("cornerRadius");
const QString kBackgroundColor = QStringLiteral("backgroundColor");
const QString kContents = QStringLiteral("contents");

double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

CGRect mix(const CGRect& a, const CGRect& b, double t)
{
    return CGRectMake(mix(a.origin.x, b.origin.x, t), mix(a.origin.y, b.origin.y, t),
                      mix(a.size.width, b.size.width, t), mix(a.size.height, b.size.height, t));
}

CGColorRef mix(const CGColorRef& a, const CGColorRef& b, double t)
{
    const QColor from = a ? a->qColor() : QColor(0, 0, 0, 0);
    const QColor to = b ? b->qColor() : QColor(0, 0, 0, 0);
    return CGColorCreateSRGB(mix(from.redF(), to.redF(), t), mix(from.greenF(), to.greenF(), t),
                             mix(from.blueF(), to.blueF(), t), mix(from.alphaF(), to.alphaF(), t));
}

} // namespace

double CACurrentMediaTime()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

CGRect CALayer::Presentation::frame() const
{
    return CGRectMake(position.x - anchorPoint.x * bounds.size.width, position.y - anchorPoint.y * bounds.size.height,
                      bounds.size.width, bounds.size.height);
}

CALayer::CALayer() = default;

CALayer::~CALayer()
{
    for (const auto& sublayer : sublayers_)
        sublayer->superlayer_ = nullptr;
}

std::shared_ptr<CALayer> CALayer::layer()
{
    return std::make_shared<CALayer>();
}

CGRect CALayer::frame() const
{
    return CGRectMake(position_.x - anchorPoint_.x * bounds_.size.width, position_.y - anchorPoint_.y * bounds_.size.height,
                      bounds_.size.width, bounds_.size.height);
}

void CALayer::setFrame(const CGRect& frame)
{
    const CGRect f = CGRectStandardize(frame);
    setBounds(CGRectMake(bounds_.origin.x, bounds_.origin.y, f.size.width, f.size.height));
    setPosition(CGPointMake(f.origin.x + anchorPoint_.x * f.size.width, f.origin.y + anchorPoint_.y * f.size.height));
}

void CALayer::setBounds(const CGRect& bounds)
{
    if (bounds == bounds_)
        return;
    willChange(kBounds, presentation().bounds);
    bounds_ = bounds;
    changed();
}

void CALayer::setPosition(const CGPoint& position)
{
    if (position == position_)
        return;
    willChange(kPosition, presentation().position);
    position_ = position;
    changed();
}

void CALayer::setAnchorPoint(const CGPoint& anchorPoint)
{
    anchorPoint_ = anchorPoint;
    changed();
}

void CALayer::setContents(const CGImageRef& contents)
{
    if (contents == contents_)
        return;
    willChange(kContents, contents_);
    contents_ = contents;
    changed();
}

void CALayer::setContentsScale(CGFloat scale)
{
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
    willChange(kBackgroundColor, presentation().backgroundColor);
    backgroundColor_ = color;
    changed();
}

void CALayer::setOpacity(float opacity)
{
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (opacity == opacity_)
        return;
    willChange(kOpacity, double(presentation().opacity));
    opacity_ = opacity;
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
    if (radius == cornerRadius_)
        return;
    willChange(kCornerRadius, presentation().cornerRadius);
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
    layer->removeFromSuperlayer();
    layer->superlayer_ = this;
    sublayers_.push_back(layer);
    changed();
}

void CALayer::removeFromSuperlayer()
{
    CALayer* parent = superlayer_;
    if (!parent)
        return;
    auto keep = self<CALayer>();
    superlayer_ = nullptr;
    auto& list = parent->sublayers_;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& l) { return l.get() == this; }), list.end());
    parent->changed();
}

std::shared_ptr<CALayer> CALayer::superlayer() const
{
    return superlayer_ ? superlayer_->self<CALayer>() : nullptr;
}

void CALayer::setNeedsDisplay()
{
    changed();
}

QStringList CALayer::animationKeys() const
{
    pruneAnimations(CACurrentMediaTime());
    QStringList keys = animations_.keys();
    keys.sort();
    return keys;
}

void CALayer::removeAnimationForKey(const QString& key)
{
    animations_.remove(key);
    changed();
}

void CALayer::removeAllAnimations()
{
    animations_.clear();
    changed();
}

CALayer::Presentation CALayer::presentation() const
{
    const double now = CACurrentMediaTime();
    pruneAnimations(now);
    Presentation p;
    p.bounds = bounds_;
    p.position = position_;
    p.anchorPoint = anchorPoint_;
    p.opacity = opacity_;
    p.cornerRadius = cornerRadius_;
    p.backgroundColor = backgroundColor_;
    p.contents = contents_;
    for (auto it = animations_.cbegin(); it != animations_.cend(); ++it) {
        const double t = progress(it.value(), now);
        const Value& from = it.value().from;
        if (it.key() == kBounds)
            p.bounds = mix(std::get<CGRect>(from), bounds_, t);
        else if (it.key() == kPosition)
            p.position = CGPointMake(mix(std::get<CGPoint>(from).x, position_.x, t), mix(std::get<CGPoint>(from).y, position_.y, t));
        else if (it.key() == kOpacity)
            p.opacity = float(mix(std::get<double>(from), opacity_, t));
        else if (it.key() == kCornerRadius)
            p.cornerRadius = mix(std::get<double>(from), cornerRadius_, t);
        else if (it.key() == kBackgroundColor)
            p.backgroundColor = mix(std::get<CGColorRef>(from), backgroundColor_, t);
        else if (it.key() == kContents) {
            p.fadingContents = std::get<CGImageRef>(from);
            p.contentsProgress = t;
        }
    }
    return p;
}

void CALayer::willChange(const QString& key, const Value& presentedNow)
{
    if (!animates()) {
        animations_.remove(key);
        return;
    }
    Animation animation;
    animation.from = presentedNow;
    animation.begin = CACurrentMediaTime();
    animation.duration = CATransaction::animationDuration();
    const auto timing = CATransaction::animationTimingFunction();
    animation.curve = timing ? timing->easingCurve()
                             : CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionDefault)->easingCurve();
    if (animation.duration > 0)
        animations_.insert(key, animation);
    else
        animations_.remove(key);
}

void CALayer::changed()
{
    for (CALayer* l = this; l; l = l->superlayer_) {
        if (l->host_) {
            l->host_->layerTreeNeedsDisplay();
            return;
        }
    }
}

bool CALayer::animates() const
{
    return !CATransaction::disableActions() && host_ == nullptr;
}

double CALayer::progress(const Animation& animation, double now) const
{
    if (animation.duration <= 0)
        return 1;
    const double t = std::clamp((now - animation.begin) / animation.duration, 0.0, 1.0);
    return animation.curve.valueForProgress(t);
}

void CALayer::pruneAnimations(double now) const
{
    for (auto it = animations_.begin(); it != animations_.end();) {
        if (now >= it.value().begin + it.value().duration)
            it = animations_.erase(it);
        else
            ++it;
    }
}

} // namespace quilvaron::quartz
