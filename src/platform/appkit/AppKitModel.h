#pragma once

// The control interface of the AppKit and Foundation stand-in, for tests and
// development runs. The world is one model per process, on the GUI thread
// (the workspace part on any thread):
//   ScreenModel      displays, camera housings, the screen-parameters notification
//   MenuBarModel     menu-bar thickness, room taken by others, status item availability
//   WindowModel      occlusion, frame animations, a window's widget
//   EventModel       pointer location and tracking areas, clicks, menu tracking
//   WorkspaceModel   running and installed applications, opened URLs and applications
//   ApplicationModel low-power mode, activation, terminate, the main bundle
// quartz::QuartzModel controls the Core Animation / Core Graphics side.

#include "appkit/ApplicationModel.h"
#include "appkit/EventModel.h"
#include "appkit/MenuBarModel.h"
#include "appkit/ScreenModel.h"
#include "appkit/WindowModel.h"
#include "appkit/WorkspaceModel.h"

namespace quilvaron::appkit {

class AppKitModel {
public:
    // The world as at start: desktop screens without housings, an empty menu bar
    // of 24 pt with room for items, no status items, no observers, timers or
    // display links, no running or installed applications, nothing opened,
    // low-power mode off, the application inactive, terminate quitting Qt, the
    // pointer following the desktop's, menus opening as QMenus. Tests call it first.
    static void reset();
};

} // namespace quilvaron::appkit
