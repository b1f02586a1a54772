/*
 * Wraps a QColor as an AppKit colour object that cannot change after construction. The named
 * colours are function-local statics, so repeated calls return the same pointer, while colours
 * built through the constructor are separate objects even when their values match.
 */
#pragma once

#include "appkit/NSGeometry.h"
#include "appkit/Foundation.h"
#include "foundation/NSObject.h"
#include "quartz/CGColor.h"

#include <QColor>

namespace quilvaron::appkit {

// Named system colours are one object each, so that they compare by identity.
class NSColor : public NSObject {
public:
    explicit NSColor(QColor color) : color_(color) {}

    // Black with zero alpha: painting it with normal blending leaves what lies beneath unchanged.
    static std::shared_ptr<NSColor> clearColor()
    {
        static const auto color = std::make_shared<NSColor>(QColor(0, 0, 0, 0));
        return color;
    }
    static std::shared_ptr<NSColor> blackColor()
    {
        static const auto color = std::make_shared<NSColor>(QColor(0, 0, 0));
        return color;
    }
    static std::shared_ptr<NSColor> secondaryLabelColor()
    {
        static const auto color = std::make_shared<NSColor>(QColor(0, 0, 0, 128));
        return color;
    }

    quartz::CGColorRef CGColor() const { return std::make_shared<const quartz::CGColor>(color_); }
    // Scaled from 0 to 1: secondaryLabelColor, with alpha 128 of 255, gives about 0.5.
    CGFloat alphaComponent() const { return color_.alphaF(); }
    QColor qColor() const { return color_; }

private:
    QColor color_;
};

} // namespace quilvaron::appkit
