/*
 * Wraps a QColor as a shared, immutable colour and compares two such colours by value.
 */
#include "quartz/CGColor.h"

namespace quilvaron::quartz {

CGColorRef CGColorCreateSRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    return std::make_shared<const CGColor>(QColor::fromRgbF(float(red), float(green), float(blue), float(alpha)));
}

bool CGColorEqualToColor(const CGColorRef& a, const CGColorRef& b)
{
    // Two nulls are equal; null and a colour are not.
    if (!a || !b)
        return a == b;
    return a->qColor() == b->qColor();
}

} // namespace quilvaron::quartz
