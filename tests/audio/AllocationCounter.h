#pragma once

namespace quilvaron::test {

// Counts the allocations made through the global operator new on this thread
// while it lives. The counting operator new is replaced for the whole binary.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    long count() const;
};

} // namespace quilvaron::test
