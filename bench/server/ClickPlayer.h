#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

struct pa_simple;

// A player of silence on a sink of the sound server that plays one short
// click when asked, and knows when the server plays its first sample: the
// moment of writing plus the stream's latency then.
class ClickPlayer {
public:
    using Clock = std::chrono::steady_clock;

    ClickPlayer() = default;
    ~ClickPlayer();
    ClickPlayer(const ClickPlayer&) = delete;
    ClickPlayer& operator=(const ClickPlayer&) = delete;

    // False, with the server's message, when the stream cannot be opened.
    bool open(const char* sink, std::string* error);
    // Plays a click in the next write.
    void click() { wanted.store(true, std::memory_order_release); }
    // When the last click was (or will be) heard; zero before the first.
    Clock::time_point heardAt() const;

private:
    void run();

    pa_simple* stream = nullptr;
    std::thread writer;
    std::atomic<bool> running{false};
    std::atomic<bool> wanted{false};
    std::atomic<Clock::rep> heard{0};
};
