#pragma once

#include "Analytics.h"

#include <QSettings>

#include <atomic>
#include <memory>
#include <mutex>

namespace quilvaron {

class AnalyticsTransport;

// Usage data through the analytics SDK, which queues the requests and sends
// them from its own threads through a Qt Network transport of ours. The
// switch is kept under "analyticsEnabled" at the top level of the settings.
class CountlyAnalytics final : public Analytics {
    Q_OBJECT

public:
    // serverUrl: scheme and host without a trailing "/"; empty keeps every
    // request in the SDK's queue, as a server that is down would.
    CountlyAnalytics(const QString& appKey, const QString& serverUrl, QObject* parent);
    ~CountlyAnalytics() override;

    bool enabled() const override;
    // A receiver of enabledChanged must not call setEnabled.
    void setEnabled(bool on) override;
    void event(const QString& name, const QMap<QString, QVariant>& segmentation) override;
    void property(const QString& key, const QString& value) override;

private:
    // Configures and starts the SDK; once per client.
    void initialise();

    QString appKey;
    QString serverUrl;
    std::atomic<bool> on{false};
    bool started = false;
    std::mutex mutex;
    QSettings settings;
    std::shared_ptr<AnalyticsTransport> transport;
};

} // namespace quilvaron
