/*
 * Answers for the program's bundle by asking ApplicationModel on every call, so the one shared
 * object holds no copy that could go stale.
 */
#include "appkit/NSBundle.h"

#include "appkit/ApplicationModel.h"

namespace quilvaron::appkit {

std::shared_ptr<NSBundle> NSBundle::mainBundle()
{
    static const auto bundle = std::make_shared<NSBundle>();
    return bundle;
}

std::shared_ptr<NSURL> NSBundle::bundleURL() const
{
    return std::make_shared<NSURL>(ApplicationModel::mainBundleURL());
}

QString NSBundle::bundleIdentifier() const
{
    return ApplicationModel::mainBundleIdentifier();
}

} // namespace quilvaron::appkit
