// The movement-command output on a pseudo-terminal held by the test as the
// output port: the direction operations (waits recorded, not slept), the
// evaluation of the switches, the underwater window and the Device tab's
// copy of the options.
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortTabDefaults.h"
#include "platform/appkit/Nib.h"
#include "studio/graphs/NQunderwaterGLView.h"
#include "studio/outputs/MovementCommands.h"
#include "studio/outputs/MovementEvaluation.h"
#include "studio/outputs/MovementOptions.h"
#include "studio/outputs/MovementState.h"
#include "studio/outputs/NQunderwaterAppController.h"
#include "studio/outputs/OutputsWiring.h"
#include "studio/shell/SetPortView.h"
#include "studio/shell/SubViewController.h"
#include "tests/support/PtyPair.h"

#include "tests/support/ControlActions.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

using namespace studio;

namespace {

// The output port opened by the product on the terminal side of a
// pseudo-terminal; the test reads the master side.
struct PtyPort {
    velmtest::PtyPair line;
    // The descriptor the product opened on the terminal side. It is separate from line.fd, and
    // this struct closes it itself.
    int fd = -1;
    PtyPort()
    {
        EXPECT_GE(line.master, 0);
        EXPECT_GE(line.fd, 0);
        fd = NQSerialPort::sharedNQSerialPort().OpenSerialOutPort(::ptsname(line.master));
        EXPECT_GE(fd, 0);
        // The port is handed to the commands through these globals, not as an argument. With the
        // return character on and the newline off, each text ends in "\r" alone, which the
        // expected strings below rely on.
        fileDescriptor5 = fd;
        openPort5 = 1;
        setReturnCharPXZ = 1;
        setNewLineCharPXZ = 0;
    }
    ~PtyPort()
    {
        // Marked closed before the descriptor really is, so that nothing sent later goes to a
        // number the system may already have given to another file.
        openPort5 = 0;
        fileDescriptor5 = -1;
        ::close(fd);
    }
    std::string drain(int waitMs = 50) { return line.drain(waitMs); }
};

// The movement states are globals shared by the tests in this process. Mode 5 is the one a Stop
// ends in, and so does a release that leaves nothing pressed.
void resetMovementState()
{
    for (auto* s : {&FrontState, &BackState, &LeftState, &RightState, &FlyState, &StopSate})
        *s = 0;
    moveModeSelect = 5;
}

// Records the waits and scene resets of the shared commands.
struct Recorder {
    // Posted operations call the hooks on the command thread, so the lists are filled under a
    // lock. The tests read them only after a synchronous operate has returned.
    std::mutex m;
    std::vector<int> waits, shapes;
    // Takes over the hooks of the shared commands, so only one Recorder can be active at a time.
    // It also clears the movement states: a test that needs a direction held must set it after
    // creating the Recorder, not before.
    Recorder()
    {
        auto& c = MovementCommands::shared();
        c.sleepHook = [this](int ms) {
            std::lock_guard l(m);
            waits.push_back(ms);
        };
        c.resetSceneHook = [this](int shape) {
            std::lock_guard l(m);
            shapes.push_back(shape);
        };
        c.startSceneHook = [] {};
        resetMovementState();
    }
    ~Recorder()
    {
        auto& c = MovementCommands::shared();
        // Waits for queued operations first. The hooks capture this object, so one still running
        // after the destructor would write into destroyed lists.
        c.flush();
        c.sleepHook = nullptr;
        c.resetSceneHook = nullptr;
        c.startSceneHook = nullptr;
    }
};

} // namespace

