#include "CaptureFixture.h"

#include <QMutex>
#include <QUuid>

namespace quilvaron::test {

using namespace coreaudio;

namespace {

QMutex logMutex;
QList<LogCapture::Entry> logged;

void collect(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&logMutex);
    logged.append({type, text});
}

} // namespace

LogCapture::LogCapture()
{
    {
        QMutexLocker lock(&logMutex);
        logged.clear();
    }
    previous = qInstallMessageHandler(collect);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous);
}

QList<LogCapture::Entry> LogCapture::entries() const
{
    QMutexLocker lock(&logMutex);
    return logged;
}

QStringList LogCapture::texts(QtMsgType type) const
{
    QStringList result;
    for (const Entry& entry : entries()) {
        if (entry.type == type)
            result << entry.text;
    }
    return result;
}

int LogCapture::count(QtMsgType type, const QString& text) const
{
    return int(texts(type).count(text));
}

void CaptureTest::SetUp()
{
    model().reset();
}

void CaptureTest::TearDown()
{
    model().reset();
}

AudioObjectID CaptureTest::addOutput(const QString& uid, const QString& name, bool isDefault, UInt32 outputChannels)
{
    DeviceSpec spec;
    spec.uid = uid;
    spec.name = name;
    spec.outputChannels = outputChannels;
    spec.defaultOutput = isDefault;
    return model().addDevice(spec);
}

AudioObjectID CaptureTest::addPlayer(Int32 pid, const Signal& signal, const QString& bundleId)
{
    ProcessSpec spec;
    spec.pid = pid;
    spec.bundleId = bundleId;
    spec.signal = signal;
    return model().addProcess(spec);
}

AudioObjectID CaptureTest::addForeignTap(const QString& name)
{
    CATapDescription description;
    description.initStereoGlobalTapButExcludeProcesses({});
    description.setName(name);
    description.setUUID(QUuid::createUuid());
    AudioObjectID tap = kUnknownObject;
    EXPECT_EQ(AudioHardwareCreateProcessTap(description, &tap), kNoError);
    return tap;
}

} // namespace quilvaron::test
