/*
 * Lays out a buffer list whose entries all point into one block of floats. The constructor fixes
 * each buffer's offset and the capacity once; setFrames then derives pointers and byte sizes from
 * them, without allocating.
 */
#include "coreaudio/AudioBufferListStorage.h"

#include <algorithm>
#include <cstdlib>

namespace quilvaron::coreaudio {
namespace {

// The list ends in a flexible array, so its size is known only at run time. Zeroed memory starts
// each entry with no channels and null data.
AudioBufferList* allocateHeader(UInt32 bufferCount)
{
    void* memory = std::calloc(1, audioBufferListByteSize(bufferCount));
    if (!memory)
        std::abort();
    auto* list = static_cast<AudioBufferList*>(memory);
    list->numberBuffers = bufferCount;
    return list;
}

} // namespace

void AudioBufferListStorage::FreeHeader::operator()(AudioBufferList* list) const
{
    std::free(list);
}

AudioBufferListStorage::AudioBufferListStorage()
    : header(allocateHeader(0))
{
}

AudioBufferListStorage::AudioBufferListStorage(const std::vector<UInt32>& channelsPerBuffer, UInt32 capacityFrames)
    : header(allocateHeader(static_cast<UInt32>(channelsPerBuffer.size())))
    , capacity(capacityFrames)
{
    std::size_t total = 0;
    for (UInt32 channels : channelsPerBuffer) {
        offsets.push_back(total);
        // Two buffers of 2 and 1 channels with 512 frames get offsets 0 and 1024, and 1536 floats
        // in total.
        total += std::size_t(channels) * capacityFrames;
    }
    storage.assign(total, 0.0f);
    for (std::size_t i = 0; i < channelsPerBuffer.size(); ++i)
        header->buffers[i].numberChannels = channelsPerBuffer[i];
    setFrames(capacityFrames);
}

// Moving a vector keeps its heap block, so the data pointers in the header stay valid. The
// moved-from object has a null header and may only be destroyed or assigned to.
AudioBufferListStorage::AudioBufferListStorage(AudioBufferListStorage&&) noexcept = default;
AudioBufferListStorage& AudioBufferListStorage::operator=(AudioBufferListStorage&&) noexcept = default;
AudioBufferListStorage::~AudioBufferListStorage() = default;

void AudioBufferListStorage::setFrames(UInt32 frames)
{
    currentFrames = std::min(frames, capacity);
    for (UInt32 i = 0; i < header->numberBuffers; ++i) {
        AudioBuffer& buffer = header->buffers[i];
        buffer.data = storage.empty() ? nullptr : storage.data() + offsets[i];
        // For example, 256 frames of 2 channels make 2048 bytes.
        buffer.dataByteSize = static_cast<UInt32>(currentFrames * buffer.numberChannels * sizeof(float));
    }
}

void AudioBufferListStorage::fillWithZeros()
{
    std::fill(storage.begin(), storage.end(), 0.0f);
}

} // namespace quilvaron::coreaudio
