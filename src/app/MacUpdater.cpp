/*
 * Connects the application's updater interface to the framework's updater controller. The
 * constructor makes a shared delegate that holds the controller and observes the updater; reports
 * of the can-check state reach the delegate, which emits them as a signal of its owner. Calls from
 * the application go the other way, through the delegate to the controller or its updater.
 */
#include "MacUpdater.h"

#include "MacUtilities.h"

#include "updates/KeyValueObserving.h"
#include "updates/StandardUpdaterController.h"

namespace quilvaron {

using updates::StandardUpdaterController;

// The AppKit-side companion: holds the framework's controller and observes
// its updater's can-check state. `owner` is a plain pointer back to the
// checker, cleared by the checker's destructor; the framework may hold the
// delegate longer than that.
class QVUpdaterDelegate : public updates::NSKeyValueObserver {
public:
    ~QVUpdaterDelegate() override
    {
        // The controller is still null in a delegate that is destroyed before it was given one,
        // and then there is no observation to end.
        if (controller)
            controller->updater()->removeObserver(this, updates::Updater::canCheckForUpdatesKeyPath());
    }

    void startObserving(const std::shared_ptr<QVUpdaterDelegate>& self)
    {
        // The initial option asks for a report of the present state at registration as well as for
        // later changes, so the owner and the controller must be set before this call.
        controller->updater()->addObserver(self, updates::Updater::canCheckForUpdatesKeyPath(),
                                           updates::NSKeyValueObservingOptionNew
                                               | updates::NSKeyValueObservingOptionInitial,
                                           nullptr);
    }

    void observeValueForKeyPath(const QString& keyPath, const foundation::id& object,
                                const updates::NSKeyValueChange& change, void* context) override
    {
        // Key paths this class did not ask for are passed on to the base class.
        if (keyPath != updates::Updater::canCheckForUpdatesKeyPath()) {
            NSKeyValueObserver::observeValueForKeyPath(keyPath, object, change, context);
            return;
        }
        // Once the checker is gone, a late report finds no owner and is dropped.
        if (owner)
            emit owner->canCheckForUpdatesChanged(controller->updater()->canCheckForUpdates());
    }

    std::shared_ptr<StandardUpdaterController> controller;
    MacUpdater* owner = nullptr;
};

AppUpdater* AppUpdater::create(QObject* parent)
{
    return new MacUpdater(parent);
}

MacUpdater::MacUpdater(QObject* parent)
    : AppUpdater(parent)
{
    auto made = std::make_shared<QVUpdaterDelegate>();
    made->owner = this;
    made->controller = StandardUpdaterController::create(true);
    made->startObserving(made);
    delegate = std::move(made);
}

MacUpdater::~MacUpdater()
{
    delegate->owner = nullptr;
    delegate.reset();
}

bool MacUpdater::canCheckForUpdates() const
{
    return delegate->controller->updater()->canCheckForUpdates();
}

void MacUpdater::checkForUpdates()
{
    activateApp();
    delegate->controller->checkForUpdates(nullptr);
}

void MacUpdater::setAutomaticChecksEnabled(bool enabled)
{
    delegate->controller->updater()->setAutomaticallyChecksForUpdates(enabled);
}

} // namespace quilvaron
