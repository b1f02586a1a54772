#include "services/NSLog.h"

#include "services/SystemLogModel.h"

#include <QByteArray>

#include <cstdio>
#include <mutex>

#include <syslog.h>

namespace quilvaron::services {
namespace {

// Formats with C's printf for one value; conversion is a complete spec.
template <class T>
QString cFormat(const QByteArray& conversion, T value)
{
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, conversion.constData(), value);
    if (n < 0)
        return {};
    return QString::fromUtf8(buffer, std::min<int>(n, int(sizeof buffer) - 1));
}

bool isLengthModifier(QChar c)
{
    return QStringLiteral("hlqLzjt").contains(c);
}

} // namespace

QString LogArgument::format(const QString& conversion) const
{
    const QChar type = conversion.back();
    if (type == QLatin1Char('@') || type == QLatin1Char('s')) {
        if (kind_ == Kind::Text)
            return text_;
        return format(QStringLiteral("%d"));
    }
    // Drop the length modifiers; the value is widened to what printf expects.
    QString spec = conversion.chopped(1);
    while (!spec.isEmpty() && isLengthModifier(spec.back()))
        spec.chop(1);
    if (type == QLatin1Char('c'))
        return kind_ == Kind::Text ? text_.left(1) : QString(QChar(char16_t(kind_ == Kind::Signed ? signed_ : unsigned_)));
    const bool real = QStringLiteral("fFeEgGaA").contains(type);
    const bool unsignedType = QStringLiteral("uxXo").contains(type);
    if (real) {
        const double v = kind_ == Kind::Real ? real_ : kind_ == Kind::Signed ? double(signed_) : double(unsigned_);
        return cFormat((spec + type).toLatin1(), v);
    }
    if (kind_ == Kind::Text)
        return text_;
    const QByteArray c = (spec + QStringLiteral("ll") + type).toLatin1();
    if (unsignedType)
        return cFormat(c, kind_ == Kind::Unsigned ? unsigned_ : kind_ == Kind::Signed ? (unsigned long long)signed_ : (unsigned long long)real_);
    return cFormat(c, kind_ == Kind::Signed ? signed_ : kind_ == Kind::Unsigned ? (long long)unsigned_ : (long long)real_);
}

QString formatLogLine(const QString& format, const std::vector<LogArgument>& arguments)
{
    static const QString conversions = QStringLiteral("@diouxXfFeEgGaAcsp");
    QString line;
    std::size_t next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            line += c;
            continue;
        }
        if (format[i + 1] == QLatin1Char('%')) {
            line += QLatin1Char('%');
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < format.size() && !conversions.contains(format[j]))
            ++j;
        if (j >= format.size()) {
            line += format.mid(i);
            break;
        }
        const QString conversion = format.mid(i, j - i + 1);
        if (next < arguments.size())
            line += arguments[next++].format(conversion);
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
