/*
 * Redirects the home, XDG and runtime variables of this process into one temporary folder, and
 * chooses an offscreen platform where no display is set. The folder is made on first use and
 * shared by isolateUserFolders() and isolatedRoot().
 */
#include "TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#ifndef QUILVARON_PROGRAM_PATH
#define QUILVARON_PROGRAM_PATH ""
#endif

namespace quilvaron::test {
namespace {

QTemporaryDir& root()
{
    // A function-local static: made once, and removed with its contents when the process exits
    // normally.
    static QTemporaryDir dir(QDir::tempPath() + "/quilvaron-test-XXXXXX");
    return dir;
}

void pointAt(const char* variable, const QString& folder)
{
    QDir().mkpath(folder);
    qputenv(variable, QFile::encodeName(folder));
}

} // namespace

void isolateUserFolders()
{
    const QString base = root().path();
    pointAt("HOME", base + "/home");
    pointAt("XDG_CONFIG_HOME", base + "/config");
    pointAt("XDG_CACHE_HOME", base + "/cache");
    pointAt("XDG_DATA_HOME", base + "/data");
    pointAt("XDG_STATE_HOME", base + "/state");
    const QString runtime = base + "/runtime";
    pointAt("XDG_RUNTIME_DIR", runtime);
    // A runtime folder must be open to its owner only, which mkpath() alone does not ensure.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Without a display the tests still run, on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString isolatedRoot()
{
    return root().path();
}

QString programPath()
{
    return QStringLiteral(QUILVARON_PROGRAM_PATH);
}

} // namespace quilvaron::test
