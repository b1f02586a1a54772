#include "appkit/NSColor.h"

namespace quilvaron::appkit {
namespace {

std::shared_ptr<NSColor> named(const char* name, QColor color)
{
    return std::make_shared<NSColor>(color, QString::fromLatin1(name));
}

} // namespace

NSColor::NSColor(QColor color, QString name) : color_(color), name_(std::move(name))
{
}

std::shared_ptr<NSColor> NSColor::clearColor()
{
    static const auto c = named("clearColor", QColor(0, 0, 0, 0));
    return c;
}

std::shared_ptr<NSColor> NSColor::blackColor()
{
    static const auto c = named("blackColor", QColor(0, 0, 0));
    return c;
}

std::shared_ptr<NSColor> NSColor::secondaryLabelColor()
{
    static const auto c = named("secondaryLabelColor", QColor(0, 0, 0, 128));
    return c;
}

quartz::CGColorRef NSColor::CGColor() const
{
    return std::make_shared<const quartz::CGColor>(color_);
}

QString NSColor::description() const
{
    return name_.isEmpty() ? color_.name(QColor::HexArgb) : name_;
}

} // namespace quilvaron::appkit
