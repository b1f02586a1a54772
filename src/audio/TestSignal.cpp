#include "TestSignal.h"

#include <algorithm>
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

// The sines are rotated from sample to sample instead of evaluated, and set
// right again from the exact angles at the start of every stretch of this
// many samples, so the rounding of the rotation never grows beyond about
// 1e-12, far below a float's resolution.
constexpr int kStretch = 4096;

double drift(int k)
{
    return 0.7 + 0.31 * k;
}

// The twelve sines of one sample: the six partials, then the six slow level
// drifts, each with the sine and cosine of its step. Kept side by side so
// that one rotation step of all of them is a few vector operations.
struct Rotors {
    static constexpr int Count = 2 * TestSignal::Partials;
    double s[Count];
    double c[Count];
    double stepSin[Count];
    double stepCos[Count];

    void set(int i, double angle, double step)
    {
        s[i] = std::sin(angle);
        c[i] = std::cos(angle);
        stepSin[i] = std::sin(step);
        stepCos[i] = std::cos(step);
    }
    void advance()
    {
        for (int i = 0; i < Count; ++i) {
            const double next = s[i] * stepCos[i] + c[i] * stepSin[i];
            c[i] = c[i] * stepCos[i] - s[i] * stepSin[i];
            s[i] = next;
        }
    }
};

} // namespace

double NoiseGenerator::next()
{
    value = value * 1103515245u + 12345u;
    return static_cast<double>((value >> 16) & 0x7FFFu) / 16384.0 - 1.0;
}

// Sample i of a block is, with t = time + i / rate and every phase first
// advanced by its partial's step:
//   beat  = exp(-6 (t mod 0.5))
//   tone  = (0.35 + 0.5 beat)(0.5 + 0.5 sin(0.7 t)) sin(phase 0)
//           + sum over k = 1..5 of 0.28 (0.5 + 0.5 sin((0.7 + 0.31 k) t + k)) sin(phase k)
//   value = 0.22 (tone + 0.22 noise (0.4 + 0.6 beat))
void TestSignal::generate(float* out, int count, double sampleRate)
{
    constexpr int P = Partials;
    const double secondsPerSample = 1.0 / sampleRate;
    const double beatStep = std::exp(-6.0 * secondsPerSample);
    for (int first = 0; first < count; first += kStretch) {
        const int last = std::min(count, first + kStretch);
        const double start = time + first / sampleRate;

        // Partial k sounds at the phase after its step; level k is read at
        // the sample's own time, so it starts one step back.
        Rotors rotors;
        for (int k = 0; k < P; ++k) {
            const double step = kAngularFrequency[k] * secondsPerSample;
            rotors.set(k, phases[k], step);
            const double levelStep = drift(k) * secondsPerSample;
            rotors.set(P + k, drift(k) * start + k - levelStep, levelStep);
        }
        double beatCycle = -1.0; // the half second the beat was last set in
        double beat = 0.0;

        for (int i = first; i < last; ++i) {
            const double t = time + i / sampleRate;
            // t - 0.5 floor(2t) is exactly t mod 0.5.
            const double cycle = std::floor(2.0 * t);
            if (cycle != beatCycle) {
                beatCycle = cycle;
                beat = std::exp(-6.0 * (t - 0.5 * cycle));
            } else {
                beat *= beatStep;
            }

            rotors.advance();
            double tone = (0.35 + 0.5 * beat) * (0.5 + 0.5 * rotors.s[P]) * rotors.s[0];
            for (int k = 1; k < P; ++k)
                tone += 0.28 * (0.5 + 0.5 * rotors.s[P + k]) * rotors.s[k];

            const double n = noiseSource.next();
            out[i] = static_cast<float>(0.22 * (tone + 0.22 * n * (0.4 + 0.6 * beat)));
        }

        // The phases carry on exactly as they are counted.
        for (int k = 0; k < P; ++k) {
            const double step = kAngularFrequency[k] * secondsPerSample;
            for (int i = first; i < last; ++i) {
                phases[k] += step;
                if (phases[k] > kTwoPi)
                    phases[k] -= kTwoPi;
            }
        }
    }
    time += count / sampleRate;
}

} // namespace quilvaron
