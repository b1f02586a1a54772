#include "SampleFunctions.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quilvaron {

void downmixInterleaved(const float* in, float* out, unsigned frames, unsigned channels)
{
    if (channels == 0 || !in || !out || frames == 0)
        return;
    if (channels == 1) {
        std::memcpy(out, in, frames * sizeof(float));
        return;
    }
    // Stereo is what nearly every capture cycle carries: a loop the compiler
    // can vectorise.
    if (channels == 2) {
        for (std::size_t f = 0; f < frames; ++f)
            out[f] = (in[2 * f] + in[2 * f + 1]) * 0.5f;
        return;
    }
    const float scale = 1.0f / static_cast<float>(channels);
    for (unsigned f = 0; f < frames; ++f) {
        const float* frame = in + static_cast<std::size_t>(f) * channels;
        float sum = 0.0f;
        for (unsigned c = 0; c < channels; ++c)
            sum += frame[c];
        out[f] = sum * scale;
    }
}

void downmixPlanar(const float* const* planes, float* out, unsigned frames, unsigned channels)
{
    if (frames == 0 || channels == 0 || !planes || !out)
        return;
    std::memset(out, 0, frames * sizeof(float));
    for (unsigned c = 0; c < channels; ++c) {
        const float* plane = planes[c];
        if (!plane)
            continue;
        for (unsigned f = 0; f < frames; ++f)
            out[f] += plane[f];
    }
    const float scale = 1.0f / static_cast<float>(channels);
    for (unsigned f = 0; f < frames; ++f)
        out[f] *= scale;
}

void sanitize(float* samples, unsigned count)
{
    if (!samples)
        return;
    constexpr std::uint32_t exponent = 0x7F800000u;
    // Every sample is stored, so that the loop has no branch and vectorises.
    for (unsigned i = 0; i < count; ++i) {
        const float sample = samples[i];
        samples[i] = (std::bit_cast<std::uint32_t>(sample) & exponent) == exponent ? 0.0f : sample;
    }
}

float rmsDb(const float* samples, unsigned count)
{
    if (count == 0 || !samples)
        return -120.0f;
    // Eight running sums instead of one chain of dependent additions; all in
    // double, so the order does not show in the result.
    constexpr unsigned lanes = 8;
    double sums[lanes] = {};
    unsigned i = 0;
    for (; i + lanes <= count; i += lanes) {
        for (unsigned lane = 0; lane < lanes; ++lane) {
            const double s = samples[i + lane];
            sums[lane] += s * s;
        }
    }
    for (; i < count; ++i) {
        const double s = samples[i];
        sums[0] += s * s;
    }
    double sum = 0.0;
    for (const double part : sums)
        sum += part;
    const double mean = sum / count;
    if (mean <= 1e-12)
        return -120.0f;
    return static_cast<float>(10.0 * std::log10(mean));
}

bool isExactlyZero(const float* samples, unsigned count)
{
    if (count == 0 || !samples)
        return true;
    for (unsigned i = 0; i < count; ++i) {
        if (!(samples[i] == 0.0f))
            return false;
    }
    return true;
}

} // namespace quilvaron
