#pragma once

// The private record behind HardwareModel, shared by its two source files:
// the world controls (HardwareModel.cpp) and the hardware calls
// (HardwareModelCalls.cpp).

#include "coreaudio/HardwareModel.h"
#include "coreaudio/ModelWorld.h"

#include <mutex>

namespace quilvaron::coreaudio {

using detail::DeviceRecord;
using detail::IOEngine;
using detail::PropertyChange;
using detail::World;

inline std::shared_ptr<IOEngine> engineOf(const World& world, AudioObjectID device)
{
    const DeviceRecord* record = world.device(device);
    return record ? record->engine : nullptr;
}

struct HardwareModel::Impl final : detail::IOCycleSource {
    mutable std::mutex mutex;
    World world;
    std::shared_ptr<detail::ListenerRegistry> listeners = std::make_shared<detail::ListenerRegistry>();
    std::atomic<bool> manualClock{false};
    std::atomic<int> objectCalls{0};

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
        const std::vector<std::shared_ptr<IOEngine>> running = engines();
        lock.unlock();
        wake(running);
        listeners->notify(changes);
        return result;
    }

    // A change of what devices hear that fires no listener.
    template <typename Change>
    auto quietChange(Change&& apply)
    {
        std::unique_lock lock(mutex);
        auto result = apply();
        const std::vector<std::shared_ptr<IOEngine>> running = engines();
        lock.unlock();
        wake(running);
        return result;
    }

    // With the lock held.
    std::vector<std::shared_ptr<IOEngine>> engines() const
    {
        std::vector<std::shared_ptr<IOEngine>> result;
        for (const auto& [id, record] : world.devices) {
            if (record.engine)
                result.push_back(record.engine);
        }
        return result;
    }

    // Ends the quiet naps, since what a device hears may have changed.
    static void wake(const std::vector<std::shared_ptr<IOEngine>>& engines)
    {
        for (const auto& engine : engines)
            engine->worldChanged();
    }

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
            manualClock = false;
            objectCalls = 0;
        }
        for (const auto& engine : engines)
            engine->shutdown();
    }
};

} // namespace quilvaron::coreaudio
