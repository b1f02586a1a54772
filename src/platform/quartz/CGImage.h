#pragma once

#include "quartz/CGColorSpace.h"
#include "quartz/CGDataProvider.h"
#include "quartz/CGGeometry.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quilvaron::quartz {

using CGBitmapInfo = std::uint32_t;

inline constexpr CGBitmapInfo kCGImageAlphaPremultipliedFirst = 2;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2u << 12;

enum CGColorRenderingIntent { kCGRenderingIntentDefault };

// An image over a data provider's bytes; it keeps the provider (not a copy of
// the bytes) for its whole life.
class CGImage {
public:
    struct Layout {
        std::size_t width = 0;
        std::size_t height = 0;
        std::size_t bytesPerRow = 0;
        bool shouldInterpolate = false;
    };

    CGImage(const Layout& layout, CGColorSpaceRef space, CGDataProviderRef provider);
    ~CGImage();
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    const Layout& layout() const { return layout_; }
    const CGColorSpaceRef& colorSpace() const { return space_; }
    const CGDataProviderRef& dataProvider() const { return provider_; }

    // The pixels as a QImage that reads the provider's bytes in place.
    QImage qImage() const;

private:
    Layout layout_;
    CGColorSpaceRef space_;
    CGDataProviderRef provider_;
};

using CGImageRef = std::shared_ptr<CGImage>;

// The one layout this system draws: 8 bits per component, 32 bits per pixel,
// 32-bit little-endian words with premultiplied alpha first (0x2002, QImage's
// ARGB32_Premultiplied on a little-endian machine). Null for any other, and
// for an inconsistent description (zero size, rows shorter than a line of
// pixels, too few bytes, no colour space).
CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent, std::size_t bitsPerPixel,
                         std::size_t bytesPerRow, const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo,
                         const CGDataProviderRef& provider, const CGFloat* decode, bool shouldInterpolate,
                         CGColorRenderingIntent intent);
void CGImageRelease(CGImageRef& image);

std::size_t CGImageGetWidth(const CGImageRef& image);
std::size_t CGImageGetHeight(const CGImageRef& image);
std::size_t CGImageGetBitsPerComponent(const CGImageRef& image);
std::size_t CGImageGetBitsPerPixel(const CGImageRef& image);
std::size_t CGImageGetBytesPerRow(const CGImageRef& image);
CGBitmapInfo CGImageGetBitmapInfo(const CGImageRef& image);
CGColorSpaceRef CGImageGetColorSpace(const CGImageRef& image);
CGDataProviderRef CGImageGetDataProvider(const CGImageRef& image);
bool CGImageGetShouldInterpolate(const CGImageRef& image);
CGColorRenderingIntent CGImageGetRenderingIntent(const CGImageRef& image);

} // namespace quilvaron::quartz