TEST(MovementCommands, DirectionFlyAndStopOperations)
{
    PtyPort port;
    auto& c = MovementCommands::shared();
    {
        Recorder r;
        // Back is held, so pressing Front must release it first: "ALE" goes out before "AHB", and
        // BackState drops to 0. Two texts come with three waits, 50, 100 and 50.
        BackState = 1;
        c.operate(Movement::Front, 1);
        EXPECT_EQ(port.drain(), "ALE\rAHB\r");
        EXPECT_EQ(r.waits, (std::vector<int>{50, 100, 50}));
        EXPECT_EQ(BackState.load(), 0);
        EXPECT_EQ(FrontState.load(), 1);
        EXPECT_EQ(moveModeSelect.load(), 2);
        EXPECT_EQ(ButtonON.load(), 10);
        EXPECT_EQ(r.shapes, (std::vector<int>{1, 9}));
    }
    {
        Recorder r;
        // With Fly on as well, Stop sends five texts: the four releases in the fixed order B, C,
        // D, E, then the Fly text, which turns Fly off. The waits keep the same pattern, 50 at
        // both ends and 100 four times between. The value 0 does not make it a release: StopSate
        // still becomes 1.
        FlyState = 1;
        FrontState = LeftState = RightState = BackState = 1;
        c.operate(Movement::Stop, 0);
        EXPECT_EQ(port.drain(), "ALB\rALC\rALD\rALE\rAHF50000\r");
        EXPECT_EQ(r.waits, (std::vector<int>{50, 100, 100, 100, 100, 50}));
        for (auto* s : {&FrontState, &BackState, &LeftState, &RightState, &FlyState})
            EXPECT_EQ(s->load(), 0);
        EXPECT_EQ(StopSate.load(), 1);
        EXPECT_EQ(moveModeSelect.load(), 5);
    }
    // Fly has one text for both values and flips its state each time. Two operations therefore end
    // where they began, for instance 1, 0, 1, whatever values were passed.
    for (int fly : {0, 1}) {
        Recorder r;
        FlyState = fly;
        c.operate(Movement::Fly, 1);
        c.operate(Movement::Fly, 0);
        EXPECT_EQ(port.drain(), "AHF50000\rAHF50000\r");
        EXPECT_EQ(FlyState.load(), fly);
    }
    // Releases: what remains pressed decides the shape and mode.
    const struct {
        Movement released;
        int leftState;
        int shape, mode;
    } releases[] = {{Movement::Front, 1, 10, 1}, {Movement::Back, 1, 1, 5}, {Movement::Front, 0, 1, 5}};
    // Left still held matters after Front is released (shape 10, mode 1) but not after Back is
    // (shape 1, mode 5). Only the last shape is compared, since an operation may reset the scene
    // more than once.
    for (const auto& t : releases) {
        Recorder r;
        LeftState = t.leftState;
        c.operate(t.released, 0);
        port.drain();
        ASSERT_FALSE(r.shapes.empty());
        EXPECT_EQ(r.shapes.back(), t.shape);
        EXPECT_EQ(moveModeSelect.load(), t.mode);
    }
    {
        Recorder r;
        // Both end characters on give "\r\n", in that order. The flag goes back to 0 afterwards
        // because the next block uses the same port.
        setNewLineCharPXZ = 1;
        c.operate(Movement::Right, 1);
        c.operate(Movement::Right, 0);
        EXPECT_EQ(port.drain(), "AHD\r\nALD\r\n");
        setNewLineCharPXZ = 0;
    }
    // A closed port writes nothing; the state still follows.
    {
        Recorder r;
        openPort5 = 0;
        c.operate(Movement::Left, 1);
        EXPECT_EQ(LeftState.load(), 1);
        openPort5 = 1;
        EXPECT_EQ(port.drain(), "");
    }
}

