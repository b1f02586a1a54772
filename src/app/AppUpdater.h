#pragma once

#include <QObject>

namespace quilvaron {

// Software updates: whether a check can start now, a check the user asked
// for (the update framework shows its own windows), and the switch for
// scheduled checks. GUI thread.
class AppUpdater : public QObject {
    Q_OBJECT

public:
    // The implementation of this build, owned by parent.
    static AppUpdater* create(QObject* parent);

    virtual bool canCheckForUpdates() const = 0;

public Q_SLOTS:
    virtual void checkForUpdates() = 0;
    virtual void setAutomaticChecksEnabled(bool enabled) = 0;

signals:
    void canCheckForUpdatesChanged(bool canCheck);

protected:
    explicit AppUpdater(QObject* parent)
        : QObject(parent)
    {
    }
};

} // namespace quilvaron
