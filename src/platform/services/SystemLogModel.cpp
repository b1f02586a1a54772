/*
 * Keeps the lines logged in this process in one shared list under a mutex, beside an atomic
 * forwarding switch that needs no lock. The list grows until it is cleared.
 */
#include "services/SystemLogModel.h"

#include <atomic>
#include <mutex>

namespace quilvaron::services {
namespace {

struct SystemLogState {
    std::mutex mutex;
    QStringList lines;
    std::atomic<bool> forwards{true};
};

SystemLogState& state()
{
    static SystemLogState s;
    return s;
}

} // namespace

QStringList SystemLogModel::lines()
{
    std::lock_guard lock(state().mutex);
    // The copy is made under the lock, so later records do not change it.
    return state().lines;
}

void SystemLogModel::clear()
{
    std::lock_guard lock(state().mutex);
    state().lines.clear();
}

void SystemLogModel::setForwardsToSyslog(bool forwards)
{
    state().forwards = forwards;
}

bool SystemLogModel::forwardsToSyslog()
{
    return state().forwards;
}

void SystemLogModel::record(const QString& line)
{
    std::lock_guard lock(state().mutex);
    state().lines.append(line);
}

} // namespace quilvaron::services