TEST(MovementCommands, PostedOperationsRunInOrderAndNeverInterleave)
{
    PtyPort port;
    auto& c = MovementCommands::shared();
    resetMovementState();
    // The caller does not wait for the operations: they are held until both
    // posts are back, so a caller that ran or awaited them would be noticed
    // (on its own thread at once, else when the hold gives up).
    std::mutex holdMutex;
    // released is guarded by holdMutex, while callerWaited is atomic because it can be set on
    // either thread and is read without the lock.
    std::condition_variable holdCv;
    bool released = false;
    std::atomic<bool> callerWaited{false};
    const auto caller = std::this_thread::get_id();
    // Real (short) waits after that, so two callers overlap in time.
    c.sleepHook = [&](int ms) {
        // An operation run on the posting thread must not wait for the hold: that thread is the
        // one that ends it. It only leaves its mark and goes on.
        if (std::this_thread::get_id() == caller) {
            callerWaited = true;
        } else {
            std::unique_lock lock(holdMutex);
            // Gives up after 30 s and ends the hold itself, so a post that blocks its caller
            // becomes a failed check instead of a hang, and later waits do not each take another
            // 30 s.
            if (!holdCv.wait_for(lock, std::chrono::seconds(30), [&] { return released; })) {
                callerWaited = true;
                released = true;
            }
        }
        // Integer division: the usual waits of 50 and 100 ms become 2 and 4 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms / 25));
    };
    c.post(Movement::Stop, 1, kPlainRow);
    c.post(Movement::Front, 1, kPlainRow);
    {
        std::lock_guard lock(holdMutex);
        released = true;
    }
    holdCv.notify_all();
    EXPECT_FALSE(callerWaited) << "the caller waited for the posted operations";
    // A direct operate from a third thread competes with the two posted operations for the same
    // port. If the operations were not kept apart, its bytes could land between Stop's releases.
    std::thread worker([&c] { c.operate(Movement::Back, 1); });
    worker.join();
    // The join covers only the worker's own operation; the posted ones may still be running. They
    // must end before the hook is removed and before the locals it captures by reference go out of
    // scope.
    c.flush();
    c.sleepHook = nullptr;
    const std::string got = port.drain();
    // Stop's four releases stay together; Front follows Stop.
    const auto stopAt = got.find("ALB\rALC\rALD\rALE\r");
    ASSERT_NE(stopAt, std::string::npos) << got;
    const auto frontAt = got.find("AHB\r");
    ASSERT_NE(frontAt, std::string::npos) << got;
    EXPECT_GT(frontAt, stopAt);
    // Back's place is not fixed, since it may run before, between or after the posted operations.
    // Only its presence is checked.
    EXPECT_NE(got.find("AHE\r"), std::string::npos) << got;
}

// ---- evaluation ----

TEST(MovementEvaluation, BandPeaksAndConditions)
{
    // Nine equal peaks would all become 1 if they were simply divided by the largest. Peaks this
    // small must come out at the floor of 0.0001 instead, so that silence does not look like a
    // full band.
    std::array<float, 9> quiet{};
    quiet.fill(0.000001f);
    normaliseBandPeaks(quiet);
    for (float v : quiet)
        EXPECT_FLOAT_EQ(v, 0.0001f);
    // The largest peak is 6, so 3 becomes 3 / 6 = 0.5 and both bands at 6 become exactly 1. The
    // negative value is raised to the floor of 0.0001.
    std::array<float, 9> side{3.0f, 0.0f, 6.0f, 6.0f, 1.5f, -2.0f, 0.0000001f, 2.0f, 1.0f};
    normaliseBandPeaks(side);
    EXPECT_EQ(side[2], 1.0f);
    EXPECT_EQ(side[3], 1.0f);
    EXPECT_FLOAT_EQ(side[0], 0.5f);
    EXPECT_FLOAT_EQ(side[5], 0.0001f);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Around v = 10, codes 6, 7, 9 and 10 accept x up to but not including v + 1, v + 2, v + 5 and
    // v + 10: 10.9 holds for code 6 and 11.0 does not. Codes outside the table, here 11 and -1,
    // and a NaN hold nothing.
    const struct {
        int code;
        double x, v;
        int holds;
    } cases[] = {{0, 5, 5, 1},    {1, 5, 5, 0},      {2, 56, 55, 1},  {2, 55, 55, 0},    {3, 4, 5, 1},
                 {4, 5, 5, 1},    {5, 6, 5, 0},      {6, 10.9, 10, 1}, {6, 11.0, 10, 0}, {7, 11.9, 10, 1},
                 {7, 12.0, 10, 0}, {8, 12.9, 10, 1}, {9, 14.9, 10, 1}, {9, 15, 10, 0},   {10, 19.9, 10, 1},
                 {10, 20, 10, 0}, {11, 5, 5, 0},     {-1, 5, 5, 0},   {2, nan, 1, 0}};
    for (const auto& t : cases)
        EXPECT_EQ(SLCondition(t.code, t.x, t.v), t.holds) << t.code << " " << t.x << " " << t.v;
}

