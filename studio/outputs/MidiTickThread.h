// A worker that calls a tick every millisecond until stopped: the peak and
// rhythm MIDI engines each run one. A late tick is not made up in a burst.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace studio {

class MidiTickThread {
public:
    ~MidiTickThread() { stop(); }
    // Starts the thread once; later calls do nothing.
    void start(std::function<void()> tick);
    void stop();
    bool running() const { return running_.load(); }

private:
    std::atomic<bool> running_{false};
    std::thread thread_;
};

} // namespace studio
