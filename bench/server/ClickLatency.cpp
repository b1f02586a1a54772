// From a click played into a silent sink of a private sound server to the
// first published frame that shows it, through the whole capture path: the
// server's monitor stream, the back end's buffer, the aggregate's IO thread,
// the capture callback, the sample ring and the DSP worker's tick.
//
//   build/bench/server/quilvaron_click_latency [clicks]
//
// Prints the median, the 10th and 90th percentiles and the extremes, in ms.
#include "AudioController.h"
#include "AudioSource.h"
#include "ClickPlayer.h"
#include "DspWorker.h"
#include "PrivateSoundServer.h"

#include "coreaudio/AudioHardware.h"
#include "coreaudio/SoundServer.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace quilvaron;
using Clock = ClickPlayer::Clock;

namespace {

// Silence is exact zeros (-120 dB); the click reads about -15 dB.
constexpr float kHeardDb = -50.0f;
constexpr float kSilentDb = -90.0f;
// Between clicks: long enough for the analysis window to empty, short enough
// that the worker stays on its active tick.
constexpr auto kPause = std::chrono::milliseconds(400);
constexpr auto kGiveUp = std::chrono::seconds(2);

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;

    test::PrivateSoundServer pulse;
    QString reason;
    if (!pulse.start({QStringLiteral("module-null-sink sink_name=alpha rate=48000")}, &reason)) {
        std::fprintf(stderr, "click latency: no private sound server: %s\n", qUtf8Printable(reason));
        return 2;
    }
    pulse.useInThisProcess();
    auto backend = coreaudio::SoundServer::connect(std::chrono::milliseconds(5000), &reason);
    if (!backend) {
        std::fprintf(stderr, "click latency: %s\n", qUtf8Printable(reason));
        return 2;
    }
    coreaudio::setHardwareBackend(backend.get());

    ClickPlayer player;
    std::string error;
    if (!player.open("alpha", &error)) {
        std::fprintf(stderr, "click latency: cannot play: %s\n", error.c_str());
        return 2;
    }

    // Capture and analysis wired as the application wires them.
    auto controller = std::make_unique<AudioController>();
    AudioSource* source = controller->source();
    QThread thread;
    auto* worker = new DspWorker;
    worker->ring = source->ring();
    worker->inputRing = source->inputRing();
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(controller.get(), &AudioController::formatChanged, worker, &DspWorker::setFormat);
    QObject::connect(worker, &DspWorker::silenceRunChanged, controller.get(), &AudioController::noteSilenceRun);
    thread.start();
    if (!controller->start()) {
        std::fprintf(stderr, "click latency: the capture did not start\n");
        return 2;
    }
    const double rate = source->sampleRate();
    const uint epoch = source->formatEpoch();
    QMetaObject::invokeMethod(worker, [worker, rate, epoch] { worker->setFormat(rate, epoch); });
    QMetaObject::invokeMethod(worker, &DspWorker::start);

    std::vector<double> latencies;
    int missed = 0;
    bool waiting = false;
    auto quietSince = Clock::now() + std::chrono::seconds(1); // let the capture settle first
    Clock::time_point clickedAt;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        FrameState frame;
        if (!worker->latestFrame(frame))
            return;
        const auto now = Clock::now();
        if (waiting) {
            if (frame.rmsDb > kHeardDb) {
                latencies.push_back(std::chrono::duration<double, std::milli>(now - player.heardAt()).count());
                waiting = false;
                quietSince = now + kPause;
            } else if (now - clickedAt > kGiveUp) {
                ++missed;
                waiting = false;
                quietSince = now + kPause;
            }
            return;
        }
        if (int(latencies.size()) + missed >= clicks) {
            app.quit();
            return;
        }
        if (frame.rmsDb > kSilentDb)
            quietSince = std::max(quietSince, now + kPause / 4);
        else if (now >= quietSince) {
            player.click();
            clickedAt = now;
            waiting = true;
        }
    });
    poll.start(1);
    app.exec();

    controller->stop();
    QMetaObject::invokeMethod(worker, &DspWorker::stop, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    controller.reset();
    coreaudio::setHardwareBackend(nullptr);
    backend.reset();

    if (latencies.empty()) {
        std::fprintf(stderr, "click latency: no click was seen (%d missed)\n", missed);
        return 1;
    }
    std::printf("click to published frame over %zu clicks (%d missed): median %.1f ms, p10 %.1f, p90 %.1f, "
                "min %.1f, max %.1f\n",
                latencies.size(), missed, percentile(latencies, 0.5), percentile(latencies, 0.1),
                percentile(latencies, 0.9), *std::min_element(latencies.begin(), latencies.end()),
                *std::max_element(latencies.begin(), latencies.end()));
    return 0;
}
