/*
 * Turns a format and its ready-made argument texts into one line, then records it and, when
 * forwarding is on, passes it to syslog. Arguments are used up from left to right, one per
 * conversion, whatever the conversion letter.
 */
#include "services/NSLog.h"

#include "services/SystemLogModel.h"

#include <mutex>

#include <syslog.h>

namespace quilvaron::services {

QString formatLogLine(const QString& format, const std::vector<LogArgument>& arguments)
{
    static const QString conversions = QStringLiteral("@diouxXfFeEgGaAcsp");
    QString line;
    std::size_t next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%') || i + 1 >= format.size()) {
            line += format[i];
            continue;
        }
        if (format[i + 1] == QLatin1Char('%')) {
            line += QLatin1Char('%');
            ++i;
            continue;
        }
        // Flags, width and length are skipped: in "%5ld" j stops at the d, and the argument's text
        // replaces all four characters without padding.
        qsizetype j = i + 1;
        while (j < format.size() && !conversions.contains(format[j]))
            ++j;
        if (j >= format.size()) {
            line += format.mid(i);
            break;
        }
        // A conversion with no argument left adds nothing.
        if (next < arguments.size())
            line += arguments[next++].text();
        i = j;
    }
    return line;
}

void writeSystemLog(const QString& line)
{
    static std::once_flag opened;
    std::call_once(opened, [] { openlog(nullptr, LOG_PID, LOG_USER); });
    SystemLogModel::record(line);
    if (SystemLogModel::forwardsToSyslog())
        syslog(LOG_NOTICE, "%s", line.toUtf8().constData());
}

} // namespace quilvaron::services
