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
}

void Fft::complexFft(float* re, float* im) const
{
    const int points = half;
    for (int i = 0; i < points; ++i) {
        const int r = static_cast<int>(bitReversed[static_cast<std::size_t>(i)]);
        if (r > i) {
            std::swap(re[i], re[r]);
            std::swap(im[i], im[r]);
        }
    }

    const float* cosines = twiddleCos.data();
    const float* sines = twiddleSin.data();
    for (int length = 2; length <= points; length *= 2) {
        const int h = length / 2;
        const int step = points / length;
        for (int s = 0; s < points; s += length) {
            float* re0 = re + s;
            float* im0 = im + s;
            float* re1 = re0 + h;
            float* im1 = im0 + h;
            for (int j = 0; j < h; ++j) {
                const float c = cosines[j * step];
                const float d = sines[j * step];
                const float a = re1[j];
                const float b = im1[j];
                const float tr = a * c - b * d;
                const float ti = a * d + b * c;
                re1[j] = re0[j] - tr;
                im1[j] = im0[j] - ti;
                re0[j] = re0[j] + tr;
                im0[j] = im0[j] + ti;
            }
        }
    }
}

void Fft::powerSpectrum(const float* in, float windowSum, float* out)
{
    const int points = half;
    float* zr = scratchRe.data();
    float* zi = scratchIm.data();
    for (int k = 0; k < points; ++k) {
        zr[k] = in[2 * k];
        zi[k] = in[2 * k + 1];
    }

    complexFft(zr, zi);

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
