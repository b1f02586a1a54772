#include "appkit/AppKitModel.h"

#include "appkit/Foundation.h"
#include "foundation/FoundationModel.h"
#include "foundation/NSNotificationCenter.h"
#include "quartz/QuartzModel.h"

namespace quilvaron::appkit {

void AppKitModel::reset()
{
    FoundationModel::reset();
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