namespace {

struct Presses {
    std::vector<std::pair<Movement, int>> got;
    MovementPress fn()
    {
        // The callback keeps a pointer to this object, so the Presses must outlive each evaluation
        // it is passed to.
        return [this](Movement m, int v) { got.emplace_back(m, v); };
    }
};

// Only switch n on for pair 0, with its code, value and release option.
void onlySwitch(int n, int code, int value, int release)
{
    // Must come first: the defaults switch off all nine switches of each pair and would overwrite
    // the values written below.
    applyMovementDefaults();
    brainChannelPXZ = 0;
    OptionOutputSendBSPXZ[n][0] = 1;
    BSConditionPXZ[n][0] = code;
    OptionOutputSendBSPPXintZ[n][0] = value;
    OptionOutputElsePXZ[n][0] = release;
}

MovementInputs alphaLeads()
{
    // Both sides have their peak in band 3 and 0 in the others, so none of the slower bands 0 to 2
    // leads and switch 3 is not held back.
    MovementInputs in;
    in.bandsL[3] = in.bandsR[3] = 10.0f;
    return in;
}

} // namespace

TEST(MovementEvaluation, EdgesPressOnceAndReleaseOnlyWhenAsked)
{
    for (int release : {0, 1}) {
        onlySwitch(0, 2, 55, release);
        Presses p;
        MovementInputs in = alphaLeads();
        // With code 2 and value 55 the condition is count > 55. The first 55 does nothing, 56
        // presses, 57 is still on and must not press again, the next 55 is the falling edge, and
        // the last one is no edge at all.
        for (float count : {55.0f, 56.0f, 57.0f, 55.0f, 55.0f}) {
            in.coherenceCount[0] = count;
            evaluateMovement(in, p.fn());
        }
        std::vector<std::pair<Movement, int>> want{{Movement::Front, 1}};
        if (release)
            want.emplace_back(Movement::Front, 0);
        EXPECT_EQ(p.got, want) << release;
        EXPECT_FLOAT_EQ(NumberOut[4].load(), 55.0f);
    }
    // Codes 11..21 test the second count.
    onlySwitch(8, 13, 5, 0);
    Presses p;
    MovementInputs in = alphaLeads();
    // Code 13 is code 2 applied to the second count: 9 > 5 presses. The first count's 2 would not,
    // so a mix-up of the two counts shows here.
    in.fftCount[0] = 2;
    in.fftCount[1] = 9;
    evaluateMovement(in, p.fn());
    EXPECT_EQ(p.got, (std::vector<std::pair<Movement, int>>{{Movement::Front, 1}}));
}

