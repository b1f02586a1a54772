#pragma once

// What was written to the system log in this process. Any thread.

#include <QString>
#include <QStringList>

namespace quilvaron::services {

class SystemLogModel {
public:
    // Every line, in order.
    static QStringList lines();
    static void clear();
    // Whether lines also go to syslog(3) (on unless switched off).
    static void setForwardsToSyslog(bool forwards);
    static bool forwardsToSyslog();

    // Stand-in plumbing.
    static void record(const QString& line);
};

} // namespace quilvaron::services
