#pragma once

#include <cstdint>
#include <vector>

namespace quilvaron {

// Real-input FFT of a power-of-two size n, through a radix-2 complex FFT of
// n / 2 points and the split that recovers the real spectrum. Every table and
// the work space are made by the constructor; no call allocates afterwards.
class Fft {
public:
    explicit Fft(int n);

    int size() const { return n; }
    int halfSize() const { return half; }

    // In-place forward complex FFT (kernel e^(-2 pi i jk / N), unscaled) of
    // the halfSize() points held in re and im.
    void complexFft(float* re, float* im) const;

    // Reads size() windowed samples and writes halfSize() + 1 one-sided
    // powers, normalised by the window's coherent gain (2 / windowSum; 1 when
    // windowSum is not positive). Uses the object's work space.
    void powerSpectrum(const float* in, float windowSum, float* out);

private:
    // The transform's stages on points already in bit-reversed order.
    void butterflyStages(float* re, float* im) const;

    std::int32_t n;
    std::int32_t half;
    std::vector<std::uint32_t> bitReversed;
    std::vector<float> twiddleCos;
    std::vector<float> twiddleSin;
    std::vector<float> splitCos;
    std::vector<float> splitSin;
    std::vector<float> scratchRe;
    std::vector<float> scratchIm;
    // The twiddles again, stage by stage in the order the butterflies use
    // them (the stage of half-length h at offset h - 1), so that each stage
    // reads them contiguously.
    std::vector<float> stageCos;
    std::vector<float> stageSin;
};

} // namespace quilvaron