TEST(MovementEvaluation, BalanceGateSumsAndPairsWithoutSources)
{
    {
        onlySwitch(2, 1, 0, 1);
        MovementInputs in = alphaLeads();
        // L - R = 1 is not more than 1, so the sides count as balanced: the state is 2 and, with
        // the release option on, both Right and Left are released.
        in.deltaL = 11.0f;
        in.deltaR = 10.0f;
        Presses p;
        evaluateMovement(in, p.fn());
        EXPECT_EQ(sendCharZZ[2].load(), 2);
        EXPECT_EQ(p.got, (std::vector<std::pair<Movement, int>>{{Movement::Right, 0}, {Movement::Left, 0}}));
        in.deltaL = 13.0f;  // L - R = 3 > 1
        evaluateMovement(in, p.fn());
        EXPECT_EQ(sendCharZZ[2].load(), 0);
        EXPECT_EQ(p.got.back(), std::make_pair(Movement::Left, 1));
    }
    {
        // BS3 waits while eye, delta or theta leads a side.
        onlySwitch(3, 2, 9, 0);
        MovementInputs in = alphaLeads();
        in.betaL = in.betaR = 10.0f;
        for (int slow : {0, 1, 2}) {
            MovementInputs held = in;
            // One side is enough to hold it: 20 on the right exceeds the 10 in band 3, while the
            // left side is unchanged. Beta at 10 already meets the condition > 9, so only the gate
            // can explain the missing press.
            held.bandsR[slow] = 20.0f;
            Presses p;
            evaluateMovement(held, p.fn());
            EXPECT_TRUE(p.got.empty()) << slow;
        }
        Presses p;
        evaluateMovement(in, p.fn());
        EXPECT_EQ(p.got, (std::vector<std::pair<Movement, int>>{{Movement::Left, 1}}));
    }
    {
        // A sum that is not finite holds nothing and shows 0.
        onlySwitch(5, 1, 20, 0);
        MovementInputs in = alphaLeads();
        // Infinity would pass a plain comparison with 20. If it counted as holding, the switch
        // would already be on at the next tick, and 15 + 15 = 30 would bring no edge and no press.
        in.lowL = std::numeric_limits<float>::infinity();
        Presses p;
        evaluateMovement(in, p.fn());
        EXPECT_TRUE(p.got.empty());
        EXPECT_EQ(NumberOut[8].load(), 0.0f);
        in.lowL = 15.0f;
        in.lowR = 15.0f;
        evaluateMovement(in, p.fn());
        EXPECT_EQ(p.got, (std::vector<std::pair<Movement, int>>{{Movement::Back, 1}}));
        EXPECT_FLOAT_EQ(NumberOut[8].load(), 30.0f);
        EXPECT_FLOAT_EQ(NumberOut[9].load(), 10.0f);
    }
    {
        // Pairs above 4 have no sources: their states are 0.
        onlySwitch(6, 2, 20, 0);
        // onlySwitch sets up pair 0, so the switches of pair 6 are set here. Its default value is
        // 20 and the low sum given is 200, yet nothing may be pressed.
        for (int n = 0; n < 9; ++n)
            OptionOutputSendBSPXZ[n][6] = n == 6;
        BSConditionPXZ[6][6] = 2;
        brainChannelPXZ = 6;
        MovementInputs in = alphaLeads();
        in.pair = 6;
        in.lowL = in.lowR = 100.0f;
        Presses p;
        evaluateMovement(in, p.fn());
        EXPECT_TRUE(p.got.empty());
        const MovementInputs read = readMovementInputs(6);
        EXPECT_EQ(read.pair, 6);
        EXPECT_EQ(read.lowL, 0.0f);
        EXPECT_EQ(read.betaR, 0.0f);
        brainChannelPXZ = 0;
    }
}

TEST(MovementEvaluation, StabilityHistory)
{
    resetMovementEvaluation();
    // Drain a cycle a previous test may have left open.
    peakDetectM(0, 0, 0);
    peakDetectCondition(0, 1);
    // A length of 6 needs seven records, the current one and six before it. The second cycle shows
    // that a hit starts the count afresh: without that, its first record would already succeed.
    for (int cycle = 0; cycle < 2; ++cycle)
        for (int i = 1; i <= 7; ++i) {
            peakDetectM(6, 20.0f, 20.0f);
            EXPECT_EQ(peakDetectCondition(6, 1), i == 7) << i;
            // A second test in the same tick gets false.
            EXPECT_FALSE(peakDetectCondition(6, 1));
        }
    // Length 0 needs a single record, so each tick succeeds, even with both peaks at 0.
    for (int i = 0; i < 3; ++i) {
        peakDetectM(0, 0.0f, 0.0f);
        EXPECT_TRUE(peakDetectCondition(0, 1));
    }
    // 13 Hz and 30 Hz are not recorded: the slot keeps 0 and breaks stability.
    for (float edge : {13.0f, 30.0f}) {
        peakDetectM(1, 20.0f, 20.0f);
        peakDetectM(1, edge, edge);
        EXPECT_FALSE(peakDetectCondition(1, 5)) << edge;
    }
    // A length beyond the 65-entry history is held to 64.
    for (int i = 1; i <= 65; ++i) {
        peakDetectM(1000, 20.0f, 20.0f);
        EXPECT_EQ(peakDetectCondition(1000, 1), i == 65) << i;
    }
}

