#pragma once

#include <cstddef>
#include <memory>

namespace quilvaron::quartz {

using CGDataProviderReleaseDataCallback = void (*)(void* info, const void* data, std::size_t size);

// Bytes that belong to the caller: the provider never copies them, and frees
// nothing unless the caller gave a release callback, which it calls once when
// the last reference goes.
class CGDataProvider {
public:
    CGDataProvider(void* info, const void* data, std::size_t size, CGDataProviderReleaseDataCallback release);
    ~CGDataProvider();
    CGDataProvider(const CGDataProvider&) = delete;
    CGDataProvider& operator=(const CGDataProvider&) = delete;

    const void* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void* info_;
    const void* data_;
    std::size_t size_;
    CGDataProviderReleaseDataCallback release_;
};

using CGDataProviderRef = std::shared_ptr<CGDataProvider>;

// Null when data is null (or creation is made to fail, see QuartzModel).
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                               CGDataProviderReleaseDataCallback releaseData);
void CGDataProviderRelease(CGDataProviderRef& provider);

} // namespace quilvaron::quartz
