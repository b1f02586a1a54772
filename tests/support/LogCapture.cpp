/*
 * Routes Qt's log messages into one process-wide list while a capture lives, and puts the earlier
 * handler back at its end. The list is shared, so captures must not overlap.
 */
#include "LogCapture.h"

#include <QMutex>

namespace quilvaron::test {

namespace {

QMutex logMutex;
QList<LogCapture::Entry> logged;

void collect(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&logMutex);
    logged.append({type, text});
}

} // namespace

LogCapture::LogCapture()
{
    {
        // Emptied before the handler is installed, so no new message is lost.
        QMutexLocker lock(&logMutex);
        logged.clear();
    }
    previous = qInstallMessageHandler(collect);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous);
}

QList<LogCapture::Entry> LogCapture::entries() const
{
    // Messages may come from other threads; callers get a copy.
    QMutexLocker lock(&logMutex);
    return logged;
}

QStringList LogCapture::texts(QtMsgType type) const
{
    QStringList result;
    for (const Entry& entry : entries()) {
        if (entry.type == type)
            result << entry.text;
    }
    return result;
}

int LogCapture::count(QtMsgType type, const QString& text) const
{
    return int(texts(type).count(text));
}

} // namespace quilvaron::test
