#pragma once

namespace quilvaron {

// The system's audio-capture permission: opening its privacy pane, and
// hearing when the user comes back to the application. Static functions only.
class AudioCapturePermission {
public:
    AudioCapturePermission() = delete;

    // Opens Privacy & Security at the list of applications allowed to capture
    // audio; when the system cannot open that anchor, the pane itself.
    static void openSystemSettings();

    // Calls callback(context) once, the next time the application becomes
    // active, on the GUI thread. Every call registers its own callback; a null
    // callback registers nothing.
    static void notifyOnNextActivation(void (*callback)(void*), void* context);
};

} // namespace quilvaron
