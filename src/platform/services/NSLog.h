#pragma once

// The system log: NSLog writes one line to syslog(3) (facility user, level
// notice) and to SystemLogModel's record. The format is printf's, where %@
// stands for an object's description (or a QString). Any thread.

#include "foundation/NSObject.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace quilvaron::services {

// One argument of an NSLog format.
class LogArgument {
public:
    LogArgument(const QString& text) : kind_(Kind::Text), text_(text) {}
    LogArgument(const char* text) : kind_(Kind::Text), text_(QString::fromUtf8(text ? text : "(null)")) {}
    LogArgument(std::nullptr_t) : kind_(Kind::Text), text_(QStringLiteral("(null)")) {}
    template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
    LogArgument(T value) : kind_(Kind::Signed), signed_(static_cast<long long>(value))
    {
    }
    template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T>, int> = 0>
    LogArgument(T value) : kind_(Kind::Unsigned), unsigned_(static_cast<unsigned long long>(value))
    {
    }
    template <class T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    LogArgument(T value) : kind_(Kind::Real), real_(static_cast<double>(value))
    {
    }
    template <class T, std::enable_if_t<std::is_base_of_v<foundation::NSObject, T>, int> = 0>
    LogArgument(const std::shared_ptr<T>& object)
        : kind_(Kind::Text)
        , text_(object ? object->description() : QStringLiteral("(null)"))
    {
    }

    // The argument formatted by one conversion (e.g. "%@", "%.0f", "%d").
    QString format(const QString& conversion) const;

private:
    enum class Kind { Text, Signed, Unsigned, Real };
    Kind kind_;
    QString text_;
    long long signed_ = 0;
    unsigned long long unsigned_ = 0;
    double real_ = 0;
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
