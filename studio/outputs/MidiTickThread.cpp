#include "studio/outputs/MidiTickThread.h"

#include <chrono>

namespace studio {

void MidiTickThread::start(std::function<void()> tick)
{
    if (running_.exchange(true))
        return;
    thread_ = std::thread([this, tick = std::move(tick)] {
        using clock = std::chrono::steady_clock;
        auto next = clock::now();
        while (running_.load()) {
            tick();
            next += std::chrono::milliseconds(1);
            const auto now = clock::now();
            if (next < now)
                next = now;
            std::this_thread::sleep_until(next);
        }
    });
}

void MidiTickThread::stop()
{
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

} // namespace studio
