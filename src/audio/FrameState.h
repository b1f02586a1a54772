#pragma once

#include <cstdint>
#include <type_traits>

namespace quilvaron {

// One analysed frame, as the DSP worker publishes it for the drawing side.
// A plain value record: copied whole, byte for byte, between threads.
// Only the first bandCount entries of levels and peaks carry data.
struct FrameState {
    std::uint32_t frameIndex = 0;
    std::int32_t bandCount = 28;
    float levels[32] = {};
    float peaks[32] = {};
    float presence = 0.0f;
    float rmsDb = -120.0f;
    float agcDb = 0.0f;
    std::uint32_t epoch = 0;
    std::int32_t permissionState = 0;
};

static_assert(std::is_trivially_copyable_v<FrameState>);

} // namespace quilvaron
