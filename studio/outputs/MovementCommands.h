// The six direction operations of the movement-command output: the line
// commands they write (through the serial output port, with the movement
// terminators), their waits, the mutual release of opposite directions, the
// movement state the underwater scene shows and the scene's wave resets.
//
// One lock serialises the operations with their writes and waits, so the
// worker's evaluation and the window's buttons never interleave. Buttons and
// keys post their operations, in order, to one command thread, so the main
// thread never waits.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace studio {

enum class Movement { Front, Left, Right, Back, Fly, Stop };

// The button rows of the window: the plain row, the T row; kNoRow for a
// caller without buttons (the evaluation).
inline constexpr int kPlainRow = 0, kTRow = 1, kNoRow = -1;

class MovementCommands {
public:
    static MovementCommands& shared();
    ~MovementCommands();

    // setFrontButton: .. setStopButton: (row 0) and their T twins (row 1).
    // Directions: non-zero presses, 0 releases; Fly and Stop ignore v.
    void operate(Movement m, int v, int row = kNoRow);
    // The same, run in order on the command thread.
    void post(Movement m, int v, int row);
    // Waits until every posted operation has run.
    void flush();

    // The wait between steps, in ms: a real sleep (set at load, and when unset).
    std::function<void(int ms)> sleepHook;
    // The scene: rebuild the wave in a shape, start it waving (set when the
    // scene's library loads; nothing without a scene).
    std::function<void(int shape)> resetSceneHook;
    std::function<void()> startSceneHook;
    // Switches a button of a row off (the open window's controller).
    std::function<void(int row, Movement button)> buttonOffHook;

private:
    MovementCommands() = default;
    void direction(Movement d, int v, int row);
    void fly();
    void stop(int row);
    void wait(int ms);
    void write(const char* text);
    void scene(int shape);
    void buttonOff(int row, Movement b);
    void run();

    std::recursive_mutex opMutex_;
    std::mutex queueMutex_;
    std::condition_variable queueCv_;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false, stopping_ = false;
    std::thread thread_;
};

} // namespace studio
