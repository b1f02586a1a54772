/*
 * Keeps registrations in order and delivers a posted notification synchronously to those that
 * match. Selector and block observers share one Registration type, whose weak observer reference
 * decides whether it is still live; for a block, the registration owns the token that this
 * reference points to. Posting walks a copy of the list, so removal also sets a flag on the shared
 * registrations, which stops a delivery already under way from reaching them.
 */
#include "foundation/NSNotificationCenter.h"

#include <algorithm>

namespace quilvaron::foundation {

struct NSNotificationCenter::Registration {
    std::weak_ptr<NSObject> observer;
    id token; // a block registration keeps its token alive
    SEL selector;
    NSNotificationBlock block;
    NSNotificationName name;
    std::weak_ptr<NSObject> object;
    // Stored apart from object, because a weak reference that has expired locks to null just as an
    // unset one does, and a registration for a dead object must not start to match everything.
    bool anyObject = true;
    bool removed = false;

    bool matches(const NSNotification& n) const
    {
        if (removed || observer.expired() || (!name.isEmpty() && name != n.name()))
            return false;
        return anyObject || sameObject(object, std::weak_ptr<NSObject>(n.object()));
    }
};

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::defaultCenter()
{
    static const auto center = std::make_shared<NSNotificationCenter>();
    return center;
}

std::shared_ptr<NSNotificationCenter::Registration> NSNotificationCenter::add(const NSNotificationName& name,
                                                                              const id& object)
{
    auto r = std::make_shared<Registration>();
    r->name = name;
    r->object = object;
    r->anyObject = !object;
    registrations_.push_back(r);
    return r;
}

void NSNotificationCenter::addObserver(const id& observer, SEL selector, const NSNotificationName& name, const id& object)
{
    if (!observer || !selector)
        return;
    const auto r = add(name, object);
    r->observer = observer;
    r->selector = selector;
}

id NSNotificationCenter::addObserverForName(const NSNotificationName& name, const id& object,
                                            const std::shared_ptr<NSOperationQueue>&, NSNotificationBlock block)
{
    if (!block)
        return nullptr;
    const auto r = add(name, object);
    r->token = std::make_shared<NSObject>();
    r->observer = r->token;
    r->block = std::move(block);
    return r->token;
}

void NSNotificationCenter::removeObserver(const id& observer)
{
    if (!observer)
        return;
    const std::weak_ptr<NSObject> who = observer;
    // Stable, so that the remaining registrations keep their order of delivery. An observer
    // registered several times loses all its registrations at once.
    auto keep = std::stable_partition(registrations_.begin(), registrations_.end(),
                                      [&](const auto& r) { return !sameObject(r->observer, who); });
    // Released after the list is consistent again: a block's captures may remove observers too.
    const std::vector<std::shared_ptr<Registration>> gone(keep, registrations_.end());
    registrations_.erase(keep, registrations_.end());
    for (const auto& r : gone)
        r->removed = true;
}

void NSNotificationCenter::postNotificationName(const NSNotificationName& name, const id& object)
{
    const auto notification = std::make_shared<NSNotification>(name, object);
    // A copy: observers may come and go while it is delivered (and a block
    // that removes its own observer stays alive while it runs).
    const auto registrations = registrations_;
    for (const auto& r : registrations) {
        if (!r->matches(*notification))
            continue;
        // For a selector, o holds the observer during the call, so the method may let go of the
        // last other reference to its own object.
        if (r->block)
            r->block(notification);
        else if (const id o = r->observer.lock())
            r->selector.performOn(o.get(), notification);
    }
    // Registrations whose observer has died are swept here; until a post does so they stay in the
    // list, where matches and observerCount pass over them.
    std::erase_if(registrations_, [](const auto& r) { return r->observer.expired(); });
}

int NSNotificationCenter::observerCount() const
{
    return int(std::count_if(registrations_.begin(), registrations_.end(),
                             [](const auto& r) { return !r->observer.expired(); }));
}

void NSNotificationCenter::removeAllObservers()
{
    // Moved out before anything is released, so a captured object whose destructor calls back into
    // the center finds an empty, consistent list.
    const auto gone = std::move(registrations_);
    registrations_.clear();
    for (const auto& r : gone)
        r->removed = true;
}

} // namespace quilvaron::foundation
