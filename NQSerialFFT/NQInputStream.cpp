#include "NQSerialFFT/NQInputStream.h"

#include "NQSerialFFT/NQController.h"
#include "NQSerialFFT/NQSerialPort.h"

#include "platform/foundation/DistributedNotificationCenter.h"

#include <cstdio>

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

long NQInputStream::playbackStepMicros(int samplesPerSecond)
{
    return samplesPerSecond > 0 ? 3'960'000L / samplesPerSecond : 1'000'000L;
}

long NQInputStream::publishSleepMicros(int rateIndex)
{
    static constexpr long kSleep[7] = {1'000'000, 500'000, 333'000, 250'000, 200'000, 100'000, 10'000};
    return rateIndex >= 0 && rateIndex < 7 ? kSleep[rateIndex] : 1'000'000L;
}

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

bool NQInputStream::sleepFor(std::chrono::microseconds duration)
{
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, duration, [this] { return stop_; });
}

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
    stop_ = false;
    names_.clear();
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

void NQInputStream::stopThreads()
{
    std::vector<std::thread> threads;
    int token = 0;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        threads.swap(threads_);
        token = listenerToken_;
        listenerToken_ = 0;
    }
    wake_.notify_all();
    for (auto& t : threads)
        if (t.joinable())
            t.join();
    if (token)
        platform::foundation::DistributedNotificationCenter::defaultCenter().removeObserver(token);
    NQController::sharedNQController().stop();
    firstTimeRun = 1;
}

void NQInputStream::setTimeforAutoSaveData(int minutes) { timeMX = minutes; }

// ---------------------------------------------------------------------------
// Worker bodies.

void NQInputStream::timerUpdate()
{
    if (setPauseX == 0 && setRecModeX != 0)
        NQSerialPort::sharedNQSerialPort().getFromPortNew();
}

void NQInputStream::runSecondarySerialThread()
{
    // A fixed cadence, like a repeating timer: a slow tick delays the next
    // one but does not shift the ones after it.
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        next += std::chrono::microseconds(readIntervalMicros.load());
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_until(lock, next, [this] { return stop_; }))
                return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - next > std::chrono::seconds(1))
            next = now;  // after a long stall (an alert, a debugger) do not catch up
        timerUpdate();
    }
}

void NQInputStream::runSecondaryPlaySerialThread()
{
    for (;;) {
        long micros;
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
    if (watchdogHook) {
        watchdogHook(*this);
        return;
    }
    while (sleepFor(std::chrono::seconds(10))) {
    }
}

void NQInputStream::runPublishThread()
{
    do {
        if (setPauseX == 0 && publishTickHook)
            publishTickHook();
    } while (sleepFor(std::chrono::microseconds(publishSleepMicros(publishRateHook ? publishRateHook() : 2))));
}

void NQInputStream::runSerialOutThread()
{
    do {
        if (setPauseX == 0 && serialOutTickHook)
            serialOutTickHook();
    } while (sleepFor(std::chrono::microseconds(publishSleepMicros(serialOutRateHook ? serialOutRateHook() : 0))));
}

void NQInputStream::runSerialOutSLThread()
{
    do {
        if (setPauseX == 0 && movementTickHook)
            movementTickHook();
    } while (sleepFor(std::chrono::microseconds(movementSleepMicros(movementRateHook ? movementRateHook() : 3))));
}

void NQInputStream::timerUpdateBackup()
{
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
    while (sleepFor(std::chrono::microseconds(backupIntervalMicros.load())))
        timerUpdateBackup();
}

} // namespace studio
