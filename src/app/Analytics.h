#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

namespace quilvaron {

// Anonymous usage data: a session per run, a few named events and user
// properties, behind a switch the user can turn off. GUI thread.
class Analytics : public QObject {
    Q_OBJECT

public:
    // The implementation of this build, owned by parent.
    static Analytics* create(QObject* parent);

    virtual bool enabled() const = 0;
    virtual void setEnabled(bool on) = 0;
    // Dropped without a trace while the switch is off.
    virtual void event(const QString& name, const QMap<QString, QVariant>& segmentation) = 0;
    virtual void property(const QString& key, const QString& value) = 0;

signals:
    void enabledChanged(bool on);

protected:
    explicit Analytics(QObject* parent)
        : QObject(parent)
    {
    }
};

} // namespace quilvaron