// ---- the window and the Device tab ----

namespace {

// A null parent or an unknown name is recorded as a failure under that name and gives null; the
// test itself goes on.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w ? w->findChild<T*>(QLatin1String(name)) : nullptr;
    EXPECT_TRUE(c) << name;
    return c;
}

using controlactions::choose;
using controlactions::click;
using controlactions::type;

QWidget* openUnderwater()
{
    // Both registrations come before the load, which needs the classes to build the window's own
    // objects. The caller owns the returned window and deletes it.
    registerUnderwaterNibClasses();
    registerUnderwaterControllerNibClass();
    QWidget* w = platform::appkit::loadNibNamed(QStringLiteral("NQunderwater"), nullptr);
    EXPECT_TRUE(w);
    return w;
}

} // namespace

TEST(UnderwaterWindow, StartUpValuesSurviveReopeningAndControlsWrite)
{
    wireOutputs();
    NQunderwaterAppController::sharedNQunderwaterAppController().initSL();
    // Start-up values (applied once; a test before may have changed them).
    applyMovementDefaults();
    const struct {
        const char* text;
        int value, code;
    } table[9] = {{"AHB, ALB", 55, 2},
                  {"AHB, ALB", 6, 11},
                  {"AHC, ALC, AHD, ALD", 0, 3},
                  {"AHB50000, AHC50000, AHD50000", 9, 3},
                  {"AHF50000", 20, 2},
                  {"AHB50000, AHC50000, AHD50000", 20, 2},
                  {"AHF50000, AHB50000", 20, 2},
                  {"AHC50000, AHD50000", 20, 2},
                  {"AHB, ALB", 55, 13}};
    // The start-up table is the same for each pair, and all switches start off.
    for (int k = 0; k < kBrainChannels; ++k)
        for (int n = 0; n < 9; ++n) {
            EXPECT_EQ(optionOutputSendBSPPXstrZ(n, k), table[n].text);
            EXPECT_EQ(OptionOutputSendBSPPXintZ[n][k].load(), table[n].value);
            EXPECT_EQ(BSConditionPXZ[n][k].load(), table[n].code);
            EXPECT_EQ(OptionOutputSendBSPXZ[n][k].load(), 0);
        }
    EXPECT_EQ(SerialOutTimingPXZ.load(), 3);

    PtyPort port;
    QPointer<QWidget> w = openUnderwater();
    ASSERT_TRUE(w);
    EXPECT_EQ(child<QLineEdit>(w, "OptionOutputSendBS3Str")->text(), QStringLiteral("AHB50000, AHC50000, AHD50000"));
    EXPECT_EQ(child<QComboBox>(w, "popupSerialOutputTiming")->currentIndex(), 3);
    EXPECT_TRUE(child<QAbstractButton>(w, "setReturnChar")->isChecked());
    click(child<QAbstractButton>(w, "setOptionOutputSendBS3"));
    EXPECT_EQ(port.drain(), "AHB50000, AHC50000, AHD50000\r");
    // The second click switches it off, which sends nothing. It also keeps the reopened window
    // below from sending this text.
    click(child<QAbstractButton>(w, "setOptionOutputSendBS3"));
    EXPECT_EQ(port.drain(), "");
    type(child<QLineEdit>(w, "OptionOutputSendBS5Int"), QStringLiteral("42"));
    // A long text is kept whole.
    type(child<QLineEdit>(w, "OptionOutputSendBS4Str"), QString(600, QLatin1Char('x')));
    EXPECT_EQ(optionOutputSendBSPPXstrZ(4, 0), std::string(600, 'x'));
    choose(child<QComboBox>(w, "popupBS5Condition"), 4);
    delete w.data();

    // Reopening shows the current values, not the defaults.
    w = openUnderwater();
    ASSERT_TRUE(w);
    EXPECT_EQ(child<QLineEdit>(w, "OptionOutputSendBS5Int")->text(), QStringLiteral("42"));
    EXPECT_EQ(child<QComboBox>(w, "popupBS5Condition")->currentIndex(), 4);
    EXPECT_EQ(OptionOutputSendBSPPXintZ[5][0].load(), 42);

    // Direction buttons run on the command thread; Stop switches the row off.
    Recorder r;
    click(child<QAbstractButton>(w, "setFrontButton"));
    click(child<QAbstractButton>(w, "setStopButton"));
    MovementCommands::shared().flush();
    // flush ends the commands, but a button changes on this thread. The wait runs the event loop
    // so that a queued update can arrive before the check.
    QTest::qWait(50);
    EXPECT_EQ(port.drain(), "AHB\rALB\rALC\rALD\rALE\r");
    EXPECT_FALSE(child<QAbstractButton>(w, "setFrontButton")->isChecked());
    EXPECT_EQ(StopSate.load(), 1);
    // The scene's keys press through the shared controller; other keys only log.
    auto* view = child<NQunderwaterGLView>(w, "_glView");
    ASSERT_TRUE(view);
    // 0x7E, 0x00 and 0x7B press Front, Fly and Left; 0x2B adds no bytes. Left does not release
    // Front, as the two are not opposites.
    for (int code : {0x7E, 0x00, 0x2B, 0x7B})
        view->getKey(code);
    MovementCommands::shared().flush();
    EXPECT_EQ(port.drain(), "AHB\rAHF50000\rAHC\r");
    EXPECT_EQ(FlyState.load(), 1);
    delete w.data();
}

