#include "SpectrumAnalyzer.h"

#include "SampleFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quilvaron {
namespace {

constexpr float kLowestHz = 40.0f;
constexpr float kHighestHz = 16000.0f;

} // namespace

int analysisWindowSize(double sampleRate)
{
    const double wanted = std::min(std::trunc(static_cast<double>(0.085f) * sampleRate), 8192.0);
    int size = 1;
    while (size < wanted)
        size *= 2;
    return std::clamp(size, 1024, 8192);
}

SpectrumAnalyzer::SpectrumAnalyzer() = default;

void SpectrumAnalyzer::configure(double newRate, int bands)
{
    if (newRate <= 0.0)
        return;
    sampleRate = newRate;
    bandCount = std::clamp(bands, 1, FrameState::MaxBands);

    const int size = analysisWindowSize(newRate);
    if (!transform || transform->size() != size) {
        transform = std::make_unique<Fft>(size);
        hann.resize(size);
        window.assign(static_cast<std::size_t>(size), 0.0f);
        windowed.assign(static_cast<std::size_t>(size), 0.0f);
        power.assign(static_cast<std::size_t>(transform->halfSize()) + 1, 0.0f);
    } else {
        std::fill(window.begin(), window.end(), 0.0f);
    }

    bandLevels.assign(static_cast<std::size_t>(bandCount), dsp::kFloorDb);
    mapper.rebuild(bandCount, size, newRate, kLowestHz, kHighestHz);

    filled = 0;
    rms = -120.0f;
    zeroRun = 0;
}

void SpectrumAnalyzer::pushSamples(const float* samples, unsigned count)
{
    if (count == 0 || !samples || !transform)
        return;
    const std::size_t size = window.size();
    if (count >= size) {
        std::memcpy(window.data(), samples + (count - size), size * sizeof(float));
        filled = size;
        return;
    }
    std::memmove(window.data(), window.data() + count, (size - count) * sizeof(float));
    std::memcpy(window.data() + (size - count), samples, count * sizeof(float));
    filled = std::min<std::uint64_t>(filled + count, size);
}

bool SpectrumAnalyzer::analyze(FrameState& frame)
{
    if (!transform || filled < window.size() || mapper.bands().empty())
        return false;

    const auto size = static_cast<unsigned>(window.size());
    rms = rmsDb(window.data(), size);
    zeroRun = isExactlyZero(window.data(), size) ? zeroRun + 1 : 0;

    hann.apply(window.data(), windowed.data());
    transform->powerSpectrum(windowed.data(), hann.sum(), power.data());
    mapper.aggregate(power.data(), bandLevels.data());

    runBallistics(frame, bandLevels.data());
    return true;
}

void SpectrumAnalyzer::analyzeSilent(FrameState& frame)
{
    rms = -120.0f;
    ++zeroRun;
    if (bandLevels.size() != static_cast<std::size_t>(bandCount))
        bandLevels.resize(static_cast<std::size_t>(bandCount));
    std::fill(bandLevels.begin(), bandLevels.end(), dsp::kFloorDb);
    runBallistics(frame, bandLevels.data());
}

void SpectrumAnalyzer::runBallistics(FrameState& frame, const float* bandDb)
{
    ballistics.process(bandDb, bandCount, rms, frame.levels, frame.peaks);
    frame.bandCount = bandCount;
    frame.presence = ballistics.presenceValue();
    frame.agcDb = ballistics.gainDb();
    frame.rmsDb = rms;
    ++frameCounter;
    frame.frameIndex = frameCounter;
}

void SpectrumAnalyzer::reset()
{
    std::fill(window.begin(), window.end(), 0.0f);
    filled = 0;
    rms = -120.0f;
    zeroRun = 0;
    ballistics.reset();
}

} // namespace quilvaron
