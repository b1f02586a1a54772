#pragma once

#include "coreaudio/DispatchQueue.h"
#include "coreaudio/PropertyListenerBlock.h"

#include <memory>
#include <mutex>
#include <vector>

namespace quilvaron::coreaudio::detail {

struct PropertyChange {
    AudioObjectID object = kUnknownObject;
    AudioObjectPropertySelector selector = 0;
};

// The registered listener blocks. A change queues each matching block on its
// queue; when the block's turn comes it runs only if it is still registered,
// so a removal made on the queue's thread also cancels what was queued.
class ListenerRegistry : public std::enable_shared_from_this<ListenerRegistry> {
public:
    void add(AudioObjectID object, const AudioObjectPropertyAddress& address, DispatchQueue* queue,
             const AudioObjectPropertyListenerBlock& block);
    // False when no such registration exists.
    bool remove(AudioObjectID object, const AudioObjectPropertyAddress& address, DispatchQueue* queue,
                const AudioObjectPropertyListenerBlock& block);
    // Changes are reported for the global scope and the main element.
    void notify(const std::vector<PropertyChange>& changes);
    void clear();
    int count() const;

private:
    struct Registration {
        UInt64 id = 0;
        AudioObjectID object = kUnknownObject;
        AudioObjectPropertyAddress address;
        DispatchQueue* queue = nullptr;
        AudioObjectPropertyListenerBlock block;
    };

    bool isRegistered(UInt64 id) const;

    mutable std::mutex mutex;
    std::vector<Registration> registrations;
    UInt64 nextId = 1;
};

} // namespace quilvaron::coreaudio::detail
