/*
 * Captures the default input device into a mono ring and picks up the new device or rate when
 * either changes. start() runs open() and then follow(), whose listeners lead back through
 * reopen() to closeIO() and open(). On the audio side each cycle goes from ioProc() through the
 * mono mix and State::convert() into the ring. The two sides share the ring and two atomics, the
 * rate ratio and the stop flag. The interpolation fields are reset from the GUI side only before a
 * procedure is started, so closeIO() has to come before another open().
 */
#include "InputCapture.h"

#include "AudioObjectProperties.h"
#include "MonoBlock.h"
#include "SampleFunctions.h"
#include "SampleRing.h"

#include "coreaudio/AudioHardware.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace quilvaron {

using namespace coreaudio;

// The IO procedure loads both atomics on the audio thread, where an atomic built on a lock could
// make it wait for the GUI thread.
static_assert(std::atomic<double>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

// Everything the IO procedure needs, reached through its client data pointer, together with the
// GUI side's bookkeeping. The address must stay fixed while a procedure is registered, which is
// why it lives on the heap.
struct alignas(64) InputCapture::State {
    SampleRing ring;
    AudioObjectID inputDevice = kUnknownObject;
    AudioDeviceIOProcID ioProcId = nullptr;
    double deviceRate = 0.0;
    bool running = false;
    std::atomic<bool> stopping{false};
    double targetRate = 0.0;
    std::atomic<double> rateRatio{1.0};
    // Owned by the IO procedure once it runs.
    double step = 1.0;
    // Position of the next output sample, counted in input samples from the start of the coming
    // block; it is -1 or more between blocks.
    double phase = 0.0;
    float previous = 0.0f;
    std::vector<float> scratch;
    bool following = false;
    // The device that carries the rate listener. It is kept apart from inputDevice because open()
    // may already have replaced that by the time the listener is removed.
    AudioObjectID watchedDevice = kUnknownObject;
    AudioObjectPropertyListenerBlock defaultInputBlock;
    AudioObjectPropertyListenerBlock rateBlock;

    void convert(const float* block, unsigned n);
};

// Mirrors the constructor's aligned allocation and placement new: the destructor is called by
// hand, then the memory goes back with the same alignment.
void InputCapture::StateDeleter::operator()(State* state) const
{
    state->~State();
    ::operator delete(state, std::align_val_t(alignof(State)));
}

InputCapture::InputCapture()
{
    // Zero-filled first: the ring is large and is read from the start.
    void* memory = ::operator new(sizeof(State), std::align_val_t(alignof(State)));
    std::memset(memory, 0, sizeof(State));
    d.reset(new (memory) State);
}

InputCapture::~InputCapture()
{
    // Comes first because the IO procedure holds a pointer to the state and the listener blocks
    // capture this object.
    stop();
    d->defaultInputBlock = {};
    d->rateBlock = {};
    std::vector<float>().swap(d->scratch);
}

bool InputCapture::start()
{
    if (d->running)
        return true;
    if (!open())
        return false;
    follow(true);
    return true;
}

void InputCapture::stop()
{
    if (d->following) {
        // Cleared before watchRate(), which then only removes its listener and adds none. A
        // notification that still arrives afterwards finds the flag false and does nothing.
        d->following = false;
        watchRate();
        const auto address = propertyAddress(kPropertyDefaultInputDevice);
        AudioObjectRemovePropertyListenerBlock(kSystemObject, &address, mainDispatchQueue(), d->defaultInputBlock);
        // The blocks are dropped only after both removals, since a listener is removed by passing
        // the block it was registered with.
        d->defaultInputBlock = {};
        d->rateBlock = {};
    }
    closeIO();
}

SampleRing* InputCapture::ring()
{
    return &d->ring;
}

quint64 InputCapture::backlogFrames() const
{
    return d->ring.available();
}

void InputCapture::setTargetRate(double rate)
{
    d->targetRate = rate;
    updateRatio();
}

AudioObjectID InputCapture::device() const
{
    return d->inputDevice;
}

double InputCapture::deviceRate() const
{
    return d->deviceRate;
}

bool InputCapture::isListening() const
{
    return d->running;
}

// Gives the number of input samples per output sample: a 96000 Hz device and a 48000 Hz target
// give 2.0. While either rate is unknown the ratio is 1.0, which convert() treats as pass-through.
// Relaxed order is enough because the audio side reads this one number and nothing that depends on
// it.
void InputCapture::updateRatio()
{
    const double ratio = d->deviceRate > 0.0 && d->targetRate > 0.0 ? d->deviceRate / d->targetRate : 1.0;
    d->rateRatio.store(ratio, std::memory_order_relaxed);
}

bool InputCapture::open()
{
    AudioObjectID device = kUnknownObject;
    if (!readProperty(kSystemObject, kPropertyDefaultInputDevice, device))
        device = kUnknownObject;
    // Recorded even when a later step fails, so defaultInputChanged() ignores further
    // notifications that name the same device.
    d->inputDevice = device;
    if (device == kUnknownObject) {
        qInfo("quilvaron: no input device to listen to");
        return false;
    }

    const auto streams = propertyAddress(kPropertyStreamConfiguration, kScopeInput);
    UInt32 size = 0;
    if (AudioObjectGetPropertyDataSize(device, &streams, &size) != kNoError || size == 0) {
        qInfo("quilvaron: the default input device reports no input streams");
        return false;
    }
    UInt32 channels = 0;
    if (!readStreamChannels(device, kScopeInput, channels) || channels == 0) {
        qInfo("quilvaron: the default input device has no input channels");
        return false;
    }

    Float64 nominal = 0.0;
    const bool rateRead = readProperty(device, kPropertyNominalSampleRate, nominal);
    if (rateRead)
        d->deviceRate = nominal;
    updateRatio();

    // Allocated here so that the IO procedure never has to; the buffer is kept across reopens. Its
    // 98304 samples are 12 times MaxBlockFrames, room for a full block at twelvefold upsampling.
    if (d->scratch.empty())
        d->scratch.resize(ScratchSamples);
    // All of this must be in place before AudioDeviceStart(), after which the procedure may run at
    // once. The new stream must not interpolate from the old device's last sample, nor leave its
    // unread samples in the ring.
    d->phase = 0.0;
    d->previous = 0.0f;
    d->ring.flush();
    d->stopping.store(false, std::memory_order_release);

    AudioDeviceIOProcID procId = nullptr;
    if (AudioDeviceCreateIOProcID(device, &InputCapture::ioProc, d.get(), &procId) != kNoError || !procId) {
        qWarning("quilvaron: could not create an input IO proc");
        d->ioProcId = nullptr;
        return false;
    }
    if (AudioDeviceStart(device, procId) != kNoError) {
        AudioDeviceDestroyIOProcID(device, procId);
        d->ioProcId = nullptr;
        qWarning("quilvaron: could not start input capture");
        return false;
    }
    // Stored only once the procedure has started, so closeIO() stops and destroys exactly what is
    // running.
    d->ioProcId = procId;
    d->running = true;
    qInfo("quilvaron: listening to the input device as well (%.0f Hz, %u ch)", rateRead ? nominal : 0.0,
          unsigned(channels));
    return true;
}

void InputCapture::closeIO()
{
    if (d->ioProcId) {
        // Set first, so that a callback in progress leaves the ring alone.
        d->stopping.store(true, std::memory_order_release);
        AudioDeviceStop(d->inputDevice, d->ioProcId);
        AudioDeviceDestroyIOProcID(d->inputDevice, d->ioProcId);
        d->ioProcId = nullptr;
        d->deviceRate = 0.0;
    }
    d->running = false;
}

// Registers for default-device changes once. If that registration fails, following stays false,
// watchRate() adds nothing, and capture goes on with the device that is open.
void InputCapture::follow(bool on)
{
    if (on && !d->following) {
        d->defaultInputBlock = AudioObjectPropertyListenerBlock([this](UInt32, const AudioObjectPropertyAddress*) {
            defaultInputChanged();
        });
        // Reopening makes open() read the new nominal rate and compute the ratio again.
        d->rateBlock = AudioObjectPropertyListenerBlock([this](UInt32, const AudioObjectPropertyAddress*) {
            if (d->following)
                reopen();
        });
        const auto address = propertyAddress(kPropertyDefaultInputDevice);
        if (AudioObjectAddPropertyListenerBlock(kSystemObject, &address, mainDispatchQueue(), d->defaultInputBlock)
            == kNoError)
            d->following = true;
    }
    watchRate();
}

// Moves the rate listener to the current device: the old registration is always removed first, so
// repeated calls never leave two behind.
void InputCapture::watchRate()
{
    const auto address = propertyAddress(kPropertyNominalSampleRate);
    if (d->watchedDevice != kUnknownObject) {
        AudioObjectRemovePropertyListenerBlock(d->watchedDevice, &address, mainDispatchQueue(), d->rateBlock);
        d->watchedDevice = kUnknownObject;
    }
    if (d->following && d->inputDevice != kUnknownObject && d->running
        && AudioObjectAddPropertyListenerBlock(d->inputDevice, &address, mainDispatchQueue(), d->rateBlock)
            == kNoError)
        d->watchedDevice = d->inputDevice;
}

void InputCapture::defaultInputChanged()
{
    if (!d->following)
        return;
    AudioObjectID device = kUnknownObject;
    if (!readProperty(kSystemObject, kPropertyDefaultInputDevice, device))
        device = kUnknownObject;
    if (device == d->inputDevice)
        return;
    qInfo("quilvaron: default input changed, following it");
    reopen();
}

// After a failed open the default-device listener is still registered, so the next change of
// default input tries again.
void InputCapture::reopen()
{
    closeIO();
    if (!open()) {
        qInfo("quilvaron: the new default input cannot be listened to; waiting for another");
        return;
    }
    watchRate();
}

OSStatus InputCapture::ioProc(AudioObjectID, const AudioBufferList* input, AudioBufferList* output,
                              void* clientData)
{
    // Precedes every early return, so the output buffers are silent even in cycles that are
    // otherwise ignored.
    silenceOutput(output);
    auto* state = static_cast<State*>(clientData);
    if (!state || !input || state->stopping.load(std::memory_order_acquire))
        return kNoError;

    float mono[MaxBlockFrames];
    const unsigned frames = mixInputToMono(input, mono, MaxBlockFrames, MaxPlanes);
    if (frames == 0)
        return kNoError;
    sanitize(mono, frames);
    state->convert(mono, frames);
    return kNoError;
}

// Linear interpolation at `step` input samples per output sample. A phase
// between -1 and 0 lies between the previous block's last sample and this
// block's first.
void InputCapture::State::convert(const float* block, unsigned n)
{
    const double ratio = rateRatio.load(std::memory_order_relaxed);
    // Equal rates need no interpolation, and an empty scratch buffer leaves nowhere to put its
    // result.
    if (std::abs(ratio - 1.0) < 1e-6 || scratch.empty()) {
        ring.push(block, n, 0);
        return;
    }
    if (step != ratio)
        step = ratio > 0.0 ? ratio : 1.0;

    float* out = scratch.data();
    const std::size_t capacity = scratch.size();
    std::size_t k = 0;
    const double last = double(n) - 1.0;
    // Staying below the last index keeps block[i + 1] inside the block. With step 1.5, phase 0 and
    // n = 4, the outputs lie at 0 and 1.5; phase 3 ends the loop because it has no right-hand
    // neighbour yet.
    while (last > phase && k < capacity) {
        // The phase is at least -1, so flooring is truncation above 0.
        const long i = phase < 0.0 ? -1 : static_cast<long>(phase);
        const float x0 = i < 0 ? previous : block[i];
        const float x1 = block[i + 1];
        out[k++] = x0 + (x1 - x0) * float(phase - double(i));
        phase += step;
    }
    // Rebases the phase onto the next block. In the example 3 - 4 gives -1, so the next output is
    // exactly `previous`. The lower bound matters when scratch fills up first: the unconverted
    // rest of the block is then skipped.
    phase = std::max(phase - double(n), -1.0);
    previous = block[n - 1];
    if (k > 0)
        ring.push(out, unsigned(k), 0);
}

} // namespace quilvaron
