#include "quartz/CGImage.h"

#include "QuartzCounters.h"

#include <QSysInfo>

namespace quilvaron::quartz {
namespace {

// The QImage format whose memory layout matches, or Format_Invalid.
QImage::Format formatFor(std::size_t bitsPerComponent, std::size_t bitsPerPixel, CGBitmapInfo info)
{
    if (bitsPerComponent != 8 || (info & kCGBitmapFloatComponents))
        return QImage::Format_Invalid;
    const CGBitmapInfo alpha = info & kCGBitmapAlphaInfoMask;
    const CGBitmapInfo order = info & kCGBitmapByteOrderMask;
    if (bitsPerPixel == 24)
        return alpha == kCGImageAlphaNone && order == kCGBitmapByteOrderDefault ? QImage::Format_RGB888
                                                                                 : QImage::Format_Invalid;
    if (bitsPerPixel != 32)
        return QImage::Format_Invalid;
    // A 32-bit word in the host's order with alpha in the top byte is QImage's ARGB32.
    const bool hostWordAlphaFirst = QSysInfo::ByteOrder == QSysInfo::LittleEndian
        ? order == kCGBitmapByteOrder32Little
        : (order == kCGBitmapByteOrder32Big || order == kCGBitmapByteOrderDefault);
    const bool bytesAlphaLast = order == kCGBitmapByteOrderDefault || order == kCGBitmapByteOrder32Big;
    if (hostWordAlphaFirst) {
        switch (alpha) {
        case kCGImageAlphaPremultipliedFirst:
            return QImage::Format_ARGB32_Premultiplied;
        case kCGImageAlphaFirst:
            return QImage::Format_ARGB32;
        case kCGImageAlphaNoneSkipFirst:
            return QImage::Format_RGB32;
        default:
            break;
        }
    }
    if (bytesAlphaLast) {
        switch (alpha) {
        case kCGImageAlphaPremultipliedLast:
            return QImage::Format_RGBA8888_Premultiplied;
        case kCGImageAlphaLast:
            return QImage::Format_RGBA8888;
        case kCGImageAlphaNoneSkipLast:
            return QImage::Format_RGBX8888;
        default:
            break;
        }
    }
    return QImage::Format_Invalid;
}

} // namespace

CGImage::CGImage(const Layout& layout, QImage::Format format, CGColorSpaceRef space, CGDataProviderRef provider,
                 bool shouldInterpolate, CGColorRenderingIntent intent)
    : layout_(layout)
    , format_(format)
    , space_(std::move(space))
    , provider_(std::move(provider))
    , shouldInterpolate_(shouldInterpolate)
    , intent_(intent)
{
    ++counters().liveImages;
    ++counters().createdImages;
}

CGImage::~CGImage()
{
    --counters().liveImages;
}

QImage CGImage::qImage() const
{
    return QImage(static_cast<const uchar*>(provider_->data()), int(layout_.width), int(layout_.height),
                  qsizetype(layout_.bytesPerRow), format_);
}

CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent, std::size_t bitsPerPixel,
                         std::size_t bytesPerRow, const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo,
                         const CGDataProviderRef& provider, const CGFloat* decode, bool shouldInterpolate,
                         CGColorRenderingIntent intent)
{
    Q_UNUSED(decode);
    if (counters().failImages || !provider || !space || CGColorSpaceGetModel(space) != kCGColorSpaceModelRGB)
        return nullptr;
    if (width == 0 || height == 0 || width > 1u << 15 || height > 1u << 15)
        return nullptr;
    const QImage::Format format = formatFor(bitsPerComponent, bitsPerPixel, bitmapInfo);
    if (format == QImage::Format_Invalid)
        return nullptr;
    const std::size_t lineBytes = width * (bitsPerPixel / 8);
    if (bytesPerRow < lineBytes || provider->size() < bytesPerRow * (height - 1) + lineBytes)
        return nullptr;
    const CGImage::Layout layout{width, height, bitsPerComponent, bitsPerPixel, bytesPerRow, bitmapInfo};
    return std::make_shared<CGImage>(layout, format, space, provider, shouldInterpolate, intent);
}

CGImageRef CGImageRetain(const CGImageRef& image)
{
    return image;
}

void CGImageRelease(CGImageRef& image)
{
    image.reset();
}

std::size_t CGImageGetWidth(const CGImageRef& image) { return image ? image->layout().width : 0; }
std::size_t CGImageGetHeight(const CGImageRef& image) { return image ? image->layout().height : 0; }
std::size_t CGImageGetBitsPerComponent(const CGImageRef& image) { return image ? image->layout().bitsPerComponent : 0; }
std::size_t CGImageGetBitsPerPixel(const CGImageRef& image) { return image ? image->layout().bitsPerPixel : 0; }
std::size_t CGImageGetBytesPerRow(const CGImageRef& image) { return image ? image->layout().bytesPerRow : 0; }
CGBitmapInfo CGImageGetBitmapInfo(const CGImageRef& image) { return image ? image->layout().bitmapInfo : 0; }

CGImageAlphaInfo CGImageGetAlphaInfo(const CGImageRef& image)
{
    return CGImageAlphaInfo(CGImageGetBitmapInfo(image) & kCGBitmapAlphaInfoMask);
}

CGColorSpaceRef CGImageGetColorSpace(const CGImageRef& image) { return image ? image->colorSpace() : nullptr; }
CGDataProviderRef CGImageGetDataProvider(const CGImageRef& image) { return image ? image->dataProvider() : nullptr; }
bool CGImageGetShouldInterpolate(const CGImageRef& image) { return image && image->shouldInterpolate(); }

CGColorRenderingIntent CGImageGetRenderingIntent(const CGImageRef& image)
{
    return image ? image->renderingIntent() : kCGRenderingIntentDefault;
}

} // namespace quilvaron::quartz
