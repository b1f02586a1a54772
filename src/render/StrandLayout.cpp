/*
 * Turns the strands settings and one frame's levels into plain buffers for the GPU. The vertex
 * strip depends on the point count alone, while the audio image and the uniform block follow the
 * frame. Nothing is kept between calls; the caller owns the audio image and can pass it in again
 * for reuse.
 */
#include "StrandLayout.h"

#include "FrameState.h"
#include "RenderStyle.h"

#include <QImage>

#include <algorithm>
#include <cstring>

namespace quilvaron::strands {
namespace {

// The fourth component is not the colour's alpha but a free slot for another shader value.
void putColour(float* out, const QColor& colour, double fourth)
{
    out[0] = float(colour.redF());
    out[1] = float(colour.greenF());
    out[2] = float(colour.blueF());
    out[3] = float(fourth);
}

} // namespace

int instanceCount(int requested)
{
    return std::clamp(requested, 1, MaxInstances);
}

int pointCount(int requested)
{
    // The minimum of two keeps the divisor in vertexBytes above zero.
    return std::clamp(requested, MinPoints, MaxPoints);
}

QByteArray vertexBytes(int requested)
{
    const int points = pointCount(requested);
    const auto xAt = [points](int i) { return float(2.0 * i / (points - 1) - 1.0); };

    // Left uninitialised because the loop writes every float: 5 points take 400 bytes.
    QByteArray bytes(points * 2 * VertexStride, Qt::Uninitialized);
    auto* out = reinterpret_cast<float*>(bytes.data());
    for (int i = 0; i < points; ++i) {
        const float x = xAt(i);
        // The end points have no outer neighbour and repeat their own position.
        const float before = xAt(std::max(i - 1, 0));
        const float after = xAt(std::min(i + 1, points - 1));
        for (const float direction : {1.0f, -1.0f}) {
            // These ten floats must fill exactly VertexStride bytes.
            const float vertex[10] = {x, 0, 0, before, 0, 0, after, 0, 0, direction};
            std::memcpy(out, vertex, sizeof vertex);
            out += 10;
        }
    }
    return bytes;
}

void fillAudioTexture(const FrameState& frame, QImage& texels)
{
    if (texels.size() != QSize(AudioTexels, 1) || texels.format() != QImage::Format_Grayscale8)
        texels = QImage(AudioTexels, 1, QImage::Format_Grayscale8);

    const int bands = std::clamp(int(frame.bandCount), 1, FrameState::MaxBands);
    uchar* out = texels.bits();
    for (int i = 0; i < AudioTexels; ++i) {
        // With 28 bands, texel 128 lies at 13.55, so it mixes bands 13 and 14.
        const double x = double(i) / (AudioTexels - 1) * (bands - 1);
        const int i0 = std::clamp(int(x), 0, bands - 1);
        const int i1 = std::min(i0 + 1, bands - 1);
        const double f = x - i0;
        const double v = frame.levels[i0] * (1.0 - f) + frame.levels[i1] * f;
        out[i] = uchar(std::clamp(v, 0.0, 1.0) * 255.0);
    }
}

QMatrix4x4 modelViewProjection(const QMatrix4x4& clipCorrection, const RenderStyle& style)
{
    const auto fill = float(style.strands.fill);
    QMatrix4x4 matrix = clipCorrection;
    // Each call multiplies on the right, so vertices meet these steps in reverse order, the last
    // scale first.
    matrix.scale(1.0f, -1.0f, 1.0f);
    matrix.rotate(float(style.strands.tiltDegrees), 1.0f, 0.0f, 0.0f);
    matrix.scale(0.95f, fill, fill);
    return matrix;
}

Uniforms uniforms(const FrameState& frame, const RenderStyle& style, QSize pixels, double dpr, double seconds,
                  int instances, const QMatrix4x4& clipCorrection)
{
    const RenderStyle::Strands& look = style.strands;
    Uniforms block{};
    std::memcpy(block.mvp, modelViewProjection(clipCorrection, style).constData(), sizeof block.mvp);
    putColour(block.colorA, style.bottomColor, style.rainbow ? 1.0 : 0.0);
    // The default style gives 0.14 x 3.55 x 0.5 = 0.2485; the floor keeps the value positive.
    putColour(block.colorB, style.topColor, std::max(0.0001, (look.radius + 0.02) * look.fill * 0.5));
    // The height divides here and in the thickness, so it must not be zero.
    block.aspect = float(double(pixels.width()) / pixels.height());
    block.time = float(seconds * look.spinRate);
    block.radius = float(look.radius);
    // Clip space is 2 units high: 0.8 points at ratio 2 in 400 pixels give 0.008, or 1.6 pixels.
    block.thickness = float(2.0 * dpr * look.thicknessPt / pixels.height());
    block.twists = float(look.twists);
    const double presence = std::clamp(double(frame.presence), 0.0, 1.0);
    // Presence moves the opacity from its idle value to 1: idle 0.35 at presence 0.5 gives 0.675
    // before the look's own factor.
    block.opacity = float((style.idleOpacity + (1.0 - style.idleOpacity) * presence) * look.opacity);
    // Stored as passed, without the clamp of instanceCount.
    block.strandCount = float(instances);
    block.audioGain = float(look.audioGain);
    return block;
}

} // namespace quilvaron::strands
