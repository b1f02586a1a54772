#pragma once

namespace quilvaron::test {

// Counts the locks taken on this thread through the POSIX mutex, read-write
// lock, spin lock and semaphore calls (std::mutex and most library locks go
// through them) while it lives. The counting calls are interposed for the
// whole binary.
class LockCounter {
public:
    LockCounter();
    ~LockCounter();
    LockCounter(const LockCounter&) = delete;
    LockCounter& operator=(const LockCounter&) = delete;

    long count() const;
};

} // namespace quilvaron::test
