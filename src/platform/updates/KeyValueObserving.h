#pragma once

// Key-value observation, as much of it as the update framework offers: an
// object announces changes of a named property to the observers registered
// for it. Observers are not retained. GUI thread.

#include "foundation/NSObject.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace quilvaron::updates {

enum NSKeyValueObservingOptions : foundation::NSUInteger {
    NSKeyValueObservingOptionNew = 0x01,
    NSKeyValueObservingOptionInitial = 0x04,
};

// What a change notification carries.
struct NSKeyValueChange {
    QVariant newValue; // with NSKeyValueObservingOptionNew
    bool initial = false;
};

class NSKeyValueObserver : public foundation::NSObject {
public:
    // The default does nothing.
    virtual void observeValueForKeyPath(const QString& keyPath, const foundation::id& object, const NSKeyValueChange& change,
                                        void* context);
};

class NSKeyValueObservable : public foundation::NSObject {
public:
    // With NSKeyValueObservingOptionInitial the observer hears the current
    // value at once, before this returns.
    void addObserver(const std::shared_ptr<NSKeyValueObserver>& observer, const QString& keyPath,
                     foundation::NSUInteger options, void* context);
    void removeObserver(const NSKeyValueObserver* observer, const QString& keyPath);

protected:
    // The property's current value, for notifications.
    virtual QVariant valueForKey(const QString& key) const = 0;
    // Tells every observer of keyPath that it changed.
    void didChangeValueForKey(const QString& keyPath);

private:
    struct Registration {
        std::weak_ptr<NSKeyValueObserver> observer;
        const NSKeyValueObserver* raw = nullptr;
        QString keyPath;
        foundation::NSUInteger options = 0;
        void* context = nullptr;
    };
    void notify(const Registration& registration, bool initial);

    std::vector<Registration> observers_;
};

} // namespace quilvaron::updates
