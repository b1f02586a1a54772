#pragma once

#include "FrameState.h"
#include "PublishedFrame.h"
#include "SpectrumAnalyzer.h"
#include "TestSignal.h"

#include <QObject>

#include <cstdint>
#include <vector>

class QTimer;

namespace quilvaron {

class SampleRing;

// Lives on the DSP thread. Every 16 ms it takes the newest samples of the
// system-audio ring and the microphone ring, mixes them, runs the spectrum
// analyser and publishes the frame for latestFrame(). After 301 frames in a
// row below -68 dB it ticks every 100 ms and takes the cheap silent path
// until a frame reaches -68 dB again.
//
// Set ring, inputRing and fakeAudio before moving the worker to its thread;
// afterwards talk to it only through queued calls.
class DspWorker : public QObject {
    Q_OBJECT

public:
    static constexpr int Bands = 28;
    static constexpr int ActiveIntervalMs = 16;
    static constexpr int IdleIntervalMs = 100;
    static constexpr int IdleAfterFrames = 301;

    explicit DspWorker(QObject* parent = nullptr);
    ~DspWorker() override;

    // Any thread: copies the newest published frame. False when the frame
    // was being written on every try; out must then not be used.
    bool latestFrame(FrameState& out) const;

    // Idle (100 ms) when allow is true and enough silent frames have passed,
    // otherwise 16 ms. The worker's own tick keeps this bookkeeping itself.
    void applyIdleThrottle(bool allow);

    SampleRing* ring = nullptr;      // system audio; not owned
    SampleRing* inputRing = nullptr; // microphone; not owned, may stay null

public slots:
    void start();
    void stop();
    void setFormat(double sampleRate, uint epoch);
    void setPermissionState(int state);

signals:
    void audioBecameActive();
    void audioBecameSilent();
    // The analyser's run of exactly-zero windows, reported when it ends (0)
    // or begins, and with the first frame after every (re)configuration, so
    // that a receiver learns of each arrival of signal without a queued call
    // per frame.
    void silenceRunChanged(int frames);

private slots:
    void tick();

private:
    unsigned gatherSamples(int windowSize);
    void updateIdle(bool wantIdle);
    void configureAnalyzer();
    void reportSilenceRun();

    std::vector<float> microphone;
    SpectrumAnalyzer analyzer;
    alignas(64) PublishedFrame published;
    QTimer* timer = nullptr;
    std::vector<float> samples;

public:
    bool fakeAudio = false; // synthesise the test signal instead of reading the rings

private:
    TestSignal testSignal;
    double sampleRate = 0.0;
    std::uint32_t requestedEpoch = 0;
    std::uint32_t appliedEpoch = 0;
    std::int32_t permissionState = 0;
    bool active = false;
    std::int32_t silentFrames = 0;
    bool idle = false;
    int reportedRun = -1; // -1: nothing reported since the analyser was configured
};

} // namespace quilvaron
