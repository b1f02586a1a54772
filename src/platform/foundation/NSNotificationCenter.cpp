#include "foundation/NSNotificationCenter.h"

#include "foundation/NSOperationQueue.h"

#include <algorithm>
#include <atomic>

namespace quilvaron::foundation {

namespace {

// The token a block observer is known by.
class BlockObserverToken : public NSObject {
};

} // namespace

struct NSNotificationCenter::Registration {
    std::weak_ptr<NSObject> observer;
    id token; // block registrations keep their token alive
    SEL selector;
    NSNotificationBlock block;
    std::shared_ptr<NSOperationQueue> queue;
    NSNotificationName name;
    std::weak_ptr<NSObject> object;
    bool anyObject = true;
    std::atomic<bool> removed{false};

    Registration(const NSNotificationName& name, const id& object)
        : name(name)
        , object(object)
        , anyObject(object == nullptr)
    {
    }

    bool matches(const NSNotification& n) const
    {
        if (removed || observer.expired())
            return false;
        if (!name.isEmpty() && name != n.name())
            return false;
        return anyObject || sameObject(object, std::weak_ptr<NSObject>(n.object()));
    }
};

NSNotification::NSNotification(NSNotificationName name, id object, QVariantMap userInfo)
    : name_(std::move(name))
    , object_(std::move(object))
    , userInfo_(std::move(userInfo))
{
}

std::shared_ptr<NSNotification> NSNotification::notificationWithName(const NSNotificationName& name, const id& object,
                                                                     const QVariantMap& userInfo)
{
    return std::make_shared<NSNotification>(name, object, userInfo);
}

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::defaultCenter()
{
    static const auto center = std::make_shared<NSNotificationCenter>();
    return center;
}

void NSNotificationCenter::addObserver(const id& observer, SEL selector, const NSNotificationName& name, const id& object)
{
    if (!observer || !selector)
        return;
    auto r = std::make_shared<Registration>(name, object);
    r->observer = observer;
    r->selector = selector;
    std::lock_guard lock(mutex_);
    registrations_.push_back(std::move(r));
}

id NSNotificationCenter::addObserverForName(const NSNotificationName& name, const id& object,
                                            const std::shared_ptr<NSOperationQueue>& queue, NSNotificationBlock block)
{
    if (!block)
        return nullptr;
    auto token = std::make_shared<BlockObserverToken>();
    auto r = std::make_shared<Registration>(name, object);
    r->observer = token;
    r->token = token;
    r->block = std::move(block);
    r->queue = queue;
    std::lock_guard lock(mutex_);
    registrations_.push_back(std::move(r));
    return token;
}

void NSNotificationCenter::removeObserver(const id& observer)
{
    removeObserver(observer, QString(), nullptr);
}

void NSNotificationCenter::removeObserver(const id& observer, const NSNotificationName& name, const id& object)
{
    if (!observer)
        return;
    std::vector<std::shared_ptr<Registration>> gone; // tokens are released outside the lock
    {
        std::lock_guard lock(mutex_);
        const std::weak_ptr<NSObject> who = observer;
        const std::weak_ptr<NSObject> what = object;
        auto keep = std::stable_partition(registrations_.begin(), registrations_.end(), [&](const auto& r) {
            const bool hit = sameObject(r->observer, who) && (name.isEmpty() || r->name == name)
                && (!object || sameObject(r->object, what));
            return !hit;
        });
        for (auto it = keep; it != registrations_.end(); ++it) {
            (*it)->removed = true;
            gone.push_back(*it);
        }
        registrations_.erase(keep, registrations_.end());
    }
}

std::vector<std::shared_ptr<NSNotificationCenter::Registration>> NSNotificationCenter::snapshot() const
{
    std::lock_guard lock(mutex_);
    return registrations_;
}

void NSNotificationCenter::postNotification(const std::shared_ptr<NSNotification>& notification)
{
    if (!notification)
        return;
    for (const auto& r : snapshot()) {
        if (!r->matches(*notification))
            continue;
        if (r->block) {
            // Copies, so that a block that removes its own observer stays alive while it runs.
            const NSNotificationBlock block = r->block;
            if (r->queue)
                r->queue->addOperationAndWait([&] {
                    if (!r->removed)
                        block(notification);
                });
            else
                block(notification);
        } else if (id observer = r->observer.lock()) {
            r->selector.performOn(observer.get(), notification);
        }
    }
    std::lock_guard lock(mutex_);
    registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                        [](const auto& r) { return r->observer.expired(); }),
                         registrations_.end());
}

void NSNotificationCenter::postNotificationName(const NSNotificationName& name, const id& object,
                                               const QVariantMap& userInfo)
{
    postNotification(NSNotification::notificationWithName(name, object, userInfo));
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
