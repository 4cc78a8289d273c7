// The acquisition and output worker threads of velmstudio.
//
// initializeThred starts eight workers once per process, in this order:
// serial read (15 ms tick), playback clock, distributed-notification listener,
// port watchdog, level publisher, serial text output, movement-command output
// and backup (60 s tick). stopThreads stops and joins them all (bundle unload,
// tests); initializeThred may then start them again.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace studio {

extern std::atomic<int> firstTimeRun;  // 1 until the workers have started
extern std::atomic<int> timeMX;        // minutes between automatic backups, 0 = off
extern std::atomic<int> BackupTimer;   // minute counter of the backup worker

// Drops a packet batch still waiting for decoding (the "velm" acknowledgement).
void putToDataX();

// Name of the distributed level notification and its keys.
inline constexpr const char* kVelmLevelNotification = "Velm Level Changed Notification";
inline constexpr const char* kVelmSymbolKey = "Velm Symbol";
inline constexpr const char* kVelmLevelKey = "New Level";

class NQInputStream {
public:
    static NQInputStream& sharedNQInputStream();

    void initializeThred();
    // Stops every worker and waits for it; a later initializeThred starts them anew.
    void stopThreads();
    bool running() const;
    // True once the listener has subscribed to the distributed notification.
    bool listenerSubscribed() const;
    // Names of the workers in the order they were started.
    std::vector<std::string> startedWorkers() const;

    void setTimeforAutoSaveData(int minutes);

    // The serial-read tick and the backup tick.
    void timerUpdate();
    void timerUpdateBackup();

    // Sleeps of the loops.
    static long playbackStepMicros(int samplesPerSecond);    // 3,960,000 / rate
    static long publishSleepMicros(int rateIndex);           // publisher and serial text
    static long movementSleepMicros(int rateIndex);          // movement commands

    // For worker bodies provided by other parts (the port watchdog): true
    // once stopThreads was called; sleepFor returns false when woken by a stop.
    bool stopRequested() const;
    bool sleepFor(std::chrono::microseconds duration);

    // An analysis tick has published its results (the bundle wires it).
    // While ticks come, the level publisher passes with the first tick its
    // rate allows, so a level goes out with the tick that computed it
    // instead of on a sleep of its own; without ticks it sleeps by its rate.
    void analysisTicked();
    // Ticks count as coming when the last one is at most this old; the
    // publisher waits at most this long past its rate for one (tests lengthen it).
    std::atomic<long> tickWaitMicros{100000};
    // A tick up to this much early still counts as on time for the rate
    // (ticks and passes lie on the same 10 ms grid, give or take a wake-up).
    static constexpr std::chrono::microseconds kTickAllowance{1000};

    // --- neighbours (set before initializeThred; defaults as noted) ---
    std::function<void()> publishTickHook;          // level publisher tick (nothing)
    std::function<void()> serialOutTickHook;        // serial text output tick (nothing)
    std::function<void()> movementTickHook;         // movement-command tick (nothing)
    std::function<int()> publishRateHook;           // setDistributeTiming (2)
    std::function<int()> serialOutRateHook;         // serial text rate index (0)
    std::function<int()> movementRateHook;          // movement rate index (3)
    std::function<void(NQInputStream&)> watchdogHook;  // port watchdog body (idles 10 s a pass)
    std::function<void()> listenerHook;             // listener subscription (NQObserver addVelm; default: the "velm" acknowledgement alone)

    // Tick lengths, shortened by tests.
    std::atomic<long> readIntervalMicros{15000};
    std::atomic<long> backupIntervalMicros{60'000'000};

    NQInputStream(const NQInputStream&) = delete;
    NQInputStream& operator=(const NQInputStream&) = delete;

private:
    NQInputStream() = default;
    void start(const char* name, std::function<void()> body);
    void runSecondarySerialThread();
    void runSecondaryPlaySerialThread();
    void runThiredSerialThread();
    void runAutoPortThread();
    void runPublishThread();
    void runSerialOutThread();
    void runSerialOutSLThread();
    void runSecondaryAutoSaveThread();
    void subscribeVelm();
    // Waits for the reader's deadline, for bytes on an open input port while
    // recording, or for a stop.
    enum class Wake { Tick, Data, Stop };
    Wake waitForInput(std::chrono::steady_clock::time_point deadline);
    // After a pass that began at passStart: waits for the next pass; false on a stop.
    bool waitForPublishPass(std::chrono::steady_clock::time_point passStart, long periodMicros);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
    std::vector<std::string> names_;
    int listenerToken_ = 0;
    int stopFd_ = -1;  // eventfd written by stopThreads, so a reader in poll() wakes
    // The publisher's wait for a tick (guarded by mutex_).
    std::condition_variable publishWake_;
    std::chrono::steady_clock::time_point lastTick_{};
    bool publishWaiting_ = false;
    bool publishWoken_ = false;
    std::chrono::steady_clock::time_point publishDue_{};
};

} // namespace studio
