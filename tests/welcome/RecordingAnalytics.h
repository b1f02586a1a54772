#pragma once

#include "Analytics.h"

#include <QList>
#include <QPair>

// An analytics client that keeps what it is sent, for the welcome side's
// tests: the switch and the events in the order they came.
class RecordingAnalytics : public quilvaron::Analytics {
public:
    explicit RecordingAnalytics(bool on = true)
        : Analytics(nullptr)
        , on(on)
    {
    }

    bool enabled() const override { return on; }
    void setEnabled(bool value) override
    {
        ++writes;
        if (value == on)
            return;
        on = value;
        emit enabledChanged(on);
    }
    void event(const QString& name, const QMap<QString, QVariant>& segmentation) override
    {
        events.append({name, segmentation});
    }
    void property(const QString&, const QString&) override {}

    QStringList eventNames() const
    {
        QStringList names;
        for (const auto& e : events)
            names << e.first;
        return names;
    }

    bool on;
    int writes = 0;
    QList<QPair<QString, QMap<QString, QVariant>>> events;
};
