#pragma once

#include "foundation/NSObject.h"

#include <functional>

namespace quilvaron::foundation {

class NSOperationQueue;

using NSNotificationName = QString;

class NSNotification : public NSObject {
public:
    NSNotification(NSNotificationName name, id object) : name_(std::move(name)), object_(std::move(object)) {}

    NSNotificationName name() const { return name_; }
    id object() const { return object_; }

private:
    NSNotificationName name_;
    id object_;
};

using NSNotificationBlock = std::function<void(const std::shared_ptr<NSNotification>& notification)>;

// Observers are held weakly and dropped once gone; a block observer's token is
// held until it is removed. An empty name or a null object matches every
// notification, as nil does. Everything posted here is posted on the GUI
// thread, so delivery is synchronous there, in the order of registration; a
// block given the main queue runs at once, as it would there. GUI thread.
class NSNotificationCenter : public NSObject {
public:
    static std::shared_ptr<NSNotificationCenter> defaultCenter();

    void addObserver(const id& observer, SEL selector, const NSNotificationName& name, const id& object);
    // Returns the token to pass to removeObserver.
    id addObserverForName(const NSNotificationName& name, const id& object, const std::shared_ptr<NSOperationQueue>& queue,
                          NSNotificationBlock block);
    void removeObserver(const id& observer);

    void postNotificationName(const NSNotificationName& name, const id& object);

    // How many registrations there are, and removing them all (model reset).
    int observerCount() const;
    void removeAllObservers();

private:
    struct Registration;
    std::shared_ptr<Registration> add(const NSNotificationName& name, const id& object);

    std::vector<std::shared_ptr<Registration>> registrations_;
};

} // namespace quilvaron::foundation