TEST(UnderwaterWindow, OpeningSendsTheTextOfEverySwitchThatIsOnWhileThePortIsOpen)
{
    wireOutputs();
    // Options as a settings file left them: switches 2 and 5 of the first pair on.
    NQunderwaterAppController::sharedNQunderwaterAppController();
    // Kept to be put back at the end, since the flag is shared with the other tests.
    const int fromFile = openfromFileOutputPortPXZ.load();
    openfromFileOutputPortPXZ = 1;
    brainChannelPXZ = 0;
    OptionOutputSendBSPXZ[2][0] = 1;
    OptionOutputSendBSPXZ[5][0] = 1;
    const std::string both = optionOutputSendBSPPXstrZ(2, 0) + "\r" + optionOutputSendBSPPXstrZ(5, 0) + "\r";
    {
        // The block limits the port's life: the last opening, after it, finds the output port
        // closed.
        PtyPort port;
        QPointer<QWidget> w = openUnderwater();
        ASSERT_TRUE(w);
        // The new controller's start-up refresh, then its wake-up refresh;
        // each sends through the switches and again through the pair.
        EXPECT_EQ(port.drain(), both + both + both + both);
        EXPECT_TRUE(child<QAbstractButton>(w, "setOptionOutputSendBS5")->isChecked());
        EXPECT_FALSE(child<QAbstractButton>(w, "setOptionOutputSendBS4")->isChecked());
        delete w.data();
        // Switched off, a switch sends nothing when the window opens.
        OptionOutputSendBSPXZ[2][0] = 0;
        w = openUnderwater();
        ASSERT_TRUE(w);
        const std::string five = optionOutputSendBSPPXstrZ(5, 0) + "\r";
        EXPECT_EQ(port.drain(), five + five + five + five);
        delete w.data();
    }
    // With the output port closed nothing goes out and nothing fails.
    QPointer<QWidget> w = openUnderwater();
    ASSERT_TRUE(w);
    EXPECT_TRUE(child<QAbstractButton>(w, "setOptionOutputSendBS5")->isChecked());
    delete w.data();
    OptionOutputSendBSPXZ[5][0] = 0;
    openfromFileOutputPortPXZ = fromFile;
}

