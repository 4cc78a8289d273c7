/*
 * Runs the acquisition and output loops on eight threads that start and stop as a set. Most loops
 * do one tick and then wait through sleepFor, which a stop interrupts; the reader also waits in
 * poll on its ports and stopFd_, and the publisher on publishWake_. Input ticks go to
 * NQSerialPort, output ticks to hooks, and the pause and record flags decide whether a tick does
 * anything. mutex_ guards stop_, the thread list, the listener token and the publisher's wait
 * state, and ticks run without it.
 */
#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/ThreadPriority.h"

#include "NQSerialFFT/NQController.h"
#include "NQSerialFFT/NQSerialPort.h"

#include "platform/foundation/DistributedNotificationCenter.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace studio {

std::atomic<int> firstTimeRun{1};
std::atomic<int> timeMX{0};
std::atomic<int> BackupTimer{0};

void putToDataX()
{
    onBuffer.exchange(0);
}

NQInputStream& NQInputStream::sharedNQInputStream()
{
    static NQInputStream* hub = new NQInputStream;  // lives for the process
    return *hub;
}

// The default SampleSpeed of 120 gives 3,960,000 / 120 = 33,000 microseconds; a rate of zero or
// less gives one second instead of a division by zero.
long NQInputStream::playbackStepMicros(int samplesPerSecond)
{
    return samplesPerSecond > 0 ? 3'960'000L / samplesPerSecond : 1'000'000L;
}

long NQInputStream::publishSleepMicros(int rateIndex)
{
    static constexpr long kSleep[7] = {1'000'000, 500'000, 333'000, 250'000, 200'000, 100'000, 10'000};
    return rateIndex >= 0 && rateIndex < 7 ? kSleep[rateIndex] : 1'000'000L;
}

// The publisher's table with two seconds put in front, so index 3 here equals index 2 there
// (333,000). An index outside the table gives one second, which is entry 1, not entry 0.
long NQInputStream::movementSleepMicros(int rateIndex)
{
    static constexpr long kSleep[8] = {2'000'000, 1'000'000, 500'000, 333'000, 250'000, 200'000, 100'000, 10'000};
    return rateIndex >= 0 && rateIndex < 8 ? kSleep[rateIndex] : 1'000'000L;
}

bool NQInputStream::stopRequested() const
{
    std::lock_guard lock(mutex_);
    return stop_;
}

// The predicate keeps a spurious wake-up from ending the sleep early, and a stop requested before
// the call returns false without sleeping.
bool NQInputStream::sleepFor(std::chrono::microseconds duration)
{
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, duration, [this] { return stop_; });
}

// Turns false as soon as stopThreads takes the list, while the workers may still be finishing
// their last tick.
bool NQInputStream::running() const
{
    std::lock_guard lock(mutex_);
    return !threads_.empty();
}

bool NQInputStream::listenerSubscribed() const
{
    std::lock_guard lock(mutex_);
    return listenerToken_ != 0;
}

std::vector<std::string> NQInputStream::startedWorkers() const
{
    std::lock_guard lock(mutex_);
    return names_;
}

// Called with mutex_ held, so a new worker that asks for the stop flag blocks until
// initializeThred has started the rest.
void NQInputStream::start(const char* name, std::function<void()> body)
{
    threads_.emplace_back(std::move(body));
    names_.emplace_back(name);
}

void NQInputStream::initializeThred()
{
    std::lock_guard lock(mutex_);
    if (firstTimeRun.exchange(0) == 0)
        return;
    // Must be cleared before the first start, or the new workers would end at their first wait.
    stop_ = false;
    names_.clear();
    if (stopFd_ < 0)
        stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Empties the counter a previous stopThreads left behind. Otherwise stopFd_ would stay
    // readable and the reader's poll would return at once on each turn. The descriptor is
    // non-blocking, so the loop ends when the counter is zero.
    uint64_t drained = 0;
    while (::read(stopFd_, &drained, sizeof drained) > 0) {
    }
    // The reader hands each packet batch to the server thread too.
    NQController::sharedNQController().init();
    auto& port = NQSerialPort::sharedNQSerialPort();
    if (!port.doSomethingSlowHook)
        port.doSomethingSlowHook = [] { NQController::sharedNQController().doSomethingSlow(1); };

    start("runSecondarySerialThread", [this] { runSecondarySerialThread(); });
    start("runSecondaryPlaySerialThread", [this] { runSecondaryPlaySerialThread(); });
    start("runThiredSerialThread", [this] { runThiredSerialThread(); });
    start("runAutoPortThread", [this] { runAutoPortThread(); });
    start("runPublishThread", [this] { runPublishThread(); });
    start("runSerialOutThread", [this] { runSerialOutThread(); });
    start("runSerialOutSLThread", [this] { runSerialOutSLThread(); });
    start("runSecondaryAutoSaveThread", [this] { runSecondaryAutoSaveThread(); });
}

