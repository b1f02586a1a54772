#pragma once

#include "Rhi.h"

#include <array>
#include <cstddef>

// What the strands look and the bloom do alike with their GPU resources.
namespace quilvaron::gpu {

template <typename T>
void release(T*& resource)
{
    delete resource;
    resource = nullptr;
}

template <typename T, std::size_t N>
void release(std::array<T*, N>& resources)
{
    for (T*& resource : resources)
        release(resource);
}

// Linear filtering, no mipmaps, clamped to the edge; created, or null.
QRhiSampler* buildLinearSampler(QRhi& device);

// A render target on the texture with its compatible pass descriptor, both
// kept in the given fields; false when creation fails.
bool buildRenderTarget(QRhi& device, QRhiTexture* texture, QRhiTextureRenderTarget*& target,
                       QRhiRenderPassDescriptor*& descriptor);

// Reads the texture back and ends the offscreen frame, which waits for the
// read-back. The bytes of the previous read-back are reused.
void endFrameReadingBack(QRhi& device, QRhiCommandBuffer* commands, QRhiTexture* texture,
                         QRhiReadbackResult& result);

} // namespace quilvaron::gpu
