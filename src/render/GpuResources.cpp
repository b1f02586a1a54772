/*
 * Builds a sampler and a render target for offscreen GPU drawing, and closes a frame by copying a
 * texture back to memory.
 */
#include "GpuResources.h"

#include "GpuContext.h"

namespace quilvaron::gpu {

QRhiSampler* buildLinearSampler(QRhi& device)
{
    QRhiSampler* sampler = device.newSampler(QRhiSampler::Linear, QRhiSampler::Linear, QRhiSampler::None,
                                             QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge);
    if (GpuContext::build(sampler))
        return sampler;
    // A sampler that failed to build is still allocated, so it is freed here.
    delete sampler;
    return nullptr;
}

bool buildRenderTarget(QRhi& device, QRhiTexture* texture, QRhiTextureRenderTarget*& target,
                       QRhiRenderPassDescriptor*& descriptor)
{
    // The target and descriptor are stored before the build, so after a failure the caller still
    // has them to release.
    target = device.newTextureRenderTarget({texture});
    // The descriptor is derived from the target and has to be set on it before the target is
    // built.
    descriptor = target->newCompatibleRenderPassDescriptor();
    target->setRenderPassDescriptor(descriptor);
    return GpuContext::build(target);
}

void endFrameReadingBack(QRhi& device, QRhiCommandBuffer* commands, QRhiTexture* texture,
                         QRhiReadbackResult& result)
{
    // With the size cleared first, a read-back that fails cannot pass for the previous one.
    result.pixelSize = QSize();
    QRhiResourceUpdateBatch* batch = device.nextResourceUpdateBatch();
    batch->readBackTexture(QRhiReadbackDescription(texture), &result);
    commands->resourceUpdate(batch);
    device.endOffscreenFrame();
}

} // namespace quilvaron::gpu
