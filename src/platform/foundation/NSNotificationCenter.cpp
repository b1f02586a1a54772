#include "foundation/NSNotificationCenter.h"

#include "foundation/NSOperationQueue.h"

#include <algorithm>
#include <atomic>

namespace quilvaron::foundation {

struct NSNotificationCenter::Registration {
    std::weak_ptr<NSObject> observer;
    id token; // a block registration keeps its token alive
    SEL selector;
    NSNotificationBlock block;
    std::shared_ptr<NSOperationQueue> queue;
    NSNotificationName name;
    std::weak_ptr<NSObject> object;
    bool anyObject;
    std::atomic<bool> removed{false};

    Registration(NSNotificationName name, const id& object) : name(std::move(name)), object(object), anyObject(!object) {}

    bool matches(const NSNotification& n) const
    {
        if (removed || observer.expired() || (!name.isEmpty() && name != n.name()))
            return false;
        return anyObject || sameObject(object, std::weak_ptr<NSObject>(n.object()));
    }

    void deliver(const std::shared_ptr<NSNotification>& n)
    {
        if (!block) {
            if (const id o = observer.lock())
                selector.performOn(o.get(), n);
            return;
        }
        const NSNotificationBlock run = block; // a block that removes its own observer stays alive while it runs
        if (!queue)
            return run(n);
        queue->addOperationAndWait([&] {
            if (!removed)
                run(n);
        });
    }
};

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::defaultCenter()
{
    static const auto center = std::make_shared<NSNotificationCenter>();
    return center;
}

void NSNotificationCenter::add(std::shared_ptr<Registration> registration)
{
    std::lock_guard lock(mutex_);
    registrations_.push_back(std::move(registration));
}

void NSNotificationCenter::addObserver(const id& observer, SEL selector, const NSNotificationName& name, const id& object)
{
    if (!observer || !selector)
        return;
    auto r = std::make_shared<Registration>(name, object);
    r->observer = observer;
    r->selector = selector;
    add(std::move(r));
}

id NSNotificationCenter::addObserverForName(const NSNotificationName& name, const id& object,
                                            const std::shared_ptr<NSOperationQueue>& queue, NSNotificationBlock block)
{
    if (!block)
        return nullptr;
    auto r = std::make_shared<Registration>(name, object);
    r->token = std::make_shared<NSObject>();
    r->observer = r->token;
    r->block = std::move(block);
    r->queue = queue;
    const id token = r->token;
    add(std::move(r));
    return token;
}

void NSNotificationCenter::removeObserver(const id& observer)
{
    if (!observer)
        return;
    std::vector<std::shared_ptr<Registration>> gone; // tokens are released outside the lock
    std::lock_guard lock(mutex_);
    const std::weak_ptr<NSObject> who = observer;
    auto keep = std::stable_partition(registrations_.begin(), registrations_.end(),
                                      [&](const auto& r) { return !sameObject(r->observer, who); });
    for (auto it = keep; it != registrations_.end(); ++it) {
        (*it)->removed = true;
        gone.push_back(*it);
    }
    registrations_.erase(keep, registrations_.end());
}

void NSNotificationCenter::postNotificationName(const NSNotificationName& name, const id& object)
{
    const auto notification = std::make_shared<NSNotification>(name, object);
    std::vector<std::shared_ptr<Registration>> registrations;
    {
        std::lock_guard lock(mutex_);
        registrations = registrations_;
    }
    for (const auto& r : registrations)
        if (r->matches(*notification))
            r->deliver(notification);
    std::lock_guard lock(mutex_);
    registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                        [](const auto& r) { return r->observer.expired(); }),
                         registrations_.end());
}

int NSNotificationCenter::observerCount() const
{
    std::lock_guard lock(mutex_);
    return int(std::count_if(registrations_.begin(), registrations_.end(),
                             [](const auto& r) { return !r->observer.expired(); }));
}

void NSNotificationCenter::removeAllObservers()
{
    std::vector<std::shared_ptr<Registration>> gone;
    std::lock_guard lock(mutex_);
    for (auto& r : registrations_)
        r->removed = true;
    gone.swap(registrations_);
}

} // namespace quilvaron::foundation
