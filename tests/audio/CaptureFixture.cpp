/*
 * Puts the process-wide hardware and workspace models back to empty around each test and fills in
 * device, process and tap descriptions for them. The returned object ids let a test change or
 * remove what it added.
 */
#include "CaptureFixture.h"

#include "appkit/AppKitModel.h"

#include <QUuid>

namespace quilvaron::test {

using namespace coreaudio;

void CaptureTest::SetUp()
{
    model().reset();
    appkit::AppKitModel::reset();
}

void CaptureTest::TearDown()
{
    // The models outlive the fixture, so whatever stayed here would reach the next test in the
    // same process.
    model().reset();
    appkit::AppKitModel::reset();
}

AudioObjectID CaptureTest::addOutput(const QString& uid, const QString& name, bool isDefault, UInt32 outputChannels)
{
    DeviceSpec spec;
    spec.uid = uid;
    spec.name = name;
    spec.outputChannels = outputChannels;
    spec.defaultOutput = isDefault;
    // No rate is given, so the output runs at the default of DeviceSpec.
    return model().addDevice(spec);
}

AudioObjectID CaptureTest::addMicrophone(const QString& uid, double rate, const Signal& input, bool isDefault,
                                         UInt32 channels)
{
    DeviceSpec spec;
    spec.uid = uid;
    spec.name = uid;
    spec.inputChannels = channels;
    spec.nominalRate = rate;
    spec.defaultInput = isDefault;
    spec.input = input;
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
    // Goes through the same call a program would use. On failure the expectation is recorded and
    // kUnknownObject is returned.
    EXPECT_EQ(AudioHardwareCreateProcessTap(description, &tap), kNoError);
    return tap;
}

} // namespace quilvaron::test
