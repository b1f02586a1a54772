#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quilvaron::test {

// Collects every message logged while it lives (and still prints nothing).
class LogCapture {
public:
    struct Entry {
        QtMsgType type;
        QString text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<Entry> entries() const;
    // The texts of the messages of one type, in order.
    QStringList texts(QtMsgType type) const;
    int count(QtMsgType type, const QString& text) const;

private:
    QtMessageHandler previous;
};

} // namespace quilvaron::test
