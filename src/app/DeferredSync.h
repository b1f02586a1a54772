#pragma once

#include <QObject>
#include <QTimer>

class QSettings;

namespace quilvaron {

// Holds back the disk writes of one QSettings object. Left alone, QSettings
// writes its whole file on the event-loop turn after every change, which a
// dragged slider makes many times a second. With this, the first change after
// a write starts a timer and the file is written once when it fires, carrying
// every change made meanwhile; destruction writes what is still pending.
// Explicit sync() calls still write at once.
class DeferredSync : public QObject {
public:
    static constexpr int intervalMs = 1000;

    explicit DeferredSync(QSettings& settings);
    ~DeferredSync() override;

    DeferredSync(const DeferredSync&) = delete;
    DeferredSync& operator=(const DeferredSync&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSettings& settings;
    QTimer timer;
};

} // namespace quilvaron
