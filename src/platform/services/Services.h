#pragma once

// The ServiceManagement stand-in (the main application's login item) and the
// system log. Ownership as in the AppKit stand-in: objects are made with
// std::make_shared and held by std::shared_ptr; errors come back through an
// std::shared_ptr<NSError> out-argument. Control: services/LoginItemModel.h and
// services/SystemLogModel.h.

#include "services/NSLog.h"
#include "services/SMAppService.h"
