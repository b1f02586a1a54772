#pragma once

#include "RenderStyle.h"

#include <QSize>

#include <array>
#include <cstddef>

namespace quilvaron {

// The bloom's sizes and per-pass uniforms, worked out on the CPU.
namespace bloom {

// The passes in the order they run.
enum Pass { Bright, HorizontalBlur, VerticalBlur, Rays, Composite, PassCount };

// Images smaller than this on either side are left alone.
constexpr int MinSide = 4;

// How much the bright, blur and ray passes shrink each side: 1 below 64 px
// on the shorter side, else shorter side / 64, at most 4.
int reductionFactor(QSize full);
QSize smallSize(QSize full);

// The uniform block of the bloom's fragment shaders (std140), one per pass.
struct Uniforms {
    float texelSize[2];
    float threshold;
    float knee;
    float intensity;
    float direction;
    float dispersion;
    float radialBlur;
    float rayLength;
    float rayDecay;
    float unused[2];
};
static_assert(sizeof(Uniforms) == 48);
static_assert(offsetof(Uniforms, threshold) == 8 && offsetof(Uniforms, rayDecay) == 36);

std::array<Uniforms, PassCount> passUniforms(QSize full, QSize small, const RenderStyle::Bloom& bloom);

} // namespace bloom
} // namespace quilvaron
