#pragma once

#include "AppUpdater.h"

#include <memory>

namespace quilvaron {

class QVUpdaterDelegate;

// Updates through the update framework's standard controller; the delegate
// watches the framework's can-check state and turns each change into
// canCheckForUpdatesChanged.
class MacUpdater final : public AppUpdater {
    Q_OBJECT

public:
    explicit MacUpdater(QObject* parent);
    ~MacUpdater() override;

    bool canCheckForUpdates() const override;

public Q_SLOTS:
    // Brings the application to the front, then starts the framework's check.
    void checkForUpdates() override;
    // Nothing in the application calls it; reachable as a slot.
    void setAutomaticChecksEnabled(bool enabled) override;

private:
    std::shared_ptr<QVUpdaterDelegate> delegate;
};

} // namespace quilvaron
