/*
 * Passes usage events and user properties to the Countly SDK, as long as the user's saved choice
 * allows it. Two flags steer everything: one holds that choice, the other whether the SDK has been
 * started. The SDK starts at most once per object, in the constructor or when analytics are first
 * switched on, and switching off ends the session but leaves the SDK running. The SDK is a single
 * instance for the whole process, so its state is not tied to this object.
 */
#include "CountlyAnalytics.h"

#include "AnalyticsTransport.h"
#include "MachineId.h"

#include "analytics/Countly.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <map>

namespace quilvaron {
namespace {

const QString kEnabledKey = QStringLiteral("analyticsEnabled");

cly::Countly& sdk()
{
    return cly::Countly::getInstance();
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

CountlyAnalytics::CountlyAnalytics(const QString& appKey, const QString& serverUrl, QObject* parent)
    : Analytics(parent)
    , appKey(appKey)
    , serverUrl(serverUrl)
    , settings(QStringLiteral("Veltragonics"), QStringLiteral("quilvaron"))
{
    // With no saved choice analytics are on. If they were switched off, the SDK is neither
    // configured nor started here.
    on = settings.value(kEnabledKey, true).toBool();
    if (on) {
        initialise();
        sdk().beginSession();
    }
}

CountlyAnalytics::~CountlyAnalytics()
{
    if (on && started) {
        // The session is ended while the transport is still open; closing it first would leave the
        // closing request no way out.
        sdk().endSession();
        if (transport)
            transport->close();
        sdk().stop();
    } else if (transport) {
        // The SDK keeps running, but nothing it sends can outlive this client.
        transport->close();
    }
}

// All settings are made before start(). Under manual session control the SDK opens no session by
// itself, so callers follow this with beginSession().
void CountlyAnalytics::initialise()
{
    sdk().setDeviceID(utf8(machineId()), false);
    sdk().enableManualSessionControl();
    sdk().setSha256([](const std::string& data) { return sha256Hex(data); });
    transport = std::make_shared<AnalyticsTransport>(serverUrl);
    sdk().setHTTPClient(AnalyticsTransport::function(transport));
    sdk().setMetrics(utf8(QSysInfo::productType()), utf8(QSysInfo::productVersion()),
                     utf8(QSysInfo::prettyProductName()), "", "", utf8(QCoreApplication::applicationVersion()));
    sdk().alwaysUsePost(true);
    sdk().setUpdateInterval(30000);
    sdk().enableImmediateRequestOnStop();
    sdk().start(utf8(appKey), utf8(serverUrl), 443, true);
    started = true;
}

bool CountlyAnalytics::enabled() const
{
    return on;
}

void CountlyAnalytics::setEnabled(bool enable)
{
    std::lock_guard lock(mutex);
    // Asking for the present state changes nothing: no second session begins, nothing is saved and
    // no signal is sent.
    if (enable == on)
        return;
    if (enable) {
        // True only when the object was created with analytics off and they are now enabled for
        // the first time; later switches reuse the running SDK.
        if (!started)
            initialise();
        on = true;
        sdk().beginSession();
    } else {
        on = false;
        if (started)
            sdk().endSession();
    }
    settings.setValue(kEnabledKey, enable);
    // Writes the choice to storage now, before listeners are told, rather than whenever QSettings
    // next does so.
    settings.sync();
    emit enabledChanged(enable);
}

void CountlyAnalytics::event(const QString& name, const QMap<QString, QVariant>& segmentation)
{
    // Events that arrive while analytics are off are dropped, not held back for later.
    if (!on || !started)
        return;
    if (segmentation.isEmpty()) {
        sdk().RecordEvent(utf8(name), 1);
        return;
    }
    std::map<std::string, std::string> values;
    // Values are sent as text: the number 3 becomes "3", and a type that QVariant cannot turn into
    // a string becomes empty.
    for (auto it = segmentation.cbegin(); it != segmentation.cend(); ++it)
        values[utf8(it.key())] = utf8(it.value().toString());
    sdk().RecordEvent(utf8(name), values, 1);
}

void CountlyAnalytics::property(const QString& key, const QString& value)
{
    if (!on || !started)
        return;
    sdk().setCustomUserDetails({{utf8(key), utf8(value)}});
}

} // namespace quilvaron
