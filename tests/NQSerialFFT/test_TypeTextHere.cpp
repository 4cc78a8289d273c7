// The transport and its playback clock, driven by a fake wall clock.
#include "NQSerialFFT/TypeTextHere.h"

#include "NQSerialFFT/NQSerialPort.h"

#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace studio;

namespace {

class TypeTextHereTest : public ::testing::Test {
protected:
    TypeTextHere& panel = TypeTextHere::sharedTypeTextHere();
    double now = 1000.0;

    void SetUp() override
    {
        setClockSourceForTesting([this] { return now; });
        NQSerialPort::sharedNQSerialPort().initMalloc(432000);
        SampleSpeed = 120;
        maxploop = 432000;
        ploop = 0;
        ploopStart = 0;
        setPauseX = 0;
        setRecModeX = 1;
        setRecX = 1;
        setPlayX = 0;
        setLoopModeX = 0;
        setupSlider = 1;
        tlongE = 2;
        ploopSyncX = 0;
        OpenQT = 0;
        AutoSaveX = 0;
        TimeSlider = 0.0;
        StartTimeDouble = now;
        PauseTimeDouble = now;
        waitTime = 0.0;
    }
    void TearDown() override { setClockSourceForTesting(nullptr); }
};

} // namespace

TEST_F(TypeTextHereTest, ClockGivesThePositionAtEachSpeed)
{
    struct Case {
        int speed;
        int position;
    } cases[] = {{2, 1200}, {0, 300}, {9, 24000}, {1, 600}, {8, 12000},
                 // Out of the table (a loaded document may carry any value): real time.
                 {10, 1200}, {-1, 1200}, {1000, 1200}};
    now = 1010.0;
    for (auto c : cases) {
        SCOPED_TRACE(c.speed);
        tlongE = c.speed;
        EXPECT_EQ(panel.getLengthofTime(), c.position);
    }
    // The anchor's own position, and a clock behind the anchor.
    tlongE = 2;
    TimeSlider = 5.0;
    now = 1000.0;
    EXPECT_EQ(panel.getLengthofTime(), 600);
    TimeSlider = 0.0;
    now = 990.0;
    EXPECT_EQ(panel.getLengthofTime(), 0);
}

TEST_F(TypeTextHereTest, ShortPausesBookNothingLongerOnesCountInFull)
{
    struct Case {
        double pause;
        double booked;
    } cases[] = {{0.005, 0.0}, {0.02, 0.02}, {2.5, 2.5}};
    for (auto c : cases) {
        SCOPED_TRACE(c.pause);
        SetUp();
        panel.setselectsetPause();  // pause
        EXPECT_EQ(setPauseX.load(), 1);
        now += c.pause;
        panel.setselectsetPause();  // run again
        EXPECT_EQ(setPauseX.load(), 0);
        EXPECT_NEAR(waitTime.load(), c.booked, 1e-9);
    }
    // The booked time holds the clock back.
    SetUp();
    panel.setselectsetPause();
    now += 4.0;
    panel.setselectsetPause();
    now += 6.0;
    EXPECT_EQ(panel.getLengthofTime(), 720);
}

namespace {

// One thing a user does to the transport, or time passing.
enum class Op { Record, Pause, Play, Loop, GoToSecond, Wait };
struct Step {
    Op op;
    double seconds = 0;
};

// What the store holds at index i once recorded: a value no other index has.
constexpr int32_t recordedValue(long i) { return 7000 + static_cast<int32_t>(i); }

} // namespace

