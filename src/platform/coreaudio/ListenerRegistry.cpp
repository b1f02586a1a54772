/*
 * Keeps listener blocks and delivers property changes to them on their own queues. notify copies
 * the matching registrations under the mutex and queues one call per match after releasing it;
 * each queued call asks isRegistered before running its block. The block runs with the mutex free,
 * so it can itself add or remove listeners.
 */
#include "coreaudio/ListenerRegistry.h"

#include <algorithm>

namespace quilvaron::coreaudio::detail {

void ListenerRegistry::add(AudioObjectID object, const AudioObjectPropertyAddress& address, DispatchQueue* queue,
                           const AudioObjectPropertyListenerBlock& block)
{
    std::lock_guard lock(mutex);
    registrations.push_back({nextId++, object, address, queue, block});
}

bool ListenerRegistry::remove(AudioObjectID object, const AudioObjectPropertyAddress& address, DispatchQueue* queue,
                              const AudioObjectPropertyListenerBlock& block)
{
    std::lock_guard lock(mutex);
    // Equal registrations are not merged by add, so this drops just the earliest and the others
    // keep listening.
    const auto found = std::find_if(registrations.begin(), registrations.end(), [&](const Registration& r) {
        return r.object == object && r.address == address && r.queue == queue && r.block == block;
    });
    if (found == registrations.end())
        return false;
    registrations.erase(found);
    return true;
}

void ListenerRegistry::notify(const std::vector<PropertyChange>& changes)
{
    if (changes.empty())
        return;
    std::vector<Registration> due;
    {
        std::lock_guard lock(mutex);
        for (const PropertyChange& change : changes) {
            for (const Registration& r : registrations) {
                if (r.object == change.object && r.address.selector == change.selector
                    && r.address.scope == kScopeGlobal && r.address.element == kElementMain)
                    due.push_back(r);
            }
        }
    }
    // Lets the registry die while calls are still queued; they then do nothing. The pointer is
    // empty unless a shared_ptr owns the registry.
    const std::weak_ptr<ListenerRegistry> self = weak_from_this();
    for (const Registration& r : due) {
        r.queue->async([self, id = r.id, address = r.address, block = r.block] {
            const auto registry = self.lock();
            // The id is looked up, not the block: a block removed and added again has a new id, so
            // calls queued for the old registration stay cancelled.
            if (registry && registry->isRegistered(id))
                block(1, &address);
        });
    }
}

void ListenerRegistry::clear()
{
    std::lock_guard lock(mutex);
    registrations.clear();
}

int ListenerRegistry::count() const
{
    std::lock_guard lock(mutex);
    return int(registrations.size());
}

bool ListenerRegistry::isRegistered(UInt64 id) const
{
    std::lock_guard lock(mutex);
    return std::any_of(registrations.begin(), registrations.end(), [id](const Registration& r) { return r.id == id; });
}

} // namespace quilvaron::coreaudio::detail
