#pragma once

// The few system services the portable code needs: the low-power state,
// bringing the application to the front, restarting it, hiding a window's
// title, and the application's own login item. GUI thread.

class QWindow;

namespace quilvaron {

// The system's low-power switch, read afresh on every call.
bool isLowPowerMode();
// Brings the application to the front over the active one.
void activateApp();
// Opens a new instance of the application, then terminates this one (also
// when the new instance could not be opened; that failure goes to the system log).
void relaunchApp();
// Makes sure the native window exists and hides its title.
void hideWindowTitle(QWindow* window);

namespace launchAtLogin {

bool supported();
// Whether the main application's login item is enabled.
bool isEnabled();
// Registers (on) or unregisters (off) the login item; returns the state afterwards.
bool setEnabled(bool on);

} // namespace launchAtLogin
} // namespace quilvaron
