#pragma once

#include "AudioDevice.h"
#include "AudioProcess.h"
#include "MenuItem.h"

#include <QList>
#include <QString>

#include <optional>

namespace quilvaron {

// Everything the menu shows, read by the controller from the capture source,
// the settings, the surfaces and the system services just before it opens.
struct MenuState {
    // Capture.
    QList<AudioDevice> devices;
    QString sourceUid;
    QList<AudioProcess> processes;
    bool inputEnabled = false;
    bool restartOffered = false; // the capture permission has been re-probed twice

    // Services: an absent one leaves its row out.
    std::optional<bool> canCheckForUpdates; // set when an update checker exists
    std::optional<bool> analyticsEnabled;   // set when an analytics client exists
    bool loginItemSupported = false;
    bool loginItemEnabled = false;
    bool welcomeAtStartup = false;

    // Appearance.
    QString gradientId; // the saved preset
    QString vizId;      // the look of this run
    bool strandsAvailable = false;
    bool compact = false;
    bool notchAvailable = false;
    bool notchShown = false;
    bool barUnreachable = false;
    bool notchAutoHide = false;
};

// The whole menu for a state, top level first.
QList<MenuItem> buildMenuModel(const MenuState& state);

} // namespace quilvaron
