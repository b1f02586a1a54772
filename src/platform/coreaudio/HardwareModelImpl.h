#pragma once

// The private record behind HardwareModel, shared by its two source files:
// the world controls (HardwareModel.cpp) and the hardware calls
// (HardwareModelCalls.cpp). It knows nothing of the class it serves.

#include "coreaudio/IOEngine.h"
#include "coreaudio/IOThread.h"
#include "coreaudio/ListenerRegistry.h"
#include "coreaudio/ModelWorld.h"

#include <memory>
#include <mutex>
#include <vector>

namespace quilvaron::coreaudio::detail {

inline std::shared_ptr<IOEngine> engineOf(const World& world, AudioObjectID device)
{
    const DeviceRecord* record = world.device(device);
    return record ? record->engine : nullptr;
}

struct HardwareModelImpl final : IOCycleSource {
    // Declared first, so that it outlives the engines of the world.
    IOThread ioThread;
    mutable std::mutex mutex;
    World world;
    std::shared_ptr<ListenerRegistry> listeners = std::make_shared<ListenerRegistry>();
    std::atomic<int> objectCalls{0};

    std::shared_ptr<IOEngine> makeEngine(AudioObjectID device)
    {
        return std::make_shared<IOEngine>(device, *this, ioThread);
    }

    Shape streamShape(AudioObjectID device) override
    {
        std::lock_guard lock(mutex);
        Shape shape;
        if (const DeviceRecord* record = world.device(device)) {
            for (const auto& stream : record->inputStreams)
                shape.inputChannels.push_back(stream.channels);
            for (const auto& stream : record->outputStreams)
                shape.outputChannels.push_back(stream.channels);
        }
        return shape;
    }

    Cycle prepareCycle(AudioObjectID device, UInt64 startFrame, AudioBufferListStorage& input) override
    {
        std::lock_guard lock(mutex);
        return world.renderCycle(device, startFrame, input);
    }

    // Runs a change of the world under the lock, then fires the listeners of
    // every property it changed, directly or through what follows from it.
    template <typename Change>
    auto change(Change&& apply)
    {
        std::vector<PropertyChange> changes;
        std::unique_lock lock(mutex);
        const World::Derived before = world.derived();
        auto result = apply(changes);
        World::reportDifferences(before, world.derived(), changes);
        lock.unlock();
        wake();
        listeners->notify(changes);
        return result;
    }

    // A change of what devices hear that fires no listener.
    template <typename Change>
    auto quietChange(Change&& apply)
    {
        std::unique_lock lock(mutex);
        auto result = apply();
        lock.unlock();
        wake();
        return result;
    }

    // Ends the quiet naps, since what a device hears may have changed.
    void wake() { ioThread.worldChanged(); }

    std::shared_ptr<IOEngine> engine(AudioObjectID device) const
    {
        std::lock_guard lock(mutex);
        return engineOf(world, device);
    }

    // Empties the world; the engines are stopped after the lock is released,
    // since their threads take it for every cycle.
    void clear()
    {
        std::vector<std::shared_ptr<IOEngine>> engines;
        {
            std::lock_guard lock(mutex);
            for (const auto& [id, record] : world.devices)
                engines.push_back(record.engine);
            const AudioObjectID nextId = world.nextId;
            world = World();
            world.nextId = nextId;
            listeners->clear();
            objectCalls = 0;
        }
        for (const auto& engine : engines)
            engine->shutdown();
        ioThread.setManual(false);
    }
};

} // namespace quilvaron::coreaudio::detail
