#pragma once

// The AppKit and Foundation stand-in: what the program calls of them, drawn
// with Qt on this desktop.
//
// Ownership: every object is made with std::make_shared and held through
// std::shared_ptr; a strong reference is a shared_ptr, a weak one a weak_ptr,
// and releasing means resetting it. Targets of controls and menu items,
// delegates, notification observers and tracking-area owners are held weakly;
// the status bar holds its items until removeStatusItem; the main run loop
// holds timers and display links until they are invalidated, and they hold
// their targets until then. Selectors are SEL(&Class::method) for methods that
// take the sender. Everything runs on the GUI thread except where a header says
// otherwise. Control for tests and development runs: appkit/AppKitModel.h.

#include "appkit/Foundation.h"
#include "foundation/Dispatch.h"
#include "appkit/NSAnimationContext.h"
#include "appkit/NSApplication.h"
#include "appkit/NSAttributedString.h"
#include "appkit/NSBundle.h"
#include "appkit/NSButton.h"
#include "appkit/NSColor.h"
#include "appkit/NSControl.h"
#include "appkit/NSError.h"
#include "appkit/NSEvent.h"
#include "appkit/NSFileManager.h"
#include "appkit/NSFont.h"
#include "appkit/NSGeometry.h"
#include "appkit/NSGraphicsContext.h"
#include "appkit/NSImage.h"
#include "appkit/NSMenu.h"
#include "appkit/NSMenuItem.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSObject.h"
#include "foundation/NSOperationQueue.h"
#include "appkit/NSProcessInfo.h"
#include "foundation/NSRunLoop.h"
#include "appkit/NSRunningApplication.h"
#include "appkit/NSScreen.h"
#include "appkit/NSStatusBar.h"
#include "foundation/NSString.h"
#include "foundation/NSTimer.h"
#include "appkit/NSTrackingArea.h"
#include "appkit/NSURL.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"
#include "appkit/NSWorkspace.h"
