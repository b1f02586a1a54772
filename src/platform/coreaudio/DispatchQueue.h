#pragma once

#include <functional>

namespace quilvaron::coreaudio {

// A serial queue of work. The only one there is, the main queue, runs its work
// on the GUI thread (the thread of the application object) from the event
// loop, in the order it was queued, and never inside the call that queues it.
class DispatchQueue {
public:
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    // Safe from any thread. Work queued while no application object exists,
    // or after it is gone, is dropped.
    void async(std::function<void()> work);

private:
    friend DispatchQueue* mainDispatchQueue();
    DispatchQueue() = default;
};

DispatchQueue* mainDispatchQueue();

} // namespace quilvaron::coreaudio
