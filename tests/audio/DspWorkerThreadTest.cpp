// The worker as the program runs it: on a thread of its own, driven by its
// timer and by queued calls, fed by a producer thread and read from this one.
#include "DspWorker.h"
#include "Eventually.h"
#include "SampleRing.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

using quilvaron::DspWorker;
using quilvaron::FrameState;
using quilvaron::SampleRing;

namespace {

// A worker on its own thread, wired the way the application wires it, with
// its signals counted on this thread.
struct RunningWorker {
    QThread thread;
    QPointer<DspWorker> worker;
    QObject receiver;
    int becameActive = 0;
    int runsReported = 0;

    explicit RunningWorker(DspWorker* made)
        : worker(made)
    {
        thread.setObjectName(QStringLiteral("quilvaron.dsp"));
        made->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, made, &QObject::deleteLater);
        QObject::connect(made, &DspWorker::audioBecameActive, &receiver, [this] { ++becameActive; });
        QObject::connect(made, &DspWorker::silenceRunChanged, &receiver, [this](int) { ++runsReported; });
        thread.start();
    }

    void begin(double rate, uint epoch)
    {
        DspWorker* target = worker;
        QMetaObject::invokeMethod(target, [target, rate, epoch] { target->setFormat(rate, epoch); },
                                  Qt::QueuedConnection);
        QMetaObject::invokeMethod(target, &DspWorker::start, Qt::QueuedConnection);
    }

    // Runs this thread's events until a frame with at least this index is out
    // (or a generous time has passed; the caller checks the index).
    FrameState waitForFrame(std::uint32_t index)
    {
        FrameState frame;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                FrameState copy;
                if (worker->latestFrame(copy))
                    frame = copy;
                return frame.frameIndex >= index;
            },
            10000));
        return frame;
    }

    void finish()
    {
        if (!thread.isRunning())
            return;
        QMetaObject::invokeMethod(worker, &DspWorker::stop, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    ~RunningWorker() { finish(); }
};

} // namespace

TEST(DspWorkerThread, AnalysesTheTestSignalOnItsThreadAndIsDeletedWhenItEnds)
{
    auto* worker = new DspWorker;
    worker->fakeAudio = true;
    RunningWorker running(worker);
    running.begin(48000.0, 1);

    const FrameState frame = running.waitForFrame(10);
    EXPECT_GE(frame.frameIndex, 10u);
    EXPECT_EQ(frame.epoch, 1u);
    EXPECT_GT(frame.presence, 0.0f);
    ASSERT_EVENTUALLY_EQ(running.becameActive, 1, 5000);
    ASSERT_EVENTUALLY_EQ(running.runsReported, 1, 5000);

    running.finish();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(running.worker.isNull());
    EXPECT_EQ(running.becameActive, 1);
    EXPECT_EQ(running.runsReported, 1) << "the signal never stops, so its run is reported once";
}

TEST(DspWorkerThread, ConsumesARingThatAnotherThreadFills)
{
    auto system = std::make_unique<SampleRing>();
    auto* worker = new DspWorker;
    worker->ring = system.get();
    RunningWorker running(worker);
    running.begin(48000.0, 1);

    // An IO thread's pace: 512 samples of a tone about every 10 ms. The pause
    // only paces the producer; the test waits for the frames themselves.
    std::atomic<bool> stop{false};
    std::atomic<int> overruns{0};
    std::thread producer([&] {
        std::vector<float> block(512);
        std::uint64_t written = 0;
        while (!stop.load()) {
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * double(written + i) / 48000.0));
            if (system->push(block.data(), 512, 1))
                written += 512;
            else
                ++overruns;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    const FrameState frame = running.waitForFrame(5);
    stop = true;
    producer.join();

    EXPECT_GE(frame.frameIndex, 5u);
    EXPECT_GT(frame.rmsDb, -20.0f);
    EXPECT_EQ(frame.epoch, 1u);
    EXPECT_EQ(overruns.load(), 0);
    running.finish();
    EXPECT_LE(system->available(), 2u * 4096u);
}
