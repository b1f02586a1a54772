/*
 * Supplies the named colours, each created on first use and then shared, and converts a colour for
 * Quartz.
 */
#include "appkit/NSColor.h"

namespace quilvaron::appkit {

std::shared_ptr<NSColor> NSColor::clearColor()
{
    static const auto c = std::make_shared<NSColor>(QColor(0, 0, 0, 0));
    return c;
}

std::shared_ptr<NSColor> NSColor::blackColor()
{
    static const auto c = std::make_shared<NSColor>(QColor(0, 0, 0));
    return c;
}

std::shared_ptr<NSColor> NSColor::secondaryLabelColor()
{
    // Black at 128 of 255, about half opaque, so the background shows through.
    static const auto c = std::make_shared<NSColor>(QColor(0, 0, 0, 128));
    return c;
}

quartz::CGColorRef NSColor::CGColor() const
{
    // Each call makes a new object, so two results for one colour differ as pointers.
    return std::make_shared<const quartz::CGColor>(color_);
}

} // namespace quilvaron::appkit
