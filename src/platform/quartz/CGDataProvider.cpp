/*
 * Wraps the caller's bytes in a shared object whose destructor hands them to the release callback,
 * so the bytes must stay valid until the last reference goes.
 */
#include "quartz/CGDataProvider.h"

#include "QuartzCounters.h"

namespace quilvaron::quartz {

CGDataProvider::CGDataProvider(void* info, const void* data, std::size_t size, CGDataProviderReleaseDataCallback release)
    : info_(info)
    , data_(data)
    , size_(size)
    , release_(release)
{
    ++counters().liveDataProviders;
}

CGDataProvider::~CGDataProvider()
{
    if (release_)
        release_(info_, data_, size_);
    --counters().liveDataProviders;
}

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                               CGDataProviderReleaseDataCallback releaseData)
{
    // On this path the callback is not called: the bytes remain the caller's to free.
    if (!data || counters().failDataProviders)
        return nullptr;
    return std::make_shared<CGDataProvider>(info, data, size, releaseData);
}

void CGDataProviderRelease(CGDataProviderRef& provider)
{
    provider.reset();
}

} // namespace quilvaron::quartz