// Sequences as a user runs them, checked by the samples playback reaches. The
// clock starts anchored at the start of the process, as in the program.
TEST_F(TypeTextHereTest, PlayAfterRecordingPlaysTheRecording)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // After so many seconds of play (ticks every quarter second), the
        // index of the recorded sample played; -1: nothing plays, paused.
        std::vector<std::pair<double, long>> played;
        long storeSamples = 432000;
    } cases[] = {
        {"record, stop, play", {{Op::Record, 10}, {Op::Pause}, {Op::Wait, 7}, {Op::Play}}, {{0, 0}, {1, 120}, {5, 600}, {9.5, 1140}}},
        {"record, play", {{Op::Record, 10}, {Op::Play}}, {{0, 0}, {2, 240}, {9, 1080}}},
        {"record, stop, go to 4 s, play", {{Op::Record, 10}, {Op::Pause}, {Op::GoToSecond, 4}, {Op::Play}}, {{0, 480}, {1, 600}}},
        // Played to the end of the store, Play again: from the beginning.
        {"play at the end", {{Op::Record, 10}, {Op::Play}, {Op::Wait, 12}, {Op::Play}}, {{0, 0}, {3, 360}}, 1200},
        {"play to the end", {{Op::Record, 10}, {Op::Play}}, {{9.5, 1140}, {10.5, -1}, {20, -1}}, 1200},
        // A pause in play mode goes on where it stopped.
        {"play, pause, play", {{Op::Record, 10}, {Op::Play}, {Op::Wait, 3}, {Op::Pause}, {Op::Wait, 30}, {Op::Play}}, {{0, 360}, {2, 600}}},
        {"loop", {{Op::Record, 10}, {Op::Loop}, {Op::Play}}, {{9.5, 1140}, {11, 120}, {22, 240}}, 1200},
        // A recording shorter than the store (an hour's by default): playback
        // stops or loops at its end, not in the empty samples after it.
        {"play to the end of a short recording", {{Op::Record, 10}, {Op::Play}}, {{9.5, 1140}, {10.5, -1}, {20, -1}}},
        {"loop a short recording", {{Op::Record, 10}, {Op::Loop}, {Op::Play}}, {{9.5, 1140}, {11, 120}, {22, 240}}},
        {"play at the end of a short recording", {{Op::Record, 10}, {Op::Play}, {Op::Wait, 12}, {Op::Play}}, {{0, 0}, {3, 360}}},
    };
    auto& port = NQSerialPort::sharedNQSerialPort();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        StartTimeDouble = 0.0;
        maxploop = static_cast<int>(c.storeSamples);
        port.initMalloc(c.storeSamples);
        setRecordedEnd(0);
        auto tick = [&] {
            now += 0.25;
            if (setPauseX == 0 && setRecModeX == 0)
                port.getFromPortNew();
        };
        for (const Step& step : c.steps) {
            switch (step.op) {
            case Op::Record:  // as the reader does: store at ploop, move on
                for (long i = 0; i < static_cast<long>(step.seconds * 120); ++i) {
                    const long at = ploop;
                    port.putIntToBuffer(1, at, recordedValue(at));
                    ploop = static_cast<int>(at + 1);
                    noteRecordedTo(at + 1);
                    if (ploop >= maxploop) {  // a full store stops the recording
                        setPauseX = 1;
                        break;
                    }
                    if (i % 30 == 0)
                        now += 0.25;
                }
                break;
            case Op::Pause: panel.setselectsetPause(); break;
            case Op::Play: panel.SetselectsetPlay(); break;
            case Op::Loop: panel.setLoopModeXTo(1); break;
            case Op::GoToSecond:
                ploopZZZ = static_cast<int>(step.seconds * 120);
                panel.setTimeSliderNowQ();
                break;
            case Op::Wait:
                for (double t = 0; t < step.seconds; t += 0.25)
                    tick();
                break;
            }
        }
        double played = 0;
        for (auto [seconds, index] : c.played) {
            while (played + 1e-9 < seconds) {
                tick();
                played += 0.25;
            }
            if (setPauseX == 0 && setRecModeX == 0)
                port.getFromPortNew();  // the worker's step at this very moment
            SCOPED_TRACE(seconds);
            if (index < 0) {
                EXPECT_EQ(setPauseX.load(), 1);
                EXPECT_EQ(ploop.load(), recordedEnd()) << "the position stops at the recording's end";
                continue;
            }
            EXPECT_EQ(setPauseX.load(), 0);
            EXPECT_EQ(setRecModeX.load(), 0);
            EXPECT_EQ(port.getIntFromBuffer(1, ploop), recordedValue(index)) << "at " << ploop.load();
        }
    }
    port.initMalloc(432000);
    maxploop = 432000;
    setRecordedEnd(0);
}

TEST_F(TypeTextHereTest, SetPauseToggles)
{
    int shutdowns = 0;
    panel.sendMidiShutDownHook = [&] { ++shutdowns; };
    panel.setPause(1);
    EXPECT_EQ(setPauseX.load(), 1);
    panel.setPause(1);
    EXPECT_EQ(setPauseX.load(), 0);
    EXPECT_EQ(shutdowns, 1);
    panel.sendMidiShutDownHook = nullptr;
}

TEST(TimeText, Formats)
{
    struct Case {
        long p;
        long rate;
        bool space;
        const char* text;
    } cases[] = {{0, 120, true, " 00:00:00.000"},      {432000, 120, true, " 01:00:00.000"},
                 {150, 120, false, "00:00:01.250"},    {1, 1920, true, " 00:00:00.000"},
                 {864000 * 3, 120, true, " 06:00:00.000"}, {-5, 120, true, " 00:00:00.000"}};
    for (auto c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_EQ(timeText(c.p, c.rate, c.space), c.text);
    }
}

