/*
 * Hands out one shared file manager, created on first use, which passes display name requests
 * straight to WorkspaceModel.
 */
#include "appkit/NSFileManager.h"

#include "appkit/WorkspaceModel.h"

#include <QFileInfo>

namespace quilvaron::appkit {

std::shared_ptr<NSFileManager> NSFileManager::defaultManager()
{
    static const auto manager = std::make_shared<NSFileManager>();
    return manager;
}

QString NSFileManager::displayNameAtPath(const QString& path) const
{
    return WorkspaceModel::displayNameAtPath(path);
}

} // namespace quilvaron::appkit
