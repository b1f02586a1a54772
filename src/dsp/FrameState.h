#pragma once

#include <cstdint>
#include <type_traits>

namespace quilvaron {

// One analysed frame: a plain value copied whole between the DSP thread and
// its readers. Only the first bandCount entries of levels and peaks count;
// the rest stay 0.
struct FrameState {
    static constexpr int MaxBands = 32;

    std::uint32_t frameIndex = 0;
    std::int32_t bandCount = 28;
    float levels[MaxBands] = {};
    float peaks[MaxBands] = {};
    float presence = 0.0f;
    float rmsDb = -120.0f;
    float agcDb = 0.0f;
    std::uint32_t epoch = 0;
    std::int32_t permissionState = 0;
};

static_assert(std::is_trivially_copyable_v<FrameState>);

} // namespace quilvaron