// Must not run on one of the workers, because it joins them. The list is swapped out under the
// lock and joined without it, since the workers need mutex_ to see the stop.
void NQInputStream::stopThreads()
{
    std::vector<std::thread> threads;
    int token = 0;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        threads.swap(threads_);
        // poll does not notice a condition variable, so the reader needs this write to wake before
        // its deadline.
        const uint64_t one = 1;
        if (stopFd_ >= 0 && ::write(stopFd_, &one, sizeof one) < 0) {
            // Full counter: the reader is woken already.
        }
        token = listenerToken_;
        listenerToken_ = 0;
    }
    wake_.notify_all();
    publishWake_.notify_all();
    for (auto& t : threads)
        if (t.joinable())
            t.join();
    if (token)
        platform::foundation::DistributedNotificationCenter::defaultCenter().removeObserver(token);
    NQController::sharedNQController().stop();
    // Set back only after the joins and the controller's stop: until then an initializeThred call
    // returns at once instead of starting workers beside the old ones.
    firstTimeRun = 1;
}

void NQInputStream::setTimeforAutoSaveData(int minutes) { timeMX = minutes; }

// ---------------------------------------------------------------------------
// Worker bodies.

void NQInputStream::timerUpdate()
{
    // The playback loop makes the same call only when setRecModeX is 0, so in a settled mode just
    // one of the two loops drives the port.
    if (setPauseX == 0 && setRecModeX != 0)
        NQSerialPort::sharedNQSerialPort().getFromPortNew();
}

NQInputStream::Wake NQInputStream::waitForInput(std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    // Only while recording: playback and a pause read no port.
    pollfd fds[5];
    int n = 0;
    if (setPauseX == 0 && setRecModeX != 0) {
        const std::atomic<int>* ports[][2] = {{&openPort, &fileDescriptor},
                                             {&openPort2, &fileDescriptor2},
                                             {&openPort3, &fileDescriptor3},
                                             {&openPort4, &fileDescriptor4}};
        for (const auto& p : ports)
            if (p[0]->load() && p[1]->load() >= 0)
                fds[n++] = {p[1]->load(), POLLIN, 0};
    }
    // The flags and ports are looked at once per call, so a port opened during this wait is
    // watched from the next call on, after the deadline at the latest.
    if (n == 0) {
        std::unique_lock lock(mutex_);
        return wake_.wait_until(lock, deadline, [this] { return stop_; }) ? Wake::Stop : Wake::Tick;
    }
    // The stop descriptor goes last, behind at most four ports; the scan below ends one entry
    // early to leave it out.
    fds[n++] = {stopFd_, POLLIN, 0};
    for (;;) {
        // poll counts whole milliseconds, so the rest is rounded up: 400 microseconds become 1 ms,
        // not 0, which would count as a deadline already reached.
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now() + microseconds(999));
        if (left.count() <= 0)
            return stopRequested() ? Wake::Stop : Wake::Tick;
        if (::poll(fds, static_cast<nfds_t>(n), static_cast<int>(left.count())) < 0 && errno != EINTR)
            return stopRequested() ? Wake::Stop : Wake::Tick;
        if (stopRequested())
            return Wake::Stop;
        bool data = false;
        for (int i = 0; i + 1 < n; ++i) {
            if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL))
                fds[i].fd = -1;  // hung up or closed: the timer tick deals with it; poll skips it
            else if (fds[i].revents & POLLIN)
                data = true;
        }
        if (data)
            return Wake::Data;
    }
}

void NQInputStream::runSecondarySerialThread()
{
    requestRealtime(); // on the way from the device to an output
    // A fixed cadence, like a repeating timer: a slow tick delays the next
    // one but does not shift the ones after it. While recording, bytes
    // arriving on an open input port wake the reader at once, so a sample
    // does not wait for the next tick; the tick still comes on time.
    auto next = std::chrono::steady_clock::now() + std::chrono::microseconds(readIntervalMicros.load());
    for (;;) {
        const Wake wake = waitForInput(next);
        if (wake == Wake::Stop)
            return;
        // Only a tick moves the deadline. Data arriving 7 ms into a 15 ms interval is read at
        // once, and the tick still comes at 15 ms.
        if (wake == Wake::Tick) {
            next += std::chrono::microseconds(readIntervalMicros.load());
            // A delay of less than a second is made up by ticks run back to back; a longer one
            // restarts the cadence from now.
            const auto now = std::chrono::steady_clock::now();
            if (now - next > std::chrono::seconds(1))
                next = now;  // after a long stall (an alert, a debugger) do not catch up
        }
        timerUpdate();
        // Bytes the tick leaves unread (a port without access, a full read)
        // stay readable: a short rest keeps that from spinning the reader.
        if (wake == Wake::Data && !sleepFor(std::chrono::milliseconds(2)))
            return;
    }
}

