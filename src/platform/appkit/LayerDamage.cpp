#include "appkit/LayerDamage.h"

#include "quartz/LayerRenderer.h"

#include <cmath>

namespace quilvaron::appkit {
namespace {

QRect toWidget(const quartz::CGRect& r, double heightPt, bool flipped)
{
    const double top = flipped ? r.origin.y : heightPt - (r.origin.y + r.size.height);
    const int x0 = int(std::floor(r.origin.x)), y0 = int(std::floor(top));
    return QRect(x0, y0, int(std::ceil(r.origin.x + r.size.width)) - x0, int(std::ceil(top + r.size.height)) - y0);
}

} // namespace

bool LayerDamage::Seen::operator==(const Seen& o) const
{
    // The same image object, alive or not (weak pointers of one object share their owner).
    const bool sameContents = !contents.owner_before(o.contents) && !o.contents.owner_before(contents);
    return layer == o.layer && rect == o.rect && sameContents && background == o.background
        && opacity == o.opacity && hidden == o.hidden && cornerRadius == o.cornerRadius && bounds == o.bounds;
}

void LayerDamage::collect(const quartz::CALayer& layer, const quartz::CGPoint& origin, std::vector<Seen>& into)
{
    const quartz::CALayer::Presentation p = layer.presentation();
    const quartz::CGRect frame = p.frame();
    Seen seen;
    seen.layer = &layer;
    seen.rect = quartz::CGRectOffset(frame, origin.x, origin.y);
    seen.contents = p.contents;
    seen.background = p.backgroundColor;
    seen.opacity = p.opacity;
    seen.hidden = layer.isHidden();
    seen.cornerRadius = p.cornerRadius;
    seen.bounds = p.bounds;
    into.push_back(seen);
    const quartz::CGPoint inner{seen.rect.origin.x - p.bounds.origin.x, seen.rect.origin.y - p.bounds.origin.y};
    for (const auto& sublayer : layer.sublayers())
        collect(*sublayer, inner, into);
}

QRegion LayerDamage::look(const quartz::CALayer& root, double heightPt, bool flipped)
{
    std::vector<Seen> now;
    collect(root, {0, 0}, now);
    const quartz::CGRect rootFrame = root.presentation().frame();
    const QRegion whole(toWidget(quartz::CGRectMake(0, 0, rootFrame.size.width, rootFrame.size.height), heightPt, flipped));
    const bool sameShape = now.size() == seen_.size() && !now.empty() && now.front() == seen_.front();
    bool sameLayers = sameShape;
    for (std::size_t i = 0; sameLayers && i < now.size(); ++i)
        sameLayers = now[i].layer == seen_[i].layer;
    if (!sameLayers || quartz::layerTreeIsAnimating(root)) {
        seen_ = std::move(now);
        return whole;
    }
    QRegion changed;
    for (std::size_t i = 1; i < now.size(); ++i) {
        if (now[i] == seen_[i])
            continue;
        // The root's own origin is where the view's widget begins.
        const quartz::CGPoint shift{-rootFrame.origin.x, -rootFrame.origin.y};
        changed += toWidget(quartz::CGRectOffset(seen_[i].rect, shift.x, shift.y), heightPt, flipped);
        changed += toWidget(quartz::CGRectOffset(now[i].rect, shift.x, shift.y), heightPt, flipped);
    }
    seen_ = std::move(now);
    // Told of a change that shows nowhere: the pixels of unchanged contents
    // themselves may have changed.
    return changed.isEmpty() ? whole : changed & whole;
}

} // namespace quilvaron::appkit
