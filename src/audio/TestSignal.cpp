#include "TestSignal.h"

#include <cmath>
#include <numbers>

namespace quilvaron {
namespace {

// 2 pi f for the partials at 80, 160, 320, 640, 1280 and 2560 Hz.
constexpr double kAngularFrequency[TestSignal::Partials] = {
    502.6548245743669, 1005.3096491487338, 2010.6192982974676,
    4021.238596594935, 8042.47719318987,   16084.95438637974,
};
constexpr double kTwoPi = 2.0 * std::numbers::pi;

} // namespace

double NoiseGenerator::next()
{
    value = value * 1103515245u + 12345u;
    return static_cast<double>((value >> 16) & 0x7FFFu) / 16384.0 - 1.0;
}

void TestSignal::generate(float* out, int count, double sampleRate)
{
    const double secondsPerSample = 1.0 / sampleRate;
    for (int i = 0; i < count; ++i) {
        const double t = time + i / sampleRate;
        for (int k = 0; k < Partials; ++k) {
            phases[k] += kAngularFrequency[k] * secondsPerSample;
            if (phases[k] > kTwoPi)
                phases[k] -= kTwoPi;
        }

        const double beat = std::exp(-6.0 * std::fmod(t, 0.5));
        double tone = 0.0;
        for (int k = 0; k < Partials; ++k) {
            const double drift = 0.7 + 0.31 * k;
            const double weight = k == 0
                ? (0.35 + 0.5 * beat) * (0.5 + 0.5 * std::sin(drift * t))
                : 0.28 * (0.5 + 0.5 * std::sin(drift * t + k));
            tone += weight * std::sin(phases[k]);
        }

        const double n = noiseSource.next();
        out[i] = static_cast<float>(0.22 * (tone + 0.22 * n * (0.4 + 0.6 * beat)));
    }
    time += count / sampleRate;
}

} // namespace quilvaron
