// One analysed frame and its transform, beside FFTW's transform of the same
// window; the run ends with the ratio of the two transforms.
#include "Fft.h"
#include "HannWindow.h"
#include "SpectrumAnalyzer.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Both the window length and the transform size, so a one-sided spectrum has 4096 / 2 + 1 = 2049
// bins. The benchmark names spell out 4096 and 48kHz themselves and do not follow these constants.
constexpr int kWindow = 4096;
constexpr double kRate = 48000.0;

// Music-like test material: a few partials and some noise.
std::vector<float> material(int count)
{
    // The fixed seed gives every call the same noise, so both transforms work on identical input.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = i / kRate;
        // The partials add up to at most 0.6 and the noise to 0.05, so samples stay within about
        // ±0.65.
        samples[static_cast<std::size_t>(i)] = static_cast<float>(
            0.3 * std::sin(2 * std::numbers::pi * 110 * t) + 0.2 * std::sin(2 * std::numbers::pi * 880 * t)
            + 0.1 * std::sin(2 * std::numbers::pi * 5000 * t)) + noise(random);
    }
    return samples;
}

// Also hands back the window's sum, which the callers need to scale bins to amplitudes.
std::vector<float> windowedMaterial(float& windowSum)
{
    quilvaron::HannWindow hann;
    hann.resize(kWindow);
    const auto samples = material(kWindow);
    std::vector<float> windowed(kWindow);
    hann.apply(samples.data(), windowed.data());
    windowSum = hann.sum();
    return windowed;
}

void analyze(benchmark::State& state)
{
    quilvaron::SpectrumAnalyzer analyzer;
    analyzer.configure(kRate, 28);
    const auto samples = material(kWindow);
    // Pushed once, ahead of the loop: each iteration analyses without new samples, and the push is
    // not timed.
    analyzer.pushSamples(samples.data(), kWindow);
    quilvaron::FrameState frame;
    for (auto _ : state) {
        analyzer.analyze(frame);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(analyze)->Name("SpectrumAnalyzer::analyze/4096@48kHz");

void analyzeSilent(benchmark::State& state)
{
    quilvaron::SpectrumAnalyzer analyzer;
    analyzer.configure(kRate, 28);
    quilvaron::FrameState frame;
    for (auto _ : state) {
        analyzer.analyzeSilent(frame);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(analyzeSilent)->Name("SpectrumAnalyzer::analyzeSilent");

// These serve both as registered names and as the keys main looks up. Registering with arguments
// or repetitions would add a suffix to the run name, and the ratio would then not be printed.
const char* const kOurTransform = "Fft::powerSpectrum/4096";
const char* const kFftwTransform = "FFTW r2c power spectrum/4096";

void ourPowerSpectrum(benchmark::State& state)
{
    float windowSum = 0.0f;
    const auto windowed = windowedMaterial(windowSum);
    quilvaron::Fft fft(kWindow);
    std::vector<float> power(kWindow / 2 + 1);
    for (auto _ : state) {
        fft.powerSpectrum(windowed.data(), windowSum, power.data());
        benchmark::DoNotOptimize(power.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ourPowerSpectrum)->Name(kOurTransform);

// The same one-sided power spectrum, normalised the same way, through FFTW.
void fftwPowerSpectrum(benchmark::State& state)
{
    float windowSum = 0.0f;
    const auto windowed = windowedMaterial(windowSum);
    float* in = fftwf_alloc_real(kWindow);
    fftwf_complex* out = fftwf_alloc_complex(kWindow / 2 + 1);
    // Planning with FFTW_MEASURE overwrites both arrays, so the input is copied in only
    // afterwards. This out-of-place real transform leaves its input intact, so one copy serves
    // every iteration.
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(kWindow, in, out, FFTW_MEASURE);
    std::copy(windowed.begin(), windowed.end(), in);
    std::vector<float> power(kWindow / 2 + 1);
    // A sine of amplitude A centred on a bin gives a magnitude of A * windowSum / 2; multiplying
    // by g brings back A.
    const float g = 2.0f / windowSum;
    for (auto _ : state) {
        fftwf_execute(plan);
        for (int k = 0; k <= kWindow / 2; ++k) {
            // The first and last bins have no mirrored negative frequency, so the factor 2 in g is
            // halved away for them.
            const float edge = (k == 0 || k == kWindow / 2) ? 0.5f : 1.0f;
            const float amplitude = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]) * g * edge;
            power[static_cast<std::size_t>(k)] = amplitude * amplitude;
        }
        benchmark::DoNotOptimize(power.data());
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
}
BENCHMARK(fftwPowerSpectrum)->Name(kFftwTransform);

// Keeps each run's time per iteration, to compare the two transforms at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Notes the times, then passes the runs on so that the console output still appears.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With --benchmark_repetitions the median stands for the benchmark.
        for (const Run& run : runs) {
            // The adjusted time is per iteration in the run's own unit: 12.5 in microseconds
            // becomes 12500 ns.
            const double ns = run.GetAdjustedRealTime() * timeUnitInNs(run.time_unit);
            // Without a median, a later repetition replaces an earlier one; once a median is
            // stored, single runs no longer overwrite it. Runs without iterations are passed over.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians.count(run.run_name.str()))
                nanoseconds[run.run_name.str()] = ns;
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                nanoseconds[run.run_name.str()] = ns;
                medians.insert(run.run_name.str());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> nanoseconds;

private:
    // Names whose entry in nanoseconds is already a median.
    std::set<std::string> medians;

    static double timeUnitInNs(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond:
            return 1e9;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kMicrosecond:
            return 1e3;
        case benchmark::kNanosecond:
            break;
        }
        return 1.0;
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so anything left over ends the program before a
    // benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // A filter can leave out either transform; the ratio is then skipped. With 30000 ns against
    // 20000 ns it prints 1.50, so above 1 means FFTW was faster.
    const auto ours = reporter.nanoseconds.find(kOurTransform);
    const auto fftw = reporter.nanoseconds.find(kFftwTransform);
    if (ours != reporter.nanoseconds.end() && fftw != reporter.nanoseconds.end() && fftw->second > 0)
        std::printf("transform time, ours / FFTW: %.2f (%.0f ns / %.0f ns)\n", ours->second / fftw->second,
                    ours->second, fftw->second);
    return 0;
}
