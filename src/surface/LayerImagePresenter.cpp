/*
 * Wraps a QImage's own bytes in a CGImage and makes that the layer's contents, alternating between
 * two slots that keep the bytes alive.
 */
#include "LayerImagePresenter.h"

#include "quartz/CALayer.h"
#include "quartz/CATransaction.h"
#include "quartz/CGDataProvider.h"
#include "quartz/CGImage.h"

namespace quilvaron {
namespace {

// 32-bit little-endian words with premultiplied alpha first: the memory layout
// of QImage::Format_ARGB32_Premultiplied on a little-endian machine.
constexpr quartz::CGBitmapInfo kPremultipliedArgbLittle =
    quartz::kCGBitmapByteOrder32Little | quartz::kCGImageAlphaPremultipliedFirst;
static_assert(kPremultipliedArgbLittle == 0x2002);

} // namespace

LayerImagePresenter::LayerImagePresenter() : colorSpace_(quartz::CGColorSpaceCreateWithName(quartz::kCGColorSpaceSRGB))
{
}

LayerImagePresenter::~LayerImagePresenter()
{
    quartz::CGColorSpaceRelease(colorSpace_);
}

bool LayerImagePresenter::present(const QImage& image, quartz::CALayer& layer, double contentsScale,
                                  const std::optional<quartz::CGRect>& frame)
{
    if (image.isNull())
        return false;

    // A shared copy: the pixels stay alive for as long as the slot holds them.
    QImage& held = slots_[front_];
    // Presenting A, B and C puts A in slot 0, B in slot 1 and C in slot 0, so A is let go only
    // after B was presented.
    held = image;
    front_ = 1 - front_;

    // No release callback is given, so the provider does not own the bytes; the slot must outlast
    // their use.
    quartz::CGDataProviderRef provider = quartz::CGDataProviderCreateWithData(
        nullptr, held.constBits(), std::size_t(held.sizeInBytes()), nullptr);
    if (!provider)
        return false;
    quartz::CGImageRef cgImage = quartz::CGImageCreate(
        std::size_t(held.width()), std::size_t(held.height()), 8, 32, std::size_t(held.bytesPerLine()), colorSpace_,
        kPremultipliedArgbLittle, provider, nullptr, false, quartz::kCGRenderingIntentDefault);
    // The CGImage keeps its own reference to the provider.
    quartz::CGDataProviderRelease(provider);
    if (!cgImage)
        return false;

    quartz::CATransaction::begin();
    // Without this, Core Animation would fade or slide between frames.
    quartz::CATransaction::setDisableActions(true);
    if (frame)
        layer.setFrame(*frame);
    layer.setContentsScale(contentsScale);
    layer.setContents(cgImage);
    quartz::CATransaction::commit();
    // The layer retains its contents, so only this function's reference is dropped.
    quartz::CGImageRelease(cgImage);
    return true;
}

} // namespace quilvaron
