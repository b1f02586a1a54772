#pragma once

// The system log: NSLog writes one line to syslog(3) (facility user, level
// notice) and to SystemLogModel's record. In the format every conversion
// ("%@", "%d", "%s", ...) stands for its argument's text, an object's being
// its description; "%%" is a percent sign. Any thread.

#include "foundation/NSObject.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace quilvaron::services {

// One argument of an NSLog format, as the text it shows.
class LogArgument {
public:
    LogArgument(const QString& text) : text_(text) {}
    LogArgument(const char* text) : text_(QString::fromUtf8(text ? text : "(null)")) {}
    LogArgument(std::nullptr_t) : text_(QStringLiteral("(null)")) {}
    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    LogArgument(T value) : text_(QString::number(value))
    {
    }
    template <class T, std::enable_if_t<std::is_base_of_v<foundation::NSObject, T>, int> = 0>
    LogArgument(const std::shared_ptr<T>& object) : text_(object ? object->description() : QStringLiteral("(null)"))
    {
    }

    const QString& text() const { return text_; }

private:
    QString text_;
};

// The line a format and its arguments make.
QString formatLogLine(const QString& format, const std::vector<LogArgument>& arguments);
void writeSystemLog(const QString& line);

template <class... Args>
void NSLog(const QString& format, const Args&... args)
{
    writeSystemLog(formatLogLine(format, std::vector<LogArgument>{LogArgument(args)...}));
}

} // namespace quilvaron::services