TEST(PortTabCopy, SwitchesEntriesAndDirectionButtons)
{
    PtyPort port;
    registerSetPortViewNibClass();
    auto owner = std::make_unique<SubViewController>("SetPort", nullptr);
    QPointer<QWidget> pane = owner->view();
    ASSERT_TRUE(pane);
    // Throws away anything sent by opening the pane, so that each check below sees only its own
    // click.
    port.drain();
    const char* buttons[] = {"setFrontButton", "setLeftButton", "setRightButton", "setBackButton", "setFlyButton"};
    const char* texts[] = {"AHB50000\r", "AHC50000\r", "AHD50000\r", "AHE50000\r", "AHF50000\r"};
    for (int i = 0; i < 5; ++i)
        for (int twice = 0; twice < 2; ++twice) {
            click(child<QAbstractButton>(pane, buttons[i]));
            EXPECT_EQ(port.drain(), texts[i]);
        }
    click(child<QAbstractButton>(pane, "setOptionOutputSendBS3"));
    EXPECT_EQ(port.drain(), "AHB50000, AHC50000, AHD50000\r");
    click(child<QAbstractButton>(pane, "setOptionOutputSendBS3"));
    EXPECT_EQ(port.drain(), "");
    // Set directly for pair 1 while pair 0 is shown, so nothing goes out yet. Choosing pair 1 then
    // sends the texts of its switches in ascending order, 2 before 5. This copy has its own texts,
    // unlike the window's for the same switches.
    OptionOutputSendBSPX[2][1] = 1;
    OptionOutputSendBSPX[5][1] = 1;
    choose(child<QComboBox>(pane, "popupBrainChannel"), 1);
    EXPECT_EQ(port.drain(), "AHC50000, AHD50000\rAHB50000, AHC50000, AHD50000\r");
    type(child<QLineEdit>(pane, "OptionOutputSendBS0Int"), QStringLiteral("77"));
    EXPECT_EQ(OptionOutputSendBSPPXint[0][1].load(), 77);
    choose(child<QComboBox>(pane, "popupBrainChannel"), 0);
    port.drain();
    owner.reset();

    // Opening the pane again shows the copy as it stands and writes nothing.
    auto again = std::make_unique<SubViewController>("SetPort", nullptr);
    pane = again->view();
    ASSERT_TRUE(pane);
    EXPECT_EQ(port.drain(), "");
    EXPECT_EQ(child<QComboBox>(pane, "popupBrainChannel")->currentIndex(), 0);
    // The 77 was typed while pair 1 was chosen, so pair 0 still shows this copy's default of 50.
    EXPECT_EQ(child<QLineEdit>(pane, "OptionOutputSendBS0Int")->text(), QStringLiteral("50"));
    EXPECT_EQ(child<QLineEdit>(pane, "OptionOutputSendBS8Str")->text(), QStringLiteral("AHB, AHC, AHD"));
    choose(child<QComboBox>(pane, "popupBrainChannel"), 1);
    EXPECT_EQ(child<QLineEdit>(pane, "OptionOutputSendBS0Int")->text(), QStringLiteral("77"));
    EXPECT_TRUE(child<QAbstractButton>(pane, "setOptionOutputSendBS2")->isChecked());
    port.drain();
    choose(child<QComboBox>(pane, "popupBrainChannel"), 0);
    // The copy outlives the pane, so the switches are cleared by hand for whatever test runs next.
    OptionOutputSendBSPX[2][1] = 0;
    OptionOutputSendBSPX[5][1] = 0;
}
