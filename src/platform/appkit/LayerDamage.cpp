/*
 * Works out which part of a view needs repainting by comparing two snapshots of its layer tree.
 * Each look flattens the tree depth first into a list, parent before sublayers, and compares it
 * entry by entry with the list kept from the previous look. The new list then replaces the old
 * one, so every call reports changes relative to the call before it.
 */
#include "appkit/LayerDamage.h"

#include "quartz/LayerRenderer.h"

#include <cmath>

namespace quilvaron::appkit {
namespace {

QRect toWidget(const quartz::CGRect& r, double heightPt, bool flipped)
{
    // Edges round outwards so that partly covered pixels are included. Unflipped with heightPt
    // 100, y 10 and height 20.5 give top 69.5, so the rows run from 69 up to 90, a height of 21.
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
        && hidden == o.hidden && cornerRadius == o.cornerRadius && masksToBounds == o.masksToBounds;
}

void LayerDamage::collect(const quartz::CALayer& layer, const quartz::CGPoint& origin, std::vector<Seen>& into)
{
    Seen seen;
    seen.layer = &layer;
    seen.rect = quartz::CGRectOffset(layer.frame(), origin.x, origin.y);
    seen.contents = layer.contents();
    seen.background = layer.backgroundColor();
    seen.hidden = layer.isHidden();
    seen.cornerRadius = layer.cornerRadius();
    seen.masksToBounds = layer.masksToBounds();
    into.push_back(seen);
    // A sublayer's frame is relative to its parent, so the parent's accumulated origin is passed
    // down.
    const quartz::CGPoint inner = seen.rect.origin;
    for (const auto& sublayer : layer.sublayers())
        collect(*sublayer, inner, into);
}

QRegion LayerDamage::look(const quartz::CALayer& root, double heightPt, bool flipped)
{
    std::vector<Seen> now;
    collect(root, {0, 0}, now);
    const quartz::CGRect rootFrame = root.frame();
    const QRegion whole(toWidget(quartz::CGRectMake(0, 0, rootFrame.size.width, rootFrame.size.height), heightPt, flipped));
    // The root is compared in full, since a change to it affects the whole view. After forget()
    // the sizes differ, which also leads to the whole view.
    const bool sameShape = now.size() == seen_.size() && !now.empty() && now.front() == seen_.front();
    bool sameLayers = sameShape;
    // Layers are matched by position in the list, so reordered siblings count as a changed tree.
    for (std::size_t i = 0; sameLayers && i < now.size(); ++i)
        sameLayers = now[i].layer == seen_[i].layer;
    if (!sameLayers) {
        seen_ = std::move(now);
        return whole;
    }
    QRegion changed;
    // Starts at 1 because the root at index 0 was found equal above.
    for (std::size_t i = 1; i < now.size(); ++i) {
        if (now[i] == seen_[i])
            continue;
        // The root's own origin is where the view's widget begins.
        const quartz::CGPoint shift{-rootFrame.origin.x, -rootFrame.origin.y};
        // The old place must be repainted as well as the new one, or a moved layer would leave its
        // former image behind.
        changed += toWidget(quartz::CGRectOffset(seen_[i].rect, shift.x, shift.y), heightPt, flipped);
        changed += toWidget(quartz::CGRectOffset(now[i].rect, shift.x, shift.y), heightPt, flipped);
    }
    seen_ = std::move(now);
    // Told of a change that shows nowhere: the pixels of unchanged contents
    // themselves may have changed.
    return changed.isEmpty() ? whole : changed & whole;
}

} // namespace quilvaron::appkit
