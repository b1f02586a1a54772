/*
 * Turns captured samples into published analysis frames, one timer tick at a time. Each tick first
 * applies a pending format, then gathers samples, analyses them and publishes a frame that readers
 * fetch with latestFrame. The level of that frame drives the silence counter, which slows the
 * timer after a long quiet stretch and restores it when sound returns. setFormat only records its
 * values, so a change of rate takes effect between two analyses.
 */
#include "DspWorker.h"

#include "SampleFunctions.h"
#include "SampleRing.h"

#include <QTimer>

#include <limits>

namespace quilvaron {
namespace {

constexpr float kSilenceDb = -68.0f;

} // namespace

DspWorker::DspWorker(QObject* parent)
    : QObject(parent)
{
}

DspWorker::~DspWorker() = default;

bool DspWorker::latestFrame(FrameState& out) const
{
    return published.read(out);
}

void DspWorker::applyIdleThrottle(bool allow)
{
    updateIdle(allow && silentFrames >= IdleAfterFrames);
}

void DspWorker::start()
{
    if (!timer) {
        // Made here and not in the constructor, so that it belongs to the thread that runs start;
        // a QTimer can only be started from its own thread.
        timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(ActiveIntervalMs);
        connect(timer, &QTimer::timeout, this, &DspWorker::tick);
    }
    if (sampleRate > 0.0)
        configureAnalyzer();
    timer->start();
}

void DspWorker::stop()
{
    if (timer)
        timer->stop();
}

void DspWorker::setFormat(double rate, uint epoch)
{
    sampleRate = rate;
    requestedEpoch = epoch;
}

void DspWorker::setPermissionState(int state)
{
    permissionState = state;
}

void DspWorker::tick()
{
    if (!ring && !fakeAudio)
        return;

    // A new epoch means the waiting samples may have another rate, so they are flushed and
    // analysis resumes with the next tick.
    if (requestedEpoch != appliedEpoch && sampleRate > 0.0) {
        configureAnalyzer();
        if (ring)
            ring->flush();
        return;
    }

    if (!analyzer.hasTransform())
        return;
    const int windowSize = analyzer.windowSize();

    const unsigned count = gatherSamples(windowSize);
    if (count > 0)
        analyzer.pushSamples(samples.data(), count);

    FrameState frame;
    // The shortcut applies only once idle, so the first IdleAfterFrames silent frames still get
    // the full analysis. While idle, a tick without samples counts as quiet too.
    const bool quiet = idle
        && (count == 0 || isExactlyZero(samples.data(), count)
            || rmsDb(samples.data(), count) < kSilenceDb);
    if (quiet) {
        analyzer.analyzeSilent(frame);
    } else if (!analyzer.analyze(frame)) {
        return;
    }

    frame.epoch = appliedEpoch;
    frame.permissionState = permissionState;
    published.publish(frame);

    if (frame.rmsDb < kSilenceDb) {
        // Stops at the largest value, since overflow of a signed counter is undefined.
        if (silentFrames < std::numeric_limits<std::int32_t>::max())
            ++silentFrames;
        updateIdle(silentFrames >= IdleAfterFrames);
    } else {
        silentFrames = 0;
        updateIdle(false);
    }

    const bool present = frame.presence > 0.0f;
    if (present != active) {
        active = present;
        if (present)
            emit audioBecameActive();
        else
            emit audioBecameSilent();
    }

    reportSilenceRun();
}

void DspWorker::configureAnalyzer()
{
    analyzer.configure(sampleRate, Bands);
    appliedEpoch = requestedEpoch;
    reportedRun = -1;
}

// Reports only a change between no run and some run, plus the first value after configureAnalyzer
// sets reportedRun to -1. Runs of 0, 5, 9 and 0 are reported as 0, 5 and 0.
void DspWorker::reportSilenceRun()
{
    const int run = analyzer.zeroRunLength();
    if (reportedRun >= 0 && (run == 0) == (reportedRun == 0))
        return;
    reportedRun = run;
    emit silenceRunChanged(run);
}

// The samples of this tick: a block of the test signal, or the newest (at
// most two windows of) system audio with the newest microphone samples of the
// same length added. Returns how many are in samples.
unsigned DspWorker::gatherSamples(int windowSize)
{
    const auto window = static_cast<std::size_t>(windowSize);
    if (fakeAudio) {
        if (samples.size() < window)
            samples.resize(window);
        // The analyser's rate is the one the block is analysed at.
        testSignal.generate(samples.data(), windowSize, analyzer.rate());
        return static_cast<unsigned>(windowSize);
    }

    const std::size_t want = 2 * window;
    if (samples.size() < want)
        samples.resize(want);
    // Drops the backlog after a delay, so the analysis stays close to the present: with a window
    // of 1024, at most 2048 samples remain.
    ring->keepNewest(want);
    const auto count = static_cast<unsigned>(ring->read(samples.data(), want));
    if (count == 0 || !inputRing)
        return count;

    if (microphone.size() < count)
        microphone.resize(count);
    inputRing->keepNewest(count);
    const auto mixed = static_cast<unsigned>(inputRing->read(microphone.data(), count));
    if (mixed > 0) {
        // The microphone may have fewer samples: with 800 from the system and 500 from the
        // microphone, only the first 500 are summed. The sums are new values, so they are
        // sanitized again.
        for (unsigned i = 0; i < mixed; ++i)
            samples[i] += microphone[i];
        sanitize(samples.data(), count);
    }
    return count;
}

void DspWorker::updateIdle(bool wantIdle)
{
    // Setting the interval of a running QTimer restarts its wait, so an unchanged state leaves the
    // timer alone.
    if (wantIdle == idle)
        return;
    idle = wantIdle;
    if (timer)
        timer->setInterval(idle ? IdleIntervalMs : ActiveIntervalMs);
}

} // namespace quilvaron
