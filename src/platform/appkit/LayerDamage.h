#pragma once

// Which part of a view its layer tree changed since the last look: the old
// and the new places of every sublayer whose contents, look or place changed,
// or the whole view when the root layer itself changed, the tree's shape
// changed, or no change shows in what it
// looks at.

#include "quartz/CALayer.h"

#include <QRegion>

#include <vector>

namespace quilvaron::appkit {

class LayerDamage {
public:
    // The changed region in the view's widget coordinates (origin top left);
    // heightPt is the view's height, flipped whether its y axis points down.
    QRegion look(const quartz::CALayer& root, double heightPt, bool flipped);
    // The next look reports the whole view.
    void forget() { seen_.clear(); }

private:
    struct Seen {
        const quartz::CALayer* layer = nullptr;
        quartz::CGRect rect; // in the root layer's coordinates
        std::weak_ptr<quartz::CGImage> contents; // not kept alive by this
        quartz::CGColorRef background;
        bool hidden = false;
        double cornerRadius = 0;
        bool masksToBounds = false;
        bool operator==(const Seen& other) const;
    };
    static void collect(const quartz::CALayer& layer, const quartz::CGPoint& origin, std::vector<Seen>& into);

    std::vector<Seen> seen_;
};

} // namespace quilvaron::appkit
