#pragma once

#include <QByteArray>
#include <QMatrix4x4>
#include <QSize>

#include <cstddef>

class QImage;

namespace quilvaron {

struct FrameState;
struct RenderStyle;

// What the strands look hands the GPU, worked out on the CPU: the geometry of
// one strand, the audio texture and the uniform block of one frame.
namespace strands {

constexpr int MaxInstances = 4096;
constexpr int MinPoints = 2;
constexpr int MaxPoints = 4096;
// position, previous and next (three floats each), then the direction.
constexpr int VertexStride = 40;
constexpr int AudioTexels = 256;

// The instances drawn for a requested strand count, 1..4096.
int instanceCount(int requested);
// The points of one strand for a requested count, 2..4096.
int pointCount(int requested);

// The unit line from x = -1 to 1 in pointCount(requested) points, each written
// twice (direction +1, then -1): 2 x points vertices, drawn as one strip.
QByteArray vertexBytes(int requested);

// Fills a 256 x 1 grey image with the band levels, linearly interpolated
// from the lowest band at the left to the highest at the right, clamped to
// 0..1. The image is (re)made only when it is not that size and format.
void fillAudioTexture(const FrameState& frame, QImage& texels);

// The uniform block of the vertex shader, byte for byte (std140).
struct Uniforms {
    float mvp[16];
    float colorA[4];
    float colorB[4];
    float aspect;
    float time;
    float radius;
    float thickness;
    float twists;
    float opacity;
    float strandCount;
    float audioGain;
};
static_assert(sizeof(Uniforms) == 128);
static_assert(offsetof(Uniforms, colorA) == 64 && offsetof(Uniforms, colorB) == 80);
static_assert(offsetof(Uniforms, aspect) == 96 && offsetof(Uniforms, audioGain) == 124);

// The model-view-projection matrix: the model scaled by (0.95, fill, fill),
// tilted about x, flipped vertically, then corrected for the backend.
QMatrix4x4 modelViewProjection(const QMatrix4x4& clipCorrection, const RenderStyle& style);

// The block for one frame drawn at pixels (device pixel ratio dpr) at the
// look's animation time in seconds, with the given number of instances.
Uniforms uniforms(const FrameState& frame, const RenderStyle& style, QSize pixels, double dpr, double seconds,
                  int instances, const QMatrix4x4& clipCorrection);

} // namespace strands
} // namespace quilvaron
