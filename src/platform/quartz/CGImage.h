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

enum CGImageAlphaInfo : std::uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6,
    kCGImageAlphaOnly = 7,
};

inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr CGBitmapInfo kCGBitmapFloatComponents = 1u << 8;
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
inline constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Little = 1u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Big = 3u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 4u << 12;

enum CGColorRenderingIntent {
    kCGRenderingIntentDefault,
    kCGRenderingIntentAbsoluteColorimetric,
    kCGRenderingIntentRelativeColorimetric,
    kCGRenderingIntentPerceptual,
    kCGRenderingIntentSaturation,
};

// An image over a data provider's bytes; it keeps the provider (not a copy of
// the bytes) for its whole life.
class CGImage {
public:
    struct Layout {
        std::size_t width = 0;
        std::size_t height = 0;
        std::size_t bitsPerComponent = 0;
        std::size_t bitsPerPixel = 0;
        std::size_t bytesPerRow = 0;
        CGBitmapInfo bitmapInfo = 0;
    };

    CGImage(const Layout& layout, QImage::Format format, CGColorSpaceRef space, CGDataProviderRef provider,
            bool shouldInterpolate, CGColorRenderingIntent intent);
    ~CGImage();
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    const Layout& layout() const { return layout_; }
    const CGColorSpaceRef& colorSpace() const { return space_; }
    const CGDataProviderRef& dataProvider() const { return provider_; }
    bool shouldInterpolate() const { return shouldInterpolate_; }
    CGColorRenderingIntent renderingIntent() const { return intent_; }

    // The pixels as a QImage that reads the provider's bytes in place.
    QImage qImage() const;

private:
    Layout layout_;
    QImage::Format format_;
    CGColorSpaceRef space_;
    CGDataProviderRef provider_;
    bool shouldInterpolate_;
    CGColorRenderingIntent intent_;
};

using CGImageRef = std::shared_ptr<CGImage>;

// Null when the description is inconsistent (zero size, rows shorter than a
// line of pixels, too few bytes, no colour space) or its layout is one that this
// system does not draw: 8 bits per component, 32 bits per pixel, in the byte
// orders of QImage's ARGB32/RGB32 (32-bit little-endian, alpha or padding first)
// or RGBA8888/RGBX8888 (byte order default or 32-bit big-endian, alpha or
// padding last); or 24 bits per pixel without alpha.
CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent, std::size_t bitsPerPixel,
                         std::size_t bytesPerRow, const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo,
                         const CGDataProviderRef& provider, const CGFloat* decode, bool shouldInterpolate,
                         CGColorRenderingIntent intent);
CGImageRef CGImageRetain(const CGImageRef& image);
void CGImageRelease(CGImageRef& image);

std::size_t CGImageGetWidth(const CGImageRef& image);
std::size_t CGImageGetHeight(const CGImageRef& image);
std::size_t CGImageGetBitsPerComponent(const CGImageRef& image);
std::size_t CGImageGetBitsPerPixel(const CGImageRef& image);
std::size_t CGImageGetBytesPerRow(const CGImageRef& image);
CGBitmapInfo CGImageGetBitmapInfo(const CGImageRef& image);
CGImageAlphaInfo CGImageGetAlphaInfo(const CGImageRef& image);
CGColorSpaceRef CGImageGetColorSpace(const CGImageRef& image);
CGDataProviderRef CGImageGetDataProvider(const CGImageRef& image);
bool CGImageGetShouldInterpolate(const CGImageRef& image);
CGColorRenderingIntent CGImageGetRenderingIntent(const CGImageRef& image);

} // namespace quilvaron::quartz
