#pragma once

namespace quilvaron {

struct FrameState;

// Where the frame loop reads the newest analysed frame. The controller reads
// its DSP worker's published frame unless it is given another source, such
// as recorded or made-up frames.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Copies the newest frame; false when no consistent copy was to be had.
    virtual bool latestFrame(FrameState& out) const = 0;
};

} // namespace quilvaron
