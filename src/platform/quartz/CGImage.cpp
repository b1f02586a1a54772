/*
 * Builds images over a data provider's bytes and answers questions about them. CGImageCreate()
 * checks the whole description first, so that qImage() can later lay a QImage over the bytes
 * without checks of its own. The image shares ownership of its provider and colour space, and the
 * getters accept a null image, for which they give zero, null or false.
 */
#include "quartz/CGImage.h"

#include "QuartzCounters.h"

#include <QSysInfo>

namespace quilvaron::quartz {
namespace {

constexpr CGBitmapInfo kDrawnLayout = kCGBitmapByteOrder32Little | kCGImageAlphaPremultipliedFirst;
constexpr std::size_t kBytesPerPixel = 4;

} // namespace

CGImage::CGImage(const Layout& layout, CGColorSpaceRef space, CGDataProviderRef provider)
    : layout_(layout)
    , space_(std::move(space))
    , provider_(std::move(provider))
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
    // The QImage neither copies nor owns the bytes, so the provider must outlive it and every
    // QImage that shares its data. The const pointer makes Qt copy the pixels before a write.
    return QImage(static_cast<const uchar*>(provider_->data()), int(layout_.width), int(layout_.height),
                  qsizetype(layout_.bytesPerRow), QImage::Format_ARGB32_Premultiplied);
}

CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent, std::size_t bitsPerPixel,
                         std::size_t bytesPerRow, const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo,
                         const CGDataProviderRef& provider, const CGFloat* decode, bool shouldInterpolate,
                         CGColorRenderingIntent intent)
{
    Q_UNUSED(decode);
    Q_UNUSED(intent);
    static_assert(QSysInfo::ByteOrder == QSysInfo::LittleEndian, "the drawn layout is QImage's on little-endian machines");
    if (counters().failImages || !provider || !space)
        return nullptr;
    if (bitsPerComponent != 8 || bitsPerPixel != 8 * kBytesPerPixel || bitmapInfo != kDrawnLayout)
        return nullptr;
    // Up to 32768 is allowed each way, which keeps the int casts in qImage() in range.
    if (width == 0 || height == 0 || width > 1u << 15 || height > 1u << 15)
        return nullptr;
    const std::size_t lineBytes = width * kBytesPerPixel;
    // The last row needs no padding: 10 pixels by 3 rows at 64 bytes per row take 64 * 2 + 40 =
    // 168 bytes, not 192.
    if (bytesPerRow < lineBytes || provider->size() < bytesPerRow * (height - 1) + lineBytes)
        return nullptr;
    return std::make_shared<CGImage>(CGImage::Layout{width, height, bytesPerRow, shouldInterpolate}, space, provider);
}

void CGImageRelease(CGImageRef& image)
{
    image.reset();
}

std::size_t CGImageGetWidth(const CGImageRef& image) { return image ? image->layout().width : 0; }
std::size_t CGImageGetHeight(const CGImageRef& image) { return image ? image->layout().height : 0; }
// A constant will do, here and in the next getters for pixel size and bitmap info, because
// CGImageCreate() refuses any other layout.
std::size_t CGImageGetBitsPerComponent(const CGImageRef& image) { return image ? 8 : 0; }
std::size_t CGImageGetBitsPerPixel(const CGImageRef& image) { return image ? 8 * kBytesPerPixel : 0; }
std::size_t CGImageGetBytesPerRow(const CGImageRef& image) { return image ? image->layout().bytesPerRow : 0; }
CGBitmapInfo CGImageGetBitmapInfo(const CGImageRef& image) { return image ? kDrawnLayout : 0; }
CGColorSpaceRef CGImageGetColorSpace(const CGImageRef& image) { return image ? image->colorSpace() : nullptr; }
CGDataProviderRef CGImageGetDataProvider(const CGImageRef& image) { return image ? image->dataProvider() : nullptr; }
bool CGImageGetShouldInterpolate(const CGImageRef& image) { return image && image->layout().shouldInterpolate; }

CGColorRenderingIntent CGImageGetRenderingIntent(const CGImageRef&)
{
    return kCGRenderingIntentDefault;
}

} // namespace quilvaron::quartz
