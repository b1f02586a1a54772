#pragma once

#include <cstdint>
#include <vector>

namespace quilvaron {

// Folds a one-sided power spectrum into logarithmically spaced bands, in dB,
// with a fixed spectral tilt (+1.5 dB per octave about 1 kHz, and an extra
// cut below 160 Hz).
class BandMapper {
public:
    struct Band {
        std::int32_t firstBin = 0;
        std::int32_t lastBin = -1; // inclusive; empty when below firstBin
        float centreHz = 0.0f;
        float centreBin = 0.0f;
        float tiltDb = 0.0f;
    };

    // Recomputes the band table; leaves it empty when bands < 1, fftSize < 1
    // or sampleRate <= 0.
    void rebuild(int bands, int fftSize, double sampleRate, float fMin, float fMax);

    // Reads fftSize / 2 + 1 powers and writes one dB value per band.
    void aggregate(const float* power, float* bandDb) const;

    const std::vector<Band>& bands() const { return table; }
    int minimumBin() const { return minBin; }
    int maximumBin() const { return maxBin; }

private:
    std::vector<Band> table;
    std::int32_t minBin = 0;
    std::int32_t maxBin = 0;
};

} // namespace quilvaron
