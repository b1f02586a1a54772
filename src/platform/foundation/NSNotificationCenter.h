#pragma once

#include "foundation/NSObject.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>

namespace quilvaron::foundation {

class NSOperationQueue;

using NSNotificationName = QString;

class NSNotification : public NSObject {
public:
    NSNotification(NSNotificationName name, id object, QVariantMap userInfo = {});

    static std::shared_ptr<NSNotification> notificationWithName(const NSNotificationName& name, const id& object,
                                                                const QVariantMap& userInfo = {});

    NSNotificationName name() const { return name_; }
    id object() const { return object_; }
    QVariantMap userInfo() const { return userInfo_; }

private:
    NSNotificationName name_;
    id object_;
    QVariantMap userInfo_;
};

using NSNotificationBlock = std::function<void(const std::shared_ptr<NSNotification>& notification)>;

// Observers are held weakly and removed once gone; a block observer's token is
// held until it is removed. An empty name or a null object matches every
// notification, as nil does. Delivery is synchronous on the posting thread; a
// block given the main queue runs on the GUI thread (the poster waits for it).
class NSNotificationCenter : public NSObject {
public:
    static std::shared_ptr<NSNotificationCenter> defaultCenter();

    void addObserver(const id& observer, SEL selector, const NSNotificationName& name, const id& object);
    // Returns the token to pass to removeObserver.
    id addObserverForName(const NSNotificationName& name, const id& object, const std::shared_ptr<NSOperationQueue>& queue,
                          NSNotificationBlock block);
    void removeObserver(const id& observer);
    void removeObserver(const id& observer, const NSNotificationName& name, const id& object);

    void postNotification(const std::shared_ptr<NSNotification>& notification);
    void postNotificationName(const NSNotificationName& name, const id& object, const QVariantMap& userInfo = {});

    // How many registrations there are (stand-in; for tests).
    int observerCount() const;
    // Removes every registration (model reset).
    void removeAllObservers();

private:
    struct Registration;
    std::vector<std::shared_ptr<Registration>> snapshot() const;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
};

} // namespace quilvaron::foundation
