// The transport (record, play, pause, loop, go to start or end, jumps) and its
// playback clock, which turns wall-clock time into a play position at one of
// ten speeds, plus the time texts of sample positions.
//
// The transport state is process-wide (the variables below), so an operation
// has the same effect whichever TypeTextHere instance runs it. The shared
// instance has no controls; the transport panel attaches its controls through
// the hooks and gets its updates on the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include <QObject>
#include <QPointer>

namespace studio {

// ---------------------------------------------------------------------------
// Transport variables (setPauseX, setRecModeX, setLoopModeX, ploop, ploopStart,
// maxploop and SampleSpeed live with the sample store).

extern std::atomic<int> setRecX;            // record button lit, 1
extern std::atomic<int> setPlayX;           // play button lit, 0
extern std::atomic<int> tlongE;             // playback speed index 0..9, 2
extern std::atomic<int> ploopZZZ;           // target of a jump by notification
extern std::atomic<int> tploopAA, tploopBB; // waterfalls' last history row
extern std::atomic<int> setupSlider;        // next position change pauses and re-anchors, 1
extern std::atomic<int> firsttimeSetCalander;
extern std::atomic<int> needupdatePloop;    // 1: the tick restores ploopMaxRec
extern std::atomic<int> ploopMaxRec;
extern std::atomic<int> setRecordingmodeX;
extern std::atomic<int> AutoSaveX;          // act when the store fills while recording
extern std::atomic<int> ploopSyncX;         // the movie follows the transport
extern std::atomic<int> OpenQT;             // open movies (count)
extern std::atomic<int> ploopSyncXZ, OpenQTZ;
extern std::atomic<int> showNQVideoX;
extern float NomalQTSizeR[4];               // movie window's normal frame (main thread)

// Clock anchor (seconds). Written as one unit under clockMutex so the playback
// thread never combines an old and a new anchor; single reads are whole.
extern std::mutex clockMutex;
extern std::atomic<double> TimeSlider;      // recording time at the anchor
extern std::atomic<double> StartTimeDouble; // wall-clock time of the anchor
extern std::atomic<double> PauseTimeDouble; // wall-clock time the current pause began
extern std::atomic<double> waitTime;        // seconds paused since the anchor

// Wall-clock seconds now (time of day). Tests may put a fake clock in place;
// an empty function restores the system clock.
double mtimeatNewwaveAX();
void setClockSourceForTesting(std::function<double()> clock);

// Seconds of wall-clock time per second of recording for a speed index; an
// index outside 0..9 (a loaded document may carry any) plays at real time,
// like index 2.
double clockFactorForSpeed(int speedIndex);

// " %02d:%02d:%02d.%03d" of position p at rate S (leading space), or without
// the space for start texts. Hours are not wrapped.
std::string timeText(long p, long samplesPerSecond, bool leadingSpace = true);

// Runs work on the main thread's event loop; without an application object
// (tests, tools) it runs at once on the calling thread.
void performOnMainThread(std::function<void()> work);

// Where Play starts: -1 to go on with the playback clock as it runs (a pause
// in play mode), else the sample to anchor it at: the position shown when
// coming from record mode, the recording's beginning when nothing recorded
// lies after the position.
int playStartPosition(bool fromRecordMode);

class TypeTextHere {
public:
    static TypeTextHere& sharedTypeTextHere();
    TypeTextHere();
    ~TypeTextHere();
    TypeTextHere(const TypeTextHere&) = delete;
    TypeTextHere& operator=(const TypeTextHere&) = delete;

    // Set-up once per instance: observers, texts, pause copy. The 0.3 s tick is
    // driven by the panel's timer (timerUpdate).
    void init();

    // --- modes ---
    void setRec(int ignored = 1);
    void setPlay(int ignored = 1);
    void selectsetRec(int senderValue = 1);
    void setRecBeginToMax(int ignored = 1);
    void selectsetPlay();
    void SetselectsetPlay();
    void setPause(int mode);
    void setselectsetPause();
    void setLoopMode(int ignored = 1);
    void setLoopModeXTo(int v);  // `setLoopModeX:`

    // --- positions ---
    void SetselectsetGotoBeginning(int any = 1);
    void setGotoBeginning(int buttonState);
    void SetselectsetGotoEnd();
    void gotoStartWhenLoopmodeAndEnd();
    void setTimeSlider(float v);
    void changeTimeSlider(float v);
    void setTimeSliderNow(float v);
    // Moves the play position and anchors the clock there, running or paused
    // as before, so that playback goes on from it (any thread).
    void playFrom(int position);
    void setStartTimeSlider(float v);
    void setSetDatepicker(int seconds);
    void setSetDatepickerStart(int seconds);
    void setTimeSliderNowQ();
    void gotoStartAndPlayQ();

    // --- clock and texts ---
    int getLengthofTime() const;
    void timerStamp(long p, long max);
    void startStamp(long p);
    std::string getcurrentTimePointTextStrX() const;
    std::string getStartfromMaxTimePointTextStrX() const;
    std::string currentTimePointTextStr() const;
    std::string startTimeText() const;
    std::string maxTimeText() const;

    // --- tick, movie notifications, end of store ---
    void timerUpdate();
    void setPlayMovie();
    void setPauseMovie();
    void PauseAnyway();
    void setToCurrentTimeMovie();
    void needupdatePloopSet();  // `needupdatePloop`
    void AutoSaveWhenRecEnd();
    void AutoPauseWhenPlayEnd();

    int setPauseXZ() const { return setPauseXZ_; }

    // --- neighbours (set before the threads start; default to nothing) ---
    std::function<void()> sendMidiShutDownHook;       // MIDI notes off
    std::function<void()> initPositionHook;           // waterfall models drop their history
    std::function<void(int)> setsamplingFHook;        // port pane: apply a rate item
    std::function<void()> setMaxTimeHook;             // port pane: re-apply the recording length
    std::function<void()> setCalendarDateHook;        // panel: date texts
    std::function<void()> panelRefreshHook;           // panel: file texts, battery, noise
    std::function<void()> clearOpenedFileTextsHook;   // panel: the eight opened-file texts
    std::function<void(const std::string&)> startDateTextHook;  // recording's start date text
    std::function<int(const std::string&)> runAppleScriptHook;  // script runner
    // Control updates of the panel; always run on the main thread.
    std::function<void()> controlsChangedHook;

    // Committed rate item of the port pane for device kind 0.
    std::atomic<int> samplingModeXZ{4};

private:
    void bookPauseTime();
    void reanchorBlock();  // block R
    void followPloop();
    void redraw();
    void postMovie(const char* name);

    std::atomic<int> setPauseXZ_{0};
    bool initialised_ = false;
    QPointer<QObject> tickTimer_;  // the 0.3 s tick; main thread only
    mutable std::mutex textMutex_;
    std::string currentText_, maxText_, startText_;
};

} // namespace studio
