/*
 * Turns a movement into timed text commands on the serial port and updates the shared state and
 * the scene to match. operate runs one operation on the caller's thread under opMutex_; post
 * queues it, and a thread started by the first post takes the queue in order and calls operate.
 * Directions go through a table of press and release texts, while Fly and Stop have their own
 * sequences. The waits happen with opMutex_ held, so a second caller is delayed until the running
 * operation ends.
 */
#include "studio/outputs/MovementCommands.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/outputs/MovementOptions.h"
#include "studio/outputs/MovementState.h"

#include <atomic>
#include <chrono>

namespace studio {

namespace {

constexpr int kButtonONcount = 10;

struct DirectionRow {
    const char* press;
    const char* release;
    int shape;
    int mode;
    std::atomic<int>* state;
    Movement opposite;
};

// The rows follow the order of Movement because the enum value is the index. Fly (4) and Stop (5)
// have no row and must not be passed; operate sends them elsewhere.
const DirectionRow& rowOf(Movement d)
{
    static const DirectionRow rows[4] = {
        {"AHB", "ALB", 9, 2, &FrontState, Movement::Back},
        {"AHC", "ALC", 10, 1, &LeftState, Movement::Right},
        {"AHD", "ALD", 7, 3, &RightState, Movement::Left},
        {"AHE", "ALE", 6, 4, &BackState, Movement::Front},
    };
    return rows[static_cast<int>(d)];
}

} // namespace

MovementCommands& MovementCommands::shared()
{
    static MovementCommands commands;
    return commands;
}

MovementCommands::~MovementCommands()
{
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueCv_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void MovementCommands::operate(Movement m, int v, int row)
{
    std::lock_guard lock(opMutex_);
    switch (m) {
    case Movement::Fly: fly(); break;
    case Movement::Stop: stop(row); break;
    default: direction(m, v, row); break;
    }
}

void MovementCommands::post(Movement m, int v, int row)
{
    std::lock_guard lock(queueMutex_);
    // Checked under queueMutex_, so two first posts cannot start two threads.
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
    queue_.push_back([this, m, v, row] { operate(m, v, row); });
    queueCv_.notify_all();
}

void MovementCommands::flush()
{
    std::unique_lock lock(queueMutex_);
    // busy_ covers an operation already taken from the queue but still running. Called from inside
    // a posted operation, this would wait for itself.
    queueCv_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void MovementCommands::run()
{
    std::unique_lock lock(queueMutex_);
    for (;;) {
        queueCv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Stopping alone does not end the loop: operations already queued still run before the
        // destructor's join returns.
        if (queue_.empty())
            return;
        auto op = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // Unlocked while the operation sleeps and writes, so that post can add to the queue
        // meanwhile.
        lock.unlock();
        op();
        lock.lock();
        busy_ = false;
        queueCv_.notify_all();
    }
}

void MovementCommands::wait(int ms)
{
    if (sleepHook)
        sleepHook(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void MovementCommands::write(const char* text)
{
    NQSerialPort::sharedNQSerialPort().sendSerialOutSLBS(text);
}

void MovementCommands::scene(int shape)
{
    if (shape > 0 && resetSceneHook)
        resetSceneHook(shape);
    if (startSceneHook)
        startSceneHook();
}

void MovementCommands::buttonOff(int row, Movement b)
{
    if (row != kNoRow && buttonOffHook)
        buttonOffHook(row, b);
}

void MovementCommands::direction(Movement d, int v, int row)
{
    const DirectionRow& r = rowOf(d);
    if (v != 0) {
        // The opposite is released by the same method with v = 0. Pressing Front while Back is on
        // writes ALE, waits 100 ms and then 50 ms, and writes AHB.
        if (rowOf(r.opposite).state->load() != 0) {
            buttonOff(row, r.opposite);
            direction(r.opposite, 0, row);
            wait(100);
        }
        StopSate = 0;
        buttonOff(row, Movement::Stop);
        wait(50);
        write(r.press);
        r.state->store(1);
        moveModeSelect = r.mode;
        ButtonON = kButtonONcount;
        scene(r.shape);
        return;
    }
    wait(50);
    write(r.release);
    r.state->store(0);
    moveModeSelect = 5;
    // Shape 1 with mode 5 stands unless a direction still on takes over. Releasing Front with Left
    // on gives shape 10 and mode 1; Fly is tested first, so it wins over both.
    int shape = 1;
    auto remains = [&](int s, int mode) {
        shape = s;
        moveModeSelect = mode;
    };
    switch (d) {
    case Movement::Front:
        if (FlyState != 0)
            remains(2, 0);
        else if (LeftState != 0)
            remains(10, 1);
        else if (RightState != 0)
            remains(7, 3);
        break;
    case Movement::Left:
    case Movement::Right:
        if (FrontState != 0)
            remains(9, 2);
        else if (BackState != 0)
            remains(6, 4);
        break;
    default: break;
    }
    scene(shape);
}

void MovementCommands::fly()
{
    wait(50);
    write("AHF50000");
    // The same text goes out for both changes, so FlyState has to record which one this was.
    FlyState = FlyState.load() == 0 ? 1 : 0;
    int shape = 1;
    if (FlyState != 0) {
        shape = 2;
        moveModeSelect = 0;
        ButtonON = kButtonONcount;
    } else if (FrontState != 0) {
        shape = 9;
        moveModeSelect = 2;
    } else if (BackState != 0) {
        shape = 6;
        moveModeSelect = 4;
    } else {
        moveModeSelect = 5;
    }
    scene(shape);
}

void MovementCommands::stop(int row)
{
    wait(50);
    const char* releases[] = {"ALB", "ALC", "ALD", "ALE"};
    for (const char* r : releases) {
        write(r);
        wait(100);
    }
    StopSate = 1;
    LeftState = 0;
    FrontState = 0;
    RightState = 0;
    BackState = 0;
    ButtonON = kButtonONcount;
    for (Movement b : {Movement::Front, Movement::Left, Movement::Right, Movement::Back, Movement::Fly})
        buttonOff(row, b);
    moveModeSelect = 5;
    // The Fly text works as a toggle, so it is sent only when FlyState is set; otherwise Stop
    // would switch Fly on.
    if (FlyState != 0) {
        FlyState = 0;
        wait(50);
        write("AHF50000");
    }
    scene(1);
}

} // namespace studio
