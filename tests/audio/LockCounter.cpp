/*
 * Defines POSIX lock calls under their own names, so that calls to them arrive here, are noted and
 * then go on to the real function. A LockCounter zeroes the count and switches counting on for the
 * thread that creates it, and its destructor switches it off. Flag and count are thread-local, so
 * use one at a time per thread: a second would reset the first's count and end its counting.
 */
#include "LockCounter.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

namespace {

thread_local bool counting = false;
thread_local long locks = 0;

void noteLock()
{
    if (counting)
        ++locks;
}

template <typename Function>
Function next(const char* name)
{
    // RTLD_NEXT skips this definition; finding it again would make the wrapper call itself
    // forever.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using MutexCall = int (*)(pthread_mutex_t*);
using RwLockCall = int (*)(pthread_rwlock_t*);
using SpinCall = int (*)(pthread_spinlock_t*);
using SemaphoreCall = int (*)(sem_t*);

} // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    static const auto real = next<MutexCall>("pthread_mutex_lock");
    noteLock();
    return real(mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    static const auto real = next<MutexCall>("pthread_mutex_trylock");
    // Noted before the attempt, so a trylock that finds the mutex busy counts too.
    noteLock();
    return real(mutex);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
{
    static const auto real = next<RwLockCall>("pthread_rwlock_rdlock");
    noteLock();
    return real(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
{
    static const auto real = next<RwLockCall>("pthread_rwlock_wrlock");
    noteLock();
    return real(lock);
}

int pthread_spin_lock(pthread_spinlock_t* lock)
{
    static const auto real = next<SpinCall>("pthread_spin_lock");
    noteLock();
    return real(lock);
}

int sem_wait(sem_t* semaphore)
{
    static const auto real = next<SemaphoreCall>("sem_wait");
    noteLock();
    return real(semaphore);
}

} // extern "C"

namespace quilvaron::test {

LockCounter::LockCounter()
{
    locks = 0;
    counting = true;
}

LockCounter::~LockCounter()
{
    counting = false;
}

long LockCounter::count() const
{
    return locks;
}

} // namespace quilvaron::test