void NQInputStream::runSecondaryPlaySerialThread()
{
    for (;;) {
        long micros;
        // While paused the flag is looked at once a second, so playback can resume up to a second
        // after the pause ends.
        if (setPauseX) {
            micros = 1'000'000;
        } else {
            if (setRecModeX == 0)
                NQSerialPort::sharedNQSerialPort().getFromPortNew();
            micros = playbackStepMicros(SampleSpeed);
        }
        if (!sleepFor(std::chrono::microseconds(micros)))
            return;
    }
}

void NQInputStream::subscribeVelm()
{
    using platform::foundation::DistributedNotificationCenter;
    // A "velm" symbol acknowledges pending device data; only this process
    // may send it, so another program cannot make the reader drop a batch.
    const int token = DistributedNotificationCenter::defaultCenter().addObserver(
        kVelmLevelNotification, {},
        [](const DistributedNotificationCenter::Notification& n) {
            if (n.text(kVelmSymbolKey) == "velm")
                putToDataX();
        },
        true);
    if (!token) {
        std::printf("no distributed notifications: no session bus or application\n");
        std::fflush(stdout);
    }
    std::lock_guard lock(mutex_);
    // Zero after a failed subscription, so listenerSubscribed stays false and stopThreads has
    // nothing to remove.
    listenerToken_ = token;
}

void NQInputStream::runThiredSerialThread()
{
    if (listenerHook)
        listenerHook();
    else
        subscribeVelm();
}

void NQInputStream::runAutoPortThread()
{
    // The hook takes over the whole thread and must return once sleepFor gives false, or the join
    // in stopThreads never ends.
    if (watchdogHook) {
        watchdogHook(*this);
        return;
    }
    while (sleepFor(std::chrono::seconds(10))) {
    }
}

void NQInputStream::runPublishThread()
{
    requestRealtime(); // on the way from the device to an output
    std::chrono::steady_clock::time_point passStart;
    do {
        // Taken before the tick, so that the time the tick itself needs counts towards the period
        // when analysis ticks pace the loop.
        passStart = std::chrono::steady_clock::now();
        if (setPauseX == 0 && publishTickHook)
            publishTickHook();
    } while (waitForPublishPass(passStart, publishSleepMicros(publishRateHook ? publishRateHook() : 2)));
}

bool NQInputStream::waitForPublishPass(std::chrono::steady_clock::time_point passStart, long periodMicros)
{
    using namespace std::chrono;
    const microseconds tickWait(tickWaitMicros.load());
    std::unique_lock lock(mutex_);
    if (steady_clock::now() - lastTick_ > tickWait)
        return !wake_.wait_for(lock, microseconds(periodMicros), [this] { return stop_; });
    // With a period of 333,000 microseconds, an analysis tick from 332 ms after passStart on ends
    // the wait. If none comes, it ends tickWaitMicros later, at 432 ms by default.
    publishDue_ = passStart + microseconds(periodMicros) - kTickAllowance;
    publishWoken_ = false;
    publishWaiting_ = true;
    publishWake_.wait_until(lock, publishDue_ + tickWait, [this] { return stop_ || publishWoken_; });
    publishWaiting_ = false;
    return !stop_;
}

// Each tick refreshes lastTick_, which keeps the publisher in its tick-driven wait. It wakes the
// publisher only if that is waiting, has not been woken yet and its pass is due; an earlier tick
// is not remembered.
void NQInputStream::analysisTicked()
{
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex_);
        lastTick_ = now;
        if (!publishWaiting_ || publishWoken_ || now < publishDue_)
            return;
        publishWoken_ = true;
    }
    // Notified after the lock is released, so the publisher does not wake only to block on mutex_.
    publishWake_.notify_one();
}

void NQInputStream::runSerialOutThread()
{
    requestRealtime(); // on the way from the device to an output
    do {
        if (setPauseX == 0 && serialOutTickHook)
            serialOutTickHook();
    } while (sleepFor(std::chrono::microseconds(publishSleepMicros(serialOutRateHook ? serialOutRateHook() : 0))));
}

void NQInputStream::runSerialOutSLThread()
{
    requestRealtime(); // on the way from the device to an output
    do {
        if (setPauseX == 0 && movementTickHook)
            movementTickHook();
    } while (sleepFor(std::chrono::microseconds(movementSleepMicros(movementRateHook ? movementRateHook() : 3))));
}

void NQInputStream::timerUpdateBackup()
{
    // When recording stops or the setting is 0 the count is held, not reset, and goes on from
    // there later.
    if (timeMX > 0 && setRecModeX != 0) {
        if (BackupTimer > timeMX) {
            NQSerialPort::sharedNQSerialPort().saveDataBackup();
            BackupTimer = 1;
        } else {
            ++BackupTimer;
        }
    }
}

void NQInputStream::runSecondaryAutoSaveThread()
{
    // Sleeps first, so no backup is considered right after the start.
    while (sleepFor(std::chrono::microseconds(backupIntervalMicros.load())))
        timerUpdateBackup();
}

} // namespace studio
