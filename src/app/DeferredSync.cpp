#include "DeferredSync.h"

#include <QEvent>
#include <QSettings>

namespace quilvaron {

DeferredSync::DeferredSync(QSettings& settings)
    : settings(settings)
{
    timer.setSingleShot(true);
    timer.setInterval(intervalMs);
    connect(&timer, &QTimer::timeout, this, [this] { this->settings.sync(); });
    settings.installEventFilter(this);
}

DeferredSync::~DeferredSync()
{
    settings.removeEventFilter(this);
    if (timer.isActive())
        settings.sync();
}

bool DeferredSync::eventFilter(QObject* watched, QEvent* event)
{
    // QSettings posts itself one update request per batch of unsaved
    // changes and writes the file when it arrives; the timer writes instead.
    if (watched == &settings && event->type() == QEvent::UpdateRequest) {
        if (!timer.isActive())
            timer.start();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quilvaron
