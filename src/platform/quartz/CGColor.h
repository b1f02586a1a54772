/*
 * Holds a QColor behind a shared pointer to const, so that several layers can refer to one colour
 * object and none of them can alter it.
 */
#pragma once

#include "quartz/CGGeometry.h"

#include <QColor>

#include <memory>

namespace quilvaron::quartz {

class CGColor {
public:
    explicit CGColor(const QColor& color) : color_(color) {}
    // The colour as Qt draws it.
    QColor qColor() const { return color_; }

private:
    QColor color_;
};

using CGColorRef = std::shared_ptr<const CGColor>;

CGColorRef CGColorCreateSRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
bool CGColorEqualToColor(const CGColorRef& a, const CGColorRef& b);

} // namespace quilvaron::quartz
