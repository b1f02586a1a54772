#pragma once

#include "coreaudio/CoreAudioTypes.h"

#include <memory>
#include <vector>

namespace quilvaron::coreaudio {

// Owns an AudioBufferList and the samples behind it: one buffer per entry of
// the channel counts, each with room for a fixed number of frames. The IO
// threads keep one per direction; tests build lists of any shape with it.
class AudioBufferListStorage {
public:
    AudioBufferListStorage();
    AudioBufferListStorage(const std::vector<UInt32>& channelsPerBuffer, UInt32 capacityFrames);

    AudioBufferListStorage(AudioBufferListStorage&&) noexcept;
    AudioBufferListStorage& operator=(AudioBufferListStorage&&) noexcept;
    ~AudioBufferListStorage();

    AudioBufferList* list() { return header.get(); }
    const AudioBufferList* list() const { return header.get(); }

    UInt32 bufferCount() const { return header->numberBuffers; }
    UInt32 capacityFrames() const { return capacity; }
    UInt32 channels(UInt32 buffer) const { return header->buffers[buffer].numberChannels; }
    float* samples(UInt32 buffer) { return header->buffers[buffer].data; }
    const float* samples(UInt32 buffer) const { return header->buffers[buffer].data; }

    // Sets every buffer's byte size to hold `frames` frames (at most the
    // capacity) and points it back at its own samples.
    void setFrames(UInt32 frames);
    UInt32 frames() const { return currentFrames; }
    void fillWithZeros();

private:
    struct FreeHeader {
        void operator()(AudioBufferList* list) const;
    };
    std::unique_ptr<AudioBufferList, FreeHeader> header;
    std::vector<float> storage;
    std::vector<std::size_t> offsets;
    UInt32 capacity = 0;
    UInt32 currentFrames = 0;
};

} // namespace quilvaron::coreaudio
