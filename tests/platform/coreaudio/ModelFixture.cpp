/*
 * Gives the CoreAudio model tests their shared tools: property readers, an IO procedure that
 * records its calls, and builders for devices, players, taps and aggregates. The fixture resets
 * the model around each test and selects the manual clock. RunningProc::start registers
 * IORecorder::proc with the recorder as its client pointer, and the IO thread then fills the
 * recorder under its mutex. An aggregate refers to its taps by UID, which is read back from the
 * model, so taps have to be made first.
 */
#include "ModelFixture.h"

#include <QVariantList>

#include <cmath>
#include <complex>
#include <numbers>

namespace quilvaron::coreaudio::test {

// Asks for the size first, then for the data. A failure gives an empty list, the same as a
// property with no objects.
std::vector<AudioObjectID> objectList(AudioObjectID object, AudioObjectPropertySelector selector)
{
    const AudioObjectPropertyAddress address = globalAddress(selector);
    UInt32 size = 0;
    if (AudioObjectGetPropertyDataSize(object, &address, &size) != kNoError)
        return {};
    std::vector<AudioObjectID> ids(size / sizeof(AudioObjectID));
    if (ids.empty())
        return ids;
    if (AudioObjectGetPropertyData(object, &address, &size, ids.data()) != kNoError)
        return {};
    // The second call reports how much it wrote; if the list shrank in between, the unused tail is
    // cut off.
    ids.resize(size / sizeof(AudioObjectID));
    return ids;
}

std::vector<UInt32> streamChannels(AudioObjectID device, AudioObjectPropertyScope scope)
{
    const AudioObjectPropertyAddress address{kPropertyStreamConfiguration, scope, kElementMain};
    UInt32 size = 0;
    // Anything smaller than one AudioBufferList could not be read through the struct below.
    if (AudioObjectGetPropertyDataSize(device, &address, &size) != kNoError || size < sizeof(AudioBufferList))
        return {};
    // The list has a variable length and needs proper alignment, which a byte vector would not
    // promise. The extra element rounds up: with 16-byte elements, 24 bytes take two.
    std::vector<std::max_align_t> storage(size / sizeof(std::max_align_t) + 1);
    auto* list = reinterpret_cast<AudioBufferList*>(storage.data());
    if (AudioObjectGetPropertyData(device, &address, &size, list) != kNoError)
        return {};
    std::vector<UInt32> channels;
    for (UInt32 i = 0; i < list->numberBuffers; ++i)
        channels.push_back(list->buffers[i].numberChannels);
    return channels;
}

// Correlates the samples with a complex wave of the given frequency, as for a single Fourier bin.
// Stride and offset pick one channel from interleaved data: 2 and 1 take the second of two. The
// stride must be at least 1.
double amplitudeAt(const std::vector<float>& samples, double frequency, double rate, std::size_t stride,
                   std::size_t offset)
{
    std::complex<double> sum;
    std::size_t count = 0;
    for (std::size_t i = offset; i < samples.size(); i += stride, ++count)
        sum += double(samples[i]) * std::polar(1.0, -2.0 * std::numbers::pi * frequency * double(count) / rate);
    // A sine of peak A sums to about A * count / 2, hence the factor 2; this is exact only over
    // whole periods. No samples give 0.
    return count ? 2.0 * std::abs(sum) / double(count) : 0.0;
}

OSStatus IORecorder::proc(AudioObjectID device, const AudioBufferList* input, AudioBufferList*, void* clientData)
{
    auto* recorder = static_cast<IORecorder*>(clientData);
    std::lock_guard lock(recorder->mutex);
    recorder->lastDevice = device;
    recorder->threads.push_back(std::this_thread::get_id());
    recorder->times.push_back(std::chrono::steady_clock::now());
    // A null input is recorded as zero buffers, so the call still adds an entry to each per-call
    // vector and the indexes stay aligned.
    const UInt32 count = input ? input->numberBuffers : 0;
    recorder->bufferCounts.push_back(count);
    std::vector<UInt32> channels, sizes;
    // Samples are kept per buffer across calls, unlike the other vectors, so this only grows when
    // a call brings more buffers.
    if (recorder->samples.size() < count)
        recorder->samples.resize(count);
    for (UInt32 i = 0; i < count; ++i) {
        const AudioBuffer& buffer = input->buffers[i];
        channels.push_back(buffer.numberChannels);
        sizes.push_back(buffer.dataByteSize);
        // The size is in bytes: 4096 of them are 1024 floats.
        recorder->samples[i].insert(recorder->samples[i].end(), buffer.data,
                                    buffer.data + buffer.dataByteSize / sizeof(float));
    }
    recorder->channels.push_back(channels);
    recorder->byteSizes.push_back(sizes);
    // Raised last, under the lock, so that a test that sees the count at N finds N entries in each
    // per-call vector.
    recorder->calls.fetch_add(1);
    return kNoError;
}

// If the create succeeds but the start fails, the id stays set, so a later stop still destroys the
// procedure.
bool RunningProc::start(AudioObjectID onDevice, IORecorder& recorder)
{
    device = onDevice;
    return AudioDeviceCreateIOProcID(device, &IORecorder::proc, &recorder, &id) == kNoError && id
        && AudioDeviceStart(device, id) == kNoError;
}

// Can be called repeatedly: the cleared id makes later calls do nothing. Both statuses are
// ignored.
void RunningProc::stop()
{
    if (!id)
        return;
    AudioDeviceStop(device, id);
    AudioDeviceDestroyIOProcID(device, id);
    id = nullptr;
}

void CoreAudioModelTest::SetUp()
{
    model().reset();
    model().setIOClock(IOClock::Manual);
}

void CoreAudioModelTest::TearDown()
{
    model().reset();
}

AudioObjectID CoreAudioModelTest::addOutput(const QString& uid, bool isDefault, Float64 rate, UInt32 channels)
{
    DeviceSpec spec;
    spec.uid = uid;
    spec.name = uid + QStringLiteral(" Device");
    spec.outputChannels = channels;
    spec.nominalRate = rate;
    spec.defaultOutput = isDefault;
    return model().addDevice(spec);
}

AudioObjectID CoreAudioModelTest::addMicrophone(const QString& uid, const Signal& input, UInt32 channels,
                                                bool planar)
{
    DeviceSpec spec;
    spec.uid = uid;
    spec.name = uid + QStringLiteral(" Microphone");
    spec.inputChannels = channels;
    spec.planar = planar;
    // There is no parameter for this, unlike in addOutput: each microphone asks to be the default
    // input.
    spec.defaultInput = true;
    spec.input = input;
    return model().addDevice(spec);
}

AudioObjectID CoreAudioModelTest::addPlayer(Int32 pid, const Signal& signal, const QString& outputDeviceUID)
{
    ProcessSpec spec;
    spec.pid = pid;
    spec.bundleId = QStringLiteral("org.example.player%1").arg(pid);
    spec.signal = signal;
    spec.outputDeviceUID = outputDeviceUID;
    return model().addProcess(spec);
}

AudioObjectID CoreAudioModelTest::makeTap(const CATapDescription& description)
{
    AudioObjectID tap = kUnknownObject;
    // An expectation, not an assertion, since gtest's fatal assertions need a function returning
    // void. A failure is reported and the test goes on.
    EXPECT_EQ(AudioHardwareCreateProcessTap(description, &tap), kNoError);
    return tap;
}

QString CoreAudioModelTest::tapUID(AudioObjectID tap)
{
    QString uid;
    readProperty(tap, kPropertyTapUID, uid);
    return uid;
}

AudioObjectID CoreAudioModelTest::makeAggregate(const QString& uid, const QList<AudioObjectID>& taps,
                                                const QStringList& subDevices, bool isPrivate)
{
    QVariantList tapList;
    for (AudioObjectID tap : taps)
        tapList.append(QVariantMap{{kSubTapUIDKey, tapUID(tap)}, {kSubTapDriftCompensationKey, 0}});
    QVariantMap description{{kAggregateDeviceUIDKey, uid},
                            {kAggregateDeviceNameKey, uid + QStringLiteral(" Aggregate")},
                            {kAggregateDeviceIsPrivateKey, isPrivate ? 1 : 0},
                            {kAggregateDeviceIsStackedKey, 0},
                            {kAggregateDeviceTapListKey, tapList}};
    // Without sub-devices both keys are left out entirely, giving an aggregate of taps alone;
    // otherwise the first one listed becomes the main one.
    if (!subDevices.isEmpty()) {
        QVariantList subList;
        for (const QString& sub : subDevices)
            subList.append(QVariantMap{{kSubDeviceUIDKey, sub}});
        description.insert(kAggregateDeviceSubDeviceListKey, subList);
        description.insert(kAggregateDeviceMainSubDeviceKey, subDevices.first());
    }
    AudioObjectID device = kUnknownObject;
    EXPECT_EQ(AudioHardwareCreateAggregateDevice(description, &device), kNoError);
    return device;
}

// Only describes a tap; makeTap creates it. Each description gets a fresh UUID, so taps made from
// separate calls do not share an identity.
CATapDescription globalTap(const QList<AudioObjectID>& excluded)
{
    CATapDescription description;
    description.initStereoGlobalTapButExcludeProcesses(excluded);
    description.setName(QStringLiteral("test tap"));
    description.setUUID(QUuid::createUuid());
    description.setPrivate(true);
    description.setMuteBehavior(TapMuteBehavior::Unmuted);
    return description;
}

} // namespace quilvaron::coreaudio::test
