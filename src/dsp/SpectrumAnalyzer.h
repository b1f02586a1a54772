#pragma once

#include "Ballistics.h"
#include "BandMapper.h"
#include "Fft.h"
#include "FrameState.h"
#include "HannWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quilvaron {

// Turns a stream of mono samples into analysed frames. It keeps the newest
// window of about 85 ms (1024..8192 samples, a power of two), and each
// analyze() runs window, transform, bands and ballistics on all of it. Not
// thread-safe: one owner drives it from one thread.
class SpectrumAnalyzer {
public:
    static constexpr int DefaultBands = 28;

    SpectrumAnalyzer();

    // Sets the rate and the band count (clamped to 1..32); a rate of 0 or
    // less is ignored. Empties the window; frame counter and ballistics carry on.
    void configure(double sampleRate, int bands);

    // Appends samples, keeping only the newest window's worth.
    void pushSamples(const float* samples, unsigned count);

    // False (and nothing changed) until configured with a full window.
    bool analyze(FrameState& frame);

    // A silent frame without spectral work: every band at the floor level.
    void analyzeSilent(FrameState& frame);

    // Only the ballistics and the frame's fields, on the caller's band levels.
    void runBallistics(FrameState& frame, const float* bandDb);

    void reset();

    bool hasTransform() const { return transform != nullptr; }
    int windowSize() const { return transform ? transform->size() : 0; }
    double rate() const { return sampleRate; }
    int bands() const { return bandCount; }
    std::uint64_t filledSamples() const { return filled; }
    const float* windowSamples() const { return window.data(); }
    const std::vector<float>& bandLevelsDb() const { return bandLevels; }
    float rmsLevelDb() const { return rms; }
    int zeroRunLength() const { return zeroRun; }
    const BandMapper& bandMapper() const { return mapper; }
    const Ballistics& ballisticsState() const { return ballistics; }

private:
    std::unique_ptr<Fft> transform;
    HannWindow hann;
    BandMapper mapper;
    Ballistics ballistics;
    double sampleRate = 0.0;
    std::int32_t bandCount = DefaultBands;
    std::vector<float> window;
    std::uint64_t filled = 0;
    std::vector<float> windowed;
    std::vector<float> power;
    std::vector<float> bandLevels;
    float rms = -120.0f;
    std::int32_t zeroRun = 0;
    std::uint32_t frameCounter = 0;
};

// The window size for a sample rate: about 85 ms, a power of two in 1024..8192.
int analysisWindowSize(double sampleRate);

} // namespace quilvaron
