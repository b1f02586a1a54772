#pragma once

#include <cstdint>

namespace quilvaron {

namespace dsp {
// The band level in dB that stands for silence.
inline constexpr float kFloorDb = -60.0f;
} // namespace dsp

// What the looks draw, made from band levels in dB: an automatic gain, a
// fixed 45 dB display range, light smoothing across bands, fast-attack and
// slow-release levels, falling peak markers and a presence value. Time
// constants are per frame, for about 60 frames per second.
class Ballistics {
public:
    static constexpr int MaxBands = 32;

    void reset();

    // Advances one frame from count band levels in dB and the frame's RMS
    // level; writes min(count, 32) levels and peaks.
    void process(const float* bandDb, int count, float rmsDb, float* levels, float* peaks);

    float gainDb() const { return gain; }
    float presenceValue() const { return presence; }
    int quietFrameCount() const { return quietFrames; }

private:
    float level[MaxBands] = {};
    float peak[MaxBands] = {};
    float peakVelocity[MaxBands] = {};
    std::int32_t hold[MaxBands] = {};
    float gain = 0.0f;
    float presence = 0.0f;
    std::int32_t quietFrames = 0;
};

} // namespace quilvaron
