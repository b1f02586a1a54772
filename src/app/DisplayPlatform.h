#pragma once

namespace quilvaron {

// Chooses the window-system platform before the application object exists.
// Without a display to talk to (a terminal on a headless machine) it is the
// offscreen platform, so that --help, --version and the one-shot modes still
// answer. A display that is named but cannot be reached falls back to the
// offscreen platform as well instead of aborting, so that --help and
// --version still work and every other mode can end with a message.
void choosePlatform();

// After the application object exists: false when a display was named but the
// platform had to fall back because it could not be reached. Logs why.
bool displayReached();

} // namespace quilvaron
