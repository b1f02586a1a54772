/*
 * Feeds a playback stream with silence from a background thread and swaps in one short tone on
 * request. open() creates the stream before it starts that thread. A click request is only a flag,
 * which run() takes before its next write, storing the predicted play time that heardAt() returns.
 */
#include "ClickPlayer.h"

#include <pulse/error.h>
#include <pulse/simple.h>
#include <pulse/timeval.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kChannels = 2;
// Written 5 ms at a time, with at most 20 ms waiting in the server.
constexpr unsigned kChunkFrames = kRate / 200;
constexpr unsigned kTargetMs = 20;

} // namespace

ClickPlayer::~ClickPlayer()
{
    // The thread may be inside a write on the stream, so it must end before the stream is freed.
    running.store(false);
    if (writer.joinable())
        writer.join();
    if (stream)
        pa_simple_free(stream);
}

bool ClickPlayer::open(const char* sink, std::string* error)
{
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kRate, kChannels};
    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    // 20 ms is 960 frames of 8 bytes, 7680 bytes in all; a longer queue would delay each click
    // more.
    attributes.tlength = uint32_t(pa_usec_to_bytes(kTargetMs * PA_USEC_PER_MSEC, &spec));
    attributes.prebuf = attributes.minreq = attributes.fragsize = uint32_t(-1);
    int code = 0;
    stream = pa_simple_new(nullptr, "quilvaron click latency", PA_STREAM_PLAYBACK, sink, "clicks", &spec, nullptr,
                           &attributes, &code);
    if (!stream) {
        *error = pa_strerror(code);
        return false;
    }
    running.store(true);
    writer = std::thread([this] { run(); });
    return true;
}

ClickPlayer::Clock::time_point ClickPlayer::heardAt() const
{
    return Clock::time_point(Clock::duration(heard.load(std::memory_order_acquire)));
}

void ClickPlayer::run()
{
    const std::vector<float> silence(kChunkFrames * kChannels, 0.0f);
    // The click: 5 ms of a 2 kHz tone at -2 dBFS.
    std::vector<float> click(kChunkFrames * kChannels);
    for (unsigned i = 0; i < kChunkFrames; ++i) {
        // A cycle takes 48000 / 2000 = 24 frames, so the 240 frames hold ten whole cycles.
        const auto value = float(0.8 * std::sin(2.0 * std::numbers::pi * 2000.0 * i / kRate));
        for (unsigned c = 0; c < kChannels; ++c)
            click[i * kChannels + c] = value;
    }
    int code = 0;
    while (running.load()) {
        // Reads and clears the flag in one step: requests made before this merge into one click,
        // later ones wait for the next chunk.
        const bool clicking = wanted.exchange(false, std::memory_order_acq_rel);
        if (clicking) {
            // What is queued now plays before this chunk does.
            const pa_usec_t queued = pa_simple_get_latency(stream, &code);
            const auto at = Clock::now() + std::chrono::microseconds(queued);
            // Stored before the write, so the time is already there when the click sounds.
            heard.store(at.time_since_epoch().count(), std::memory_order_release);
        }
        const std::vector<float>& chunk = clicking ? click : silence;
        // Blocks until the server has room: the server's clock paces this loop.
        if (pa_simple_write(stream, chunk.data(), chunk.size() * sizeof(float), &code) < 0)
            return;
    }
}
