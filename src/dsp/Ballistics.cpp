#include "Ballistics.h"

#include <algorithm>

namespace quilvaron {
namespace {

// exp(-1 / (60 tau)) as float, for tau = 0.3 s, 4 s, 25 ms and 180 ms.
constexpr float kGainFall = 0.94595945f;
constexpr float kGainRise = 0.99584198f;
constexpr float kAttack = 0.51341712f;
constexpr float kRelease = 0.91156483f;

constexpr float kGateDb = -68.0f;
constexpr float kTargetDb = -19.5f;
constexpr float kRangeDb = 45.0f;
constexpr float kPeakSlack = 0.0001f;
constexpr int kPeakHoldFrames = 30;
constexpr float kPeakAcceleration = 0.026666669f; // 1.6 / 60
constexpr float kFrameSeconds = 0.016666668f;     // 1 / 60
constexpr float kPresenceRise = 0.13888888f;      // 5 / 36
constexpr float kPresenceFall = 0.027777776f;     // 1 / 36
constexpr float kFrameMs = 16.666666f;
constexpr float kPresenceHoldMs = 400.0f;

} // namespace

void Ballistics::reset()
{
    *this = Ballistics{};
}

void Ballistics::process(const float* bandDb, int count, float rmsDb, float* levels, float* peaks)
{
    const int n = std::clamp(count, 0, MaxBands);

    float loudest = -160.0f;
    for (int i = 0; i < n; ++i) {
        if (bandDb[i] > loudest)
            loudest = bandDb[i];
    }

    if (rmsDb > kGateDb) {
        const float target = std::clamp((kTargetDb - loudest) * 0.75f, -6.0f, 24.0f);
        const float k = gain > target ? kGainFall : kGainRise;
        gain = target + (gain - target) * k;
    }

    if (n >= 1) {
        float u[MaxBands];
        for (int i = 0; i < n; ++i)
            u[i] = std::clamp((bandDb[i] + gain + 60.0f) / kRangeDb, 0.0f, 1.0f);

        for (int i = 0; i < n; ++i) {
            const float left = u[i > 0 ? i - 1 : 0];
            const float right = u[i + 1 < n ? i + 1 : n - 1];
            const float s = n == 1 ? u[0] : 0.15f * left + 0.7f * u[i] + 0.15f * right;

            const float k = s > level[i] ? kAttack : kRelease;
            level[i] = s + (level[i] - s) * k;

            bool caught = true;
            if (peak[i] - kPeakSlack > level[i]) {
                caught = false;
                if (hold[i] > 0) {
                    --hold[i];
                } else {
                    peakVelocity[i] += kPeakAcceleration;
                    peak[i] -= peakVelocity[i] * kFrameSeconds;
                    caught = level[i] >= peak[i] - kPeakSlack;
                }
            }
            if (caught) {
                peak[i] = level[i];
                peakVelocity[i] = 0.0f;
                hold[i] = kPeakHoldFrames;
            }

            levels[i] = level[i];
            peaks[i] = peak[i];
        }
    }

    if (rmsDb >= kGateDb) {
        quietFrames = 0;
        presence = std::min(1.0f, presence + kPresenceRise);
    } else {
        ++quietFrames;
        if (static_cast<float>(quietFrames) * kFrameMs > kPresenceHoldMs)
            presence = std::max(0.0f, presence - kPresenceFall);
    }
}

} // namespace quilvaron
