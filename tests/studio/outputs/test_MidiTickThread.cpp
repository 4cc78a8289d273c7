// The MIDI engines' tick thread: every millisecond while its engine has
// work, asleep otherwise until woken by a save, by the main loop after a
// setup was switched on there, or by its occasional look.
#include "studio/outputs/MidiTickThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace studio;
using namespace std::chrono_literals;

namespace {

class TickThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No look of its own within a test: only a wake ends a wait.
        thread.setIdleRecheck(std::chrono::hours(1));
    }
    void start()
    {
        thread.start([this] { ++ticks; }, [this] { return work.load(); });
    }
    // Waits (for at most 5 s) until the thread has ticked at least n times.
    bool ticksReach(int n, bool runMainLoop = false)
    {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (ticks.load() < n && std::chrono::steady_clock::now() < end) {
            if (runMainLoop) {
                // As the application runs: the loop waits for its next event.
                QEventLoop loop;
                QTimer::singleShot(5, &loop, &QEventLoop::quit);
                loop.exec();
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
        return ticks.load() >= n;
    }
    bool settlesIdle()
    {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!thread.idle() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        return thread.idle();
    }

    std::atomic<int> ticks{0};
    std::atomic<bool> work{false};
    MidiTickThread thread;
};

} // namespace

TEST_F(TickThread, WithoutWorkItTicksOnceAndWaitsUntilWoken)
{
    start();
    ASSERT_TRUE(settlesIdle());
    EXPECT_EQ(ticks.load(), 1);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ticks.load(), 1) << "an idle engine must not tick";

    thread.wake();
    ASSERT_TRUE(ticksReach(2)) << "a wake ticks at once";
    ASSERT_TRUE(settlesIdle());
    MidiTickThread::wakeAll();
    ASSERT_TRUE(ticksReach(3)) << "a save or open wakes every engine";
    ASSERT_TRUE(settlesIdle());
    EXPECT_EQ(ticks.load(), 3);
}

TEST_F(TickThread, TicksEveryMillisecondWhileThereIsWorkThenStops)
{
    start();
    ASSERT_TRUE(settlesIdle());
    work = true;
    thread.wake();
    ASSERT_TRUE(ticksReach(20)) << "it keeps ticking while the engine has work";
    work = false;
    ASSERT_TRUE(settlesIdle());
    const int stopped = ticks.load();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ticks.load(), stopped);
}

TEST_F(TickThread, MainLoopWakesItAfterWorkAppears)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    start(); // on the main thread: it watches the main loop
    ASSERT_TRUE(settlesIdle());
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticks.load(), 1);
    // What a control's action does: the flag, then back to the loop.
    QTimer::singleShot(0, [this] { work = true; });
    EXPECT_TRUE(ticksReach(10, true)) << "the loop's wait must wake the engine";
    work = false;
}

TEST_F(TickThread, StopEndsAWaitAtOnceAndAStartAfterwardsRunsAgain)
{
    start();
    ASSERT_TRUE(settlesIdle());
    const auto before = std::chrono::steady_clock::now();
    thread.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "stop must not wait for the next look";
    EXPECT_FALSE(thread.running());
    MidiTickThread::wakeAll(); // a stopped thread is no longer woken
    start();
    ASSERT_TRUE(ticksReach(2));
    thread.stop();
}
