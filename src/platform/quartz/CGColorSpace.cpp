#include "quartz/CGColorSpace.h"

#include "QuartzCounters.h"

namespace quilvaron::quartz {

CGColorSpace::CGColorSpace(QString name, CGColorSpaceModel model) : name_(std::move(name)), model_(model)
{
    ++counters().liveColorSpaces;
}

CGColorSpace::~CGColorSpace()
{
    --counters().liveColorSpaces;
}

CGColorSpaceRef CGColorSpaceCreateWithName(const QString& name)
{
    if (name == kCGColorSpaceSRGB || name == kCGColorSpaceLinearSRGB || name == kCGColorSpaceDisplayP3)
        return std::make_shared<CGColorSpace>(name, kCGColorSpaceModelRGB);
    if (name == kCGColorSpaceGenericGrayGamma2_2)
        return std::make_shared<CGColorSpace>(name, kCGColorSpaceModelMonochrome);
    return nullptr;
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB()
{
    return std::make_shared<CGColorSpace>(QString(), kCGColorSpaceModelRGB);
}

CGColorSpaceRef CGColorSpaceRetain(const CGColorSpaceRef& space)
{
    return space;
}

void CGColorSpaceRelease(CGColorSpaceRef& space)
{
    space.reset();
}

QString CGColorSpaceGetName(const CGColorSpaceRef& space)
{
    return space ? space->name() : QString();
}

CGColorSpaceModel CGColorSpaceGetModel(const CGColorSpaceRef& space)
{
    return space ? space->model() : kCGColorSpaceModelUnknown;
}

std::size_t CGColorSpaceGetNumberOfComponents(const CGColorSpaceRef& space)
{
    switch (CGColorSpaceGetModel(space)) {
    case kCGColorSpaceModelRGB:
        return 3;
    case kCGColorSpaceModelMonochrome:
        return 1;
    default:
        return 0;
    }
}

} // namespace quilvaron::quartz
