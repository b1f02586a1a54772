#include "appkit/AppKitModel.h"

#include "appkit/Foundation.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "quartz/QuartzModel.h"

namespace quilvaron::appkit {

void AppKitModel::reset()
{
    NSRunLoop::mainRunLoop()->invalidateAllSources();
    NSNotificationCenter::defaultCenter()->removeAllObservers();
    MenuBarModel::reset();
    EventModel::reset();
    WindowModel::reset();
    WorkspaceModel::reset();
    ApplicationModel::reset();
    quartz::QuartzModel::reset();
    ScreenModel::reset();
    // Screen changes post a notification: observers registered after this see only their own.
    NSNotificationCenter::defaultCenter()->removeAllObservers();
}

} // namespace quilvaron::appkit
