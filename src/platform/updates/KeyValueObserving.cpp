/*
 * Holds an object's registered observers and calls them when a property changes or, if asked,
 * right at registration. Both paths go through notify, which locks the weak reference, reads the
 * current value only when the options ask for it, and then calls the observer.
 */
#include "updates/KeyValueObserving.h"

#include "UpdatesState.h"

#include <algorithm>

namespace quilvaron::updates {

void NSKeyValueObserver::observeValueForKeyPath(const QString&, const foundation::id&, const NSKeyValueChange&, void*)
{
}

void NSKeyValueObservable::addObserver(const std::shared_ptr<NSKeyValueObserver>& observer, const QString& keyPath,
                                       foundation::NSUInteger options, void* context)
{
    if (!observer)
        return;
    // The raw pointer lets removeObserver find the entry even after the weak reference has
    // expired. Nothing filters duplicates: an observer added twice for one key path is told twice.
    observers_.push_back({observer, observer.get(), keyPath, options, context});
    if (UpdatesState& state = updatesState(); state.retainsObservers)
        state.retainedObservers.push_back(observer);
    if (options & NSKeyValueObservingOptionInitial)
        notify(observers_.back(), true);
}

void NSKeyValueObservable::removeObserver(const NSKeyValueObserver* observer, const QString& keyPath)
{
    // Takes out only the earliest match, so a pair added twice needs two removals; without a match
    // nothing happens.
    const auto found = std::find_if(observers_.begin(), observers_.end(), [&](const Registration& r) {
        return r.raw == observer && r.keyPath == keyPath;
    });
    if (found != observers_.end())
        observers_.erase(found);
}

void NSKeyValueObservable::didChangeValueForKey(const QString& keyPath)
{
    // A copy: an observer may remove itself (or another) while it is told.
    const std::vector<Registration> registrations = observers_;
    for (const Registration& registration : registrations) {
        if (registration.keyPath == keyPath)
            notify(registration, false);
    }
}

void NSKeyValueObservable::notify(const Registration& registration, bool initial)
{
    // Null once the observer is destroyed; otherwise this reference keeps it alive until its
    // callback returns.
    const std::shared_ptr<NSKeyValueObserver> observer = registration.observer.lock();
    if (!observer)
        return;
    NSKeyValueChange change;
    change.initial = initial;
    if (registration.options & NSKeyValueObservingOptionNew)
        change.newValue = valueForKey(registration.keyPath);
    observer->observeValueForKeyPath(registration.keyPath, self<foundation::NSObject>(), change, registration.context);
}

} // namespace quilvaron::updates
