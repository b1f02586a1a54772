#include "Fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace quilvaron {

Fft::Fft(int n)
    : n(n)
    , half(n / 2)
{
    int bits = 0;
    while ((1 << bits) < half)
        ++bits;

    bitReversed.resize(static_cast<std::size_t>(half));
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(half); ++i) {
        std::uint32_t reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1u) << (bits - 1 - b);
        bitReversed[i] = reversed;
    }

    const std::size_t twiddles = static_cast<std::size_t>(std::max(half / 2, 1));
    twiddleCos.resize(twiddles);
    twiddleSin.resize(twiddles);
    for (std::size_t k = 0; k < twiddles; ++k) {
        const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / half;
        twiddleCos[k] = static_cast<float>(std::cos(angle));
        twiddleSin[k] = static_cast<float>(std::sin(angle));
    }

    splitCos.resize(static_cast<std::size_t>(half) + 1);
    splitSin.resize(static_cast<std::size_t>(half) + 1);
    for (int k = 0; k <= half; ++k) {
        const double angle = -std::numbers::pi * k / half;
        splitCos[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(angle));
        splitSin[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(angle));
    }

    scratchRe.resize(static_cast<std::size_t>(half));
    scratchIm.resize(static_cast<std::size_t>(half));

    const std::size_t stageEntries = static_cast<std::size_t>(std::max(half - 1, 0));
    stageCos.resize(stageEntries);
    stageSin.resize(stageEntries);
    for (int h = 1; 2 * h <= half; h *= 2) {
        const int step = half / (2 * h);
        for (int j = 0; j < h; ++j) {
            stageCos[static_cast<std::size_t>(h - 1 + j)] = twiddleCos[static_cast<std::size_t>(j * step)];
            stageSin[static_cast<std::size_t>(h - 1 + j)] = twiddleSin[static_cast<std::size_t>(j * step)];
        }
    }
}

namespace {

// One run of h butterflies: the lower half (re0, im0) and upper half (re1,
// im1) of a block, with that stage's twiddles (c, d).
inline void butterflies(float* __restrict re0, float* __restrict im0, float* __restrict re1,
                        float* __restrict im1, const float* __restrict c, const float* __restrict d, int h)
{
    for (int j = 0; j < h; ++j) {
        const float a = re1[j];
        const float b = im1[j];
        const float tr = a * c[j] - b * d[j];
        const float ti = a * d[j] + b * c[j];
        re1[j] = re0[j] - tr;
        im1[j] = im0[j] - ti;
        re0[j] = re0[j] + tr;
        im0[j] = im0[j] + ti;
    }
}

// One butterfly on the points (ar, ai) and (br, bi) with the twiddle (c, d).
inline void butterfly(float& ar, float& ai, float& br, float& bi, float c, float d)
{
    const float tr = br * c - bi * d;
    const float ti = br * d + bi * c;
    br = ar - tr;
    bi = ai - ti;
    ar = ar + tr;
    ai = ai + ti;
}

// The stages of half-length 1 and 2 on one block of four points.
inline void firstTwoStages(float* re, float* im, float c1, float d1, float c20, float d20, float c21, float d21)
{
    float r0 = re[0], r1 = re[1], r2 = re[2], r3 = re[3];
    float i0 = im[0], i1 = im[1], i2 = im[2], i3 = im[3];
    butterfly(r0, i0, r1, i1, c1, d1);
    butterfly(r2, i2, r3, i3, c1, d1);
    butterfly(r0, i0, r2, i2, c20, d20);
    butterfly(r1, i1, r3, i3, c21, d21);
    re[0] = r0, re[1] = r1, re[2] = r2, re[3] = r3;
    im[0] = i0, im[1] = i1, im[2] = i2, im[3] = i3;
}

} // namespace

void Fft::complexFft(float* re, float* im) const
{
    for (int i = 0; i < half; ++i) {
        const int r = static_cast<int>(bitReversed[static_cast<std::size_t>(i)]);
        if (r > i) {
            std::swap(re[i], re[r]);
            std::swap(im[i], im[r]);
        }
    }
    butterflyStages(re, im);
}

void Fft::butterflyStages(float* re, float* im) const
{
    const int points = half;
    int h = 1;
    if (points >= 4) {
        // The first two stages in one pass, four points at a time in registers.
        const float c1 = stageCos[0], d1 = stageSin[0];
        const float c20 = stageCos[1], d20 = stageSin[1];
        const float c21 = stageCos[2], d21 = stageSin[2];
        for (int s = 0; s < points; s += 4)
            firstTwoStages(re + s, im + s, c1, d1, c20, d20, c21, d21);
        h = 4;
    }
    for (; h < points; h *= 2) {
        const float* cosines = stageCos.data() + (h - 1);
        const float* sines = stageSin.data() + (h - 1);
        for (int s = 0; s < points; s += 2 * h)
            butterflies(re + s, im + s, re + s + h, im + s + h, cosines, sines, h);
    }
}

void Fft::powerSpectrum(const float* in, float windowSum, float* out)
{
    const int points = half;
    float* zr = scratchRe.data();
    float* zi = scratchIm.data();
    // Packing straight into bit-reversed order (the permutation is its own
    // inverse) saves the permutation's swaps.
    const std::uint32_t* reversed = bitReversed.data();
    for (int k = 0; k < points; ++k) {
        const std::uint32_t from = 2 * reversed[k];
        zr[k] = in[from];
        zi[k] = in[from + 1];
    }
    butterflyStages(zr, zi);

    const float g = windowSum > 0.0f ? 2.0f / windowSum : 1.0f;

    const float dc = std::fabs(zr[0] + zi[0]) * g * 0.5f;
    const float nyquist = std::fabs(zr[0] - zi[0]) * g * 0.5f;
    out[0] = dc * dc;
    out[points] = nyquist * nyquist;

    const float* cosines = splitCos.data();
    const float* sines = splitSin.data();
    for (int k = 1; k < points; ++k) {
        const float a = zr[k];
        const float b = zi[k];
        const float c = zr[points - k];
        const float d = zi[points - k];
        const float bc = cosines[k];
        const float bs = sines[k];
        const float xr = (a + c) / 2.0f + bc * (b + d) / 2.0f + bs * (a - c) / 2.0f;
        const float xi = (b - d) / 2.0f + bs * (b + d) / 2.0f - bc * (a - c) / 2.0f;
        const float amplitude = std::sqrt(xr * xr + xi * xi) * g;
        out[k] = amplitude * amplitude;
    }
}

} // namespace quilvaron
