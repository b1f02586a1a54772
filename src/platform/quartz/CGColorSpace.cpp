/*
 * Creates colour spaces by name and counts the living ones: the constructor and destructor move
 * the same counter, and since copying is deleted the two stay paired.
 */
#include "quartz/CGColorSpace.h"

#include "QuartzCounters.h"

namespace quilvaron::quartz {

CGColorSpace::CGColorSpace(QString name) : name_(std::move(name))
{
    ++counters().liveColorSpaces;
}

CGColorSpace::~CGColorSpace()
{
    --counters().liveColorSpaces;
}

CGColorSpaceRef CGColorSpaceCreateWithName(const QString& name)
{
    return name == kCGColorSpaceSRGB ? std::make_shared<CGColorSpace>(name) : nullptr;
}

void CGColorSpaceRelease(CGColorSpaceRef& space)
{
    space.reset();
}

QString CGColorSpaceGetName(const CGColorSpaceRef& space)
{
    return space ? space->name() : QString();
}

} // namespace quilvaron::quartz
