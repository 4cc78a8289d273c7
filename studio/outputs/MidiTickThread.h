// A worker that calls a tick every millisecond until stopped: the peak and
// rhythm MIDI engines each run one. A late tick is not made up in a burst.
//
// An engine with nothing to play need not wake a thousand times a second:
// given hasWork, the thread waits after a tick that left no work until it is
// woken. The main thread wakes it when its event loop is about to wait and
// hasWork says so, which is right after whatever switched a setup on;
// wakeAll wakes every such thread at once (a document save or open
// beginning); and it looks again every kIdleRecheck in any case, for a flag
// set off the main thread.
//
// A new analysis result (resultsReady, from the analysis tick) ends the
// millisecond's wait of every ticking engine, so the note that carries it
// goes out at once; the millisecond grid starts again from that tick.
#pragma once

#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace studio {

class MidiTickThread {
public:
    static constexpr std::chrono::milliseconds kTick{1};
    static constexpr std::chrono::milliseconds kIdleRecheck{100};

    ~MidiTickThread();
    // Starts the thread once; later calls do nothing. Without hasWork it
    // ticks every millisecond for as long as it runs.
    void start(std::function<void()> tick, std::function<bool()> hasWork = {});
    void stop();
    bool running() const { return running_.load(); }
    // True while it waits for work.
    bool idle() const { return idle_.load(); }
    // Ends a wait for work: the thread ticks at once.
    void wake();
    static void wakeAll();
    // Ends the millisecond's wait of every thread that is ticking; an idle
    // one stays idle.
    static void resultsReady();
    // The look at an idle engine's work without a wake (tests lengthen it);
    // set before start.
    void setIdleRecheck(std::chrono::milliseconds interval) { idleRecheck_ = interval; }

private:
    void run(const std::function<void()>& tick, const std::function<bool()>& hasWork);

    std::atomic<bool> running_{false};
    std::atomic<bool> idle_{false};
    std::chrono::milliseconds idleRecheck_{kIdleRecheck};
    std::mutex mutex_;
    std::condition_variable woken_;
    bool wakeUp_ = false;
    QMetaObject::Connection mainLoopCheck_;
    std::thread thread_;
};

} // namespace studio