TEST_F(TypeTextHereTest, StepperMovesByWholeSecondsWithinTheStore)
{
    struct Case {
        int from;
        int start;
        int step;
        int to;
    } cases[] = {{250, 0, 0, 240}, {431999, 0, 1, 432000}, {250, 200, -1, 200}, {1000, 0, 5000, 432000}};
    for (auto c : cases) {
        SCOPED_TRACE(c.from);
        SetUp();
        ploop = c.from;
        ploopStart = c.start;
        panel.setSetDatepicker(c.step);
        EXPECT_EQ(ploop.load(), c.to);
        EXPECT_EQ(setPauseX.load(), 1);  // the first change pauses and re-anchors
        EXPECT_NEAR(TimeSlider.load(), c.to / 120.0, 1e-3);
    }
    SetUp();
    ploop = 50;
    panel.setSetDatepickerStart(-100);
    EXPECT_EQ(ploopStart.load(), 0);
    panel.setSetDatepickerStart(2);
    EXPECT_EQ(ploopStart.load(), 240);
    EXPECT_EQ(ploop.load(), 240);
}

TEST_F(TypeTextHereTest, JumpKeepsPauseStateAndSelectsPlayOutsideRecordMode)
{
    struct Case {
        int paused;
        int recMode;
    } cases[] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.paused * 10 + c.recMode);
        SetUp();
        setPauseX = c.paused;
        setRecModeX = c.recMode;
        ploopZZZ = 1200;
        platform::foundation::NotificationCenter::defaultCenter().postNotificationName("setTimeSliderNowNotification");
        EXPECT_EQ(ploop.load(), 1200);
        EXPECT_EQ(setPauseX.load(), c.paused);
        EXPECT_EQ(setRecModeX.load(), c.recMode);
        EXPECT_NEAR(TimeSlider.load(), 10.0, 1e-6);
    }
}

TEST_F(TypeTextHereTest, GoToStartAndEndReanchor)
{
    ploopStart = 240;
    ploop = 5000;
    now = 2000.0;
    panel.setGotoBeginning(1);
    EXPECT_EQ(ploop.load(), 240);
    EXPECT_EQ(setPauseX.load(), 0);
    EXPECT_EQ(StartTimeDouble.load(), 2000.0);
    setRecModeX = 0;
    now += 1.0;
    EXPECT_EQ(panel.getLengthofTime(), 240 + 120);

    // The end of the recording, not of the store.
    setRecordedEnd(1150);
    setPauseX = 1;
    panel.SetselectsetGotoEnd();
    EXPECT_EQ(ploop.load(), 1150);
    EXPECT_EQ(setPauseX.load(), 1);
    // Nothing recorded after the loop start: the loop start.
    setRecordedEnd(0);
    panel.SetselectsetGotoEnd();
    EXPECT_EQ(ploop.load(), 240);
    // A new recording starts from nothing and may shorten the backups once.
    setRecordedEnd(1150);
    backupsMayShrink = false;
    panel.setRecBeginToMax(1);
    EXPECT_EQ(recordedEnd(), 240);
    EXPECT_TRUE(backupsMayShrink.load());
}

TEST_F(TypeTextHereTest, MovieNotificationsOnlyWhileTheMovieFollows)
{
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    int posted = 0;
    const int token = center.addObserver("setPlayMovieNotification", [&] { ++posted; });
    struct Case {
        int sync;
        int open;
        int expect;
    } cases[] = {{0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
    for (auto c : cases) {
        posted = 0;
        ploopSyncX = c.sync;
        OpenQT = c.open;
        panel.setPlayMovie();
        EXPECT_EQ(posted, c.expect);
    }
    center.removeObserver(token);
}

TEST_F(TypeTextHereTest, EndOfStoreInPlayback)
{
    setRecModeX = 0;
    tlongE = 9;
    maxploop = 1000;
    auto& port = NQSerialPort::sharedNQSerialPort();
    port.initMalloc(1000);
    now += 1.0;  // 2400 samples at twenty times real time: past the end
    port.getFromPortNew();
    EXPECT_EQ(ploop.load(), 1000);
    EXPECT_EQ(setPauseX.load(), 1);

    // Loop mode restarts at the loop start and runs in the same mode.
    setPauseX = 0;
    setLoopModeX = 1;
    ploopStart = 100;
    port.getFromPortNew();
    EXPECT_EQ(ploop.load(), 100);
    EXPECT_EQ(setPauseX.load(), 0);
    EXPECT_EQ(setRecModeX.load(), 0);
    EXPECT_NEAR(panel.getLengthofTime(), 100, 1);  // the anchor is single precision

    // A paused tick leaves the position where it was.
    setLoopModeX = 0;
    setPauseX = 1;
    ploop = 500;
    port.getFromPortNew();
    EXPECT_EQ(ploop.load(), 500);
}
