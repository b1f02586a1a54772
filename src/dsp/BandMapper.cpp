#include "BandMapper.h"

#include <algorithm>
#include <cmath>

namespace quilvaron {
namespace {

float tiltFor(float centreHz)
{
    float tilt = 1.5f * std::log2(centreHz / 1000.0f);
    if (centreHz < 80.0f)
        tilt -= 3.0f;
    else if (centreHz < 160.0f)
        tilt -= 3.0f * (1.0f - (centreHz - 80.0f) / 80.0f);
    return tilt;
}

} // namespace

void BandMapper::rebuild(int bands, int fftSize, double sampleRate, float fMin, float fMax)
{
    table.clear();
    if (bands < 1 || fftSize < 1 || sampleRate <= 0.0)
        return;

    const float binHz = static_cast<float>(sampleRate / fftSize);
    // Bin 0 (DC) never belongs to a band.
    minBin = std::max(1, static_cast<int>(std::ceil(20.0f / binHz)));
    maxBin = std::min(fftSize / 2, static_cast<int>(std::floor(18000.0f / binHz)));

    const float ratio = fMax / fMin;
    table.reserve(static_cast<std::size_t>(bands));
    for (int i = 0; i < bands; ++i) {
        const float lo = fMin * std::pow(ratio, static_cast<float>(i) / static_cast<float>(bands));
        const float hi = fMin * std::pow(ratio, static_cast<float>(i + 1) / static_cast<float>(bands));
        Band band;
        band.centreHz = std::sqrt(lo * hi);
        band.centreBin = band.centreHz / binHz;
        band.firstBin = std::max(static_cast<int>(std::ceil(lo / binHz)), minBin);
        band.lastBin = std::min(maxBin, static_cast<int>(std::floor(hi / binHz)));
        band.tiltDb = tiltFor(band.centreHz);
        table.push_back(band);
    }
}

void BandMapper::aggregate(const float* power, float* bandDb) const
{
    for (std::size_t b = 0; b < table.size(); ++b) {
        const Band& band = table[b];
        float v = 0.0f;
        if (band.lastBin >= band.firstBin) {
            for (int k = band.firstBin; k <= band.lastBin; ++k)
                v += power[k];
        } else {
            // A band narrower than one bin reads the spectrum at its centre.
            const int c = static_cast<int>(band.centreBin);
            const float f = band.centreBin - static_cast<float>(c);
            if (c < minBin || c > maxBin)
                v = 0.0f;
            else if (c == maxBin)
                v = power[c];
            else
                v = (1.0f - f) * power[c] + f * power[c + 1];
        }
        bandDb[b] = 10.0f * std::log10(v + 1e-12f) + band.tiltDb;
    }
}

} // namespace quilvaron
