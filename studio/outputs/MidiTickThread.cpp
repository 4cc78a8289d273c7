/*
 * Calls a tick on its own thread about once a millisecond and lets the thread wait while hasWork
 * denies work. The waking calls set a flag under the thread's mutex and notify it; stop unhooks,
 * unregisters and joins. Because hasWork can run on both the worker and the main thread, it must
 * bear being called from the two at once.
 */
#include "studio/outputs/MidiTickThread.h"

#include "NQSerialFFT/ThreadPriority.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <vector>

namespace studio {

namespace {

// Never destroyed: an engine stops from an exit handler.
std::mutex& registryMutex()
{
    static auto* m = new std::mutex;
    return *m;
}

std::vector<MidiTickThread*>& registry()
{
    static auto* threads = new std::vector<MidiTickThread*>;
    return *threads;
}

} // namespace

MidiTickThread::~MidiTickThread() { stop(); }

void MidiTickThread::start(std::function<void()> tick, std::function<bool()> hasWork)
{
    if (running_.exchange(true))
        return;
    {
        std::lock_guard lock(registryMutex());
        registry().push_back(this);
    }
    QCoreApplication* app = QCoreApplication::instance();
    // Off the main thread there is no event loop check, and an idle engine relies on wake calls
    // and the periodic look.
    if (hasWork && app && QThread::currentThread() == app->thread()) {
        if (auto* dispatcher = QAbstractEventDispatcher::instance(app->thread()))
            mainLoopCheck_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, app,
                                              [this, hasWork] {
                                                  if (idle_.load() && hasWork())
                                                      wake();
                                              });
    }
    // hasWork is moved from here, after the check above has taken its copy.
    thread_ = std::thread([this, tick = std::move(tick), hasWork = std::move(hasWork)] { run(tick, hasWork); });
}

void MidiTickThread::run(const std::function<void()>& tick, const std::function<bool()>& hasWork)
{
    requestRealtime(); // a note goes out as soon as its result is there
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    while (running_.load()) {
        tick();
        if (hasWork && !hasWork()) {
            std::unique_lock lock(mutex_);
            // Set before the second look: work that appears after it finds idle_ true in the event
            // loop check, whose wake then blocks on mutex_ until the wait has released it.
            idle_ = true;
            // Looked at again under the lock: a wake between the two is not lost.
            if (!hasWork())
                woken_.wait_for(lock, idleRecheck_, [this] { return wakeUp_ || !running_.load(); });
            wakeUp_ = false;
            idle_ = false;
            next = clock::now();
            continue;
        }
        // If next was 10 ms and the tick ends at 13.5, next becomes 11 and is then raised to 13.5:
        // one tick follows at once and the missed ones are dropped.
        next += kTick;
        const auto now = clock::now();
        if (next < now)
            next = now;
        std::unique_lock lock(mutex_);
        if (woken_.wait_until(lock, next, [this] { return wakeUp_ || !running_.load(); })) {
            wakeUp_ = false;
            next = clock::now();
        }
    }
}

void MidiTickThread::wake()
{
    {
        std::lock_guard lock(mutex_);
        // The flag outlasts the notify, so a wake during a tick ends the following wait at once;
        // several wakes merge into one.
        wakeUp_ = true;
    }
    woken_.notify_one();
}

void MidiTickThread::wakeAll()
{
    // The registry lock is held while wake takes each thread's own mutex; never take them the
    // other way round.
    std::lock_guard lock(registryMutex());
    for (MidiTickThread* t : registry())
        t->wake();
}

void MidiTickThread::resultsReady()
{
    std::lock_guard lock(registryMutex());
    for (MidiTickThread* t : registry())
        if (t->running_.load() && !t->idle_.load())
            t->wake();
}

void MidiTickThread::stop()
{
    // Unhooked and unregistered first, so that neither the event loop nor wakeAll reaches an
    // object about to go.
    QObject::disconnect(mainLoopCheck_);
    {
        std::lock_guard lock(registryMutex());
        auto& threads = registry();
        threads.erase(std::remove(threads.begin(), threads.end(), this), threads.end());
    }
    {
        // Though running_ is atomic, it changes under the mutex: otherwise the worker could test
        // it, miss the notify and then sleep.
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    woken_.notify_one();
    // The worker cannot join itself, so a tick must not call stop.
    if (thread_.joinable())
        thread_.join();
}

} // namespace studio
