// Analytics events recorded on the GUI thread while the SDK's update thread
// is sending to a slow server on 127.0.0.1: the call must not wait for the
// network.
#include "Analytics.h"
#include "CountlyAnalytics.h"
#include "LoopbackHttpServer.h"

#include "analytics/AnalyticsModel.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

using quilvaron::analytics::AnalyticsModel;
using quilvaron::test::LoopbackHttpServer;

namespace {

void eventWhileSending(benchmark::State& state)
{
    LoopbackHttpServer server;
    server.setResponder([](const LoopbackHttpServer::Request&) {
        QThread::msleep(2); // a slow server keeps the update thread in its transport call
        return LoopbackHttpServer::Reply{};
    });
    AnalyticsModel::reset();
    auto analytics = std::make_unique<quilvaron::CountlyAnalytics>(
        QStringLiteral("9e1f0a7d3b28c4e6f0195ad7c83b2e4f60a9d1c8"), server.baseUrl(), nullptr);
    for (int i = 0; i < 500; ++i)
        analytics->property(QStringLiteral("n"), QString::number(i));

    // Wakes the update thread again and again, so that it is always sending.
    std::atomic<bool> running{true};
    std::thread waker([&] {
        while (running) {
            const int before = AnalyticsModel::wakes();
            AnalyticsModel::advanceClock(std::chrono::seconds(30));
            AnalyticsModel::waitForWakes(before + 1, std::chrono::milliseconds(500));
        }
    });
    server.waitForRequests(3);

    const QMap<QString, QVariant> segmentation{{QStringLiteral("look"), QStringLiteral("ring")}};
    for (auto _ : state)
        analytics->event(QStringLiteral("look_changed"), segmentation);

    running = false;
    waker.join();
    state.counters["requests_sent_meanwhile"] = static_cast<double>(server.requests().size());
    analytics.reset();
    AnalyticsModel::reset();
}
BENCHMARK(eventWhileSending)->Unit(benchmark::kMicrosecond);

} // namespace
