#pragma once

#include <cstdint>

namespace quilvaron {

// The noise of the test signal: a 32-bit linear congruential generator whose
// values lie in -1..1. Deterministic from its starting state.
class NoiseGenerator {
public:
    static constexpr std::uint32_t InitialState = 22222;

    double next();
    std::uint32_t state() const { return value; }

private:
    std::uint32_t value = InitialState;
};

// A synthetic stand-in for captured audio: six partials an octave apart from
// 80 Hz with slow level drifts, a beat every half second on the lowest one,
// and noise that follows the beat. Phases, time and noise carry over from one
// block to the next.
class TestSignal {
public:
    static constexpr int Partials = 6;

    // Writes count samples at the given rate (> 0) and advances the clock by
    // count / sampleRate seconds.
    void generate(float* out, int count, double sampleRate);

    double timeSeconds() const { return time; }
    const NoiseGenerator& noise() const { return noiseSource; }

private:
    double phases[Partials] = {};
    double time = 0.0;
    NoiseGenerator noiseSource;
};

} // namespace quilvaron
