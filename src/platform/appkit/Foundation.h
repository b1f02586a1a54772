#pragma once

// AppKit builds on Foundation: its classes, run loop, timers, notifications
// and dispatch queues are named here as they are there.

#include "foundation/Dispatch.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSObject.h"
#include "foundation/NSOperationQueue.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSString.h"
#include "foundation/NSTimer.h"

namespace quilvaron::appkit {
using namespace quilvaron::foundation;
} // namespace quilvaron::appkit
