// The meter's and the microphone's real-time paths, and the meter refresh
// over a long process list that has not changed.
#include "AudioLevelMeter.h"
#include "AudioProcessProbe.h"
#include "InputCapture.h"
#include "MeterSelection.h"
#include "SampleRing.h"

#include "coreaudio/AudioBufferListStorage.h"
#include "coreaudio/HardwareModel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

using namespace quilvaron;
using namespace quilvaron::coreaudio;

// The procedure of a device whose own IO thread waits on the manual clock,
// so that the benchmark is its only caller.
IOProcedureInfo onlyProcedure(AudioObjectID device)
{
    const QList<IOProcedureInfo> procedures = HardwareModel::shared().ioProcedures(device);
    return procedures.size() == 1 ? procedures.front() : IOProcedureInfo{};
}

QList<uint> addProcesses(int count)
{
    QList<uint> ids;
    for (int i = 0; i < count; ++i) {
        ProcessSpec spec;
        spec.pid = 60000 + i;
        spec.bundleId = QStringLiteral("org.bench.app%1").arg(i / 3);
        ids.append(HardwareModel::shared().addProcess(spec));
    }
    return ids;
}

// One IO cycle of the meter's aggregate: 40 stereo taps of 4096 frames.
void meterCycle(benchmark::State& state)
{
    HardwareModel& model = HardwareModel::shared();
    model.reset();
    model.setIOClock(IOClock::Manual);
    AudioLevelMeter meter;
    meter.setProcesses(addProcesses(AudioLevelMeter::MaxProcesses));
    const QList<AggregateInfo> aggregates = model.aggregateDevices();
    if (aggregates.size() != 1) {
        state.SkipWithError("the meter made no aggregate");
        return;
    }
    const IOProcedureInfo procedure = onlyProcedure(aggregates.front().id);
    AudioBufferListStorage input(std::vector<UInt32>(AudioLevelMeter::MaxProcesses, 2), AudioLevelMeter::BufferFrames);
    input.setFrames(AudioLevelMeter::BufferFrames);
    for (UInt32 b = 0; b < input.bufferCount(); ++b) {
        for (UInt32 i = 0; i < 2 * AudioLevelMeter::BufferFrames; ++i)
            input.samples(b)[i] = float(0.3 * std::sin(0.01 * double(i * (b + 1))));
    }
    AudioBufferListStorage output({2}, AudioLevelMeter::BufferFrames);
    output.setFrames(AudioLevelMeter::BufferFrames);
    for (auto _ : state) {
        procedure.proc(aggregates.front().id, input.list(), output.list(), procedure.clientData);
        benchmark::ClobberMemory();
    }
    meter.stop();
    model.reset();
}
BENCHMARK(meterCycle)->Name("AudioLevelMeter IO cycle/40 taps of 4096 stereo frames");

// One microphone IO callback: 512 frames at 44.1 kHz converted to 48 kHz.
void microphoneCycle(benchmark::State& state)
{
    HardwareModel& model = HardwareModel::shared();
    model.reset();
    model.setIOClock(IOClock::Manual);
    DeviceSpec spec;
    spec.uid = QStringLiteral("BenchMic");
    spec.inputChannels = 1;
    spec.nominalRate = 44100;
    spec.defaultInput = true;
    const AudioObjectID mic = model.addDevice(spec);
    InputCapture capture;
    capture.setTargetRate(48000);
    if (!capture.start()) {
        state.SkipWithError("the microphone did not start");
        return;
    }
    const IOProcedureInfo procedure = onlyProcedure(mic);
    AudioBufferListStorage input({1}, 512);
    input.setFrames(512);
    for (UInt32 i = 0; i < 512; ++i)
        input.samples(0)[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / 44100.0));
    SampleRing& ring = *capture.ring();
    for (auto _ : state) {
        procedure.proc(mic, input.list(), nullptr, procedure.clientData);
        // The DSP thread drains the ring; here it is emptied once it is full.
        if (ring.available() > SampleRing::Capacity - 1024)
            ring.flush();
        benchmark::ClobberMemory();
    }
    capture.stop();
    model.reset();
}
BENCHMARK(microphoneCycle)->Name("InputCapture IO cycle/512 frames, 44100 to 48000 Hz");

// The meter refresh's steps over 200 processes (about 67 applications) whose
// list does not change: after the first, no Core Audio object is made,
// destroyed, started or stopped.
void unchangedRefresh(benchmark::State& state)
{
    HardwareModel& model = HardwareModel::shared();
    model.reset();
    model.setIOClock(IOClock::Manual);
    addProcesses(200);
    AudioLevelMeter meter;
    const auto refresh = [&] {
        QList<AudioProcess> processes = AudioProcessProbe::listProcesses();
        processes.removeIf([](const AudioProcess& process) { return process.bundleId.isEmpty(); });
        meter.setProcesses(chooseMeteredProcesses(processes, AudioLevelMeter::MaxProcesses).processes);
    };
    refresh();
    const int first = model.objectCallCount();
    for (auto _ : state)
        refresh();
    state.counters["object calls after the first"] = double(model.objectCallCount() - first);
    meter.stop();
    model.reset();
}
BENCHMARK(unchangedRefresh)->Name("meter refresh/200 processes, unchanged");

} // namespace
