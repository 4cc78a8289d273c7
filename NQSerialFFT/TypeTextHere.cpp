// The transport and its playback clock.
#include "NQSerialFFT/TypeTextHere.h"

#include "NQSerialFFT/NQSerialPort.h"

#include "platform/appkit/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <sys/time.h>

namespace studio {

std::atomic<int> setRecX{1};
std::atomic<int> setPlayX{0};
// Index into the factors of clockFactorForSpeed; 2 selects 1.0.
std::atomic<int> tlongE{2};
std::atomic<int> ploopZZZ{0};
std::atomic<int> tploopAA{0}, tploopBB{0};
std::atomic<int> setupSlider{1};
std::atomic<int> firsttimeSetCalander{1};
std::atomic<int> needupdatePloop{1};
std::atomic<int> ploopMaxRec{0};
std::atomic<int> setRecordingmodeX{0};
std::atomic<int> AutoSaveX{0};
std::atomic<int> ploopSyncX{0};
std::atomic<int> OpenQT{0};
std::atomic<int> ploopSyncXZ{0}, OpenQTZ{0};
std::atomic<int> showNQVideoX{0};
float NomalQTSizeR[4] = {400, 400, 655, 552};

// Each clock value is atomic by itself, but getLengthofTime combines three of them, so jumps
// change them as a group under this mutex. It is not recursive: methods that take it must not be
// called with it held.
std::mutex clockMutex;
std::atomic<double> TimeSlider{0.0};
std::atomic<double> StartTimeDouble{0.0};
std::atomic<double> PauseTimeDouble{0.0};
std::atomic<double> waitTime{0.0};

namespace {

std::mutex clockSourceMutex;
std::function<double()> clockSource;

// Position texts and the slider value are single precision, as the controls are.
float samplesToSeconds(float position)
{
    // The rate is read once, so the test and the division see the same value; a rate of 0 gives
    // position 0.
    const float rate = static_cast<float>(SampleSpeed.load());
    return rate > 0.0f ? position / rate : 0.0f;
}

using platform::foundation::NotificationCenter;

} // namespace

double mtimeatNewwaveAX()
{
    {
        // The source is called with this lock held, so it must not call back into mtimeatNewwaveAX
        // or replace itself.
        std::lock_guard lock(clockSourceMutex);
        if (clockSource)
            return clockSource();
    }
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 0.000001;
}

void setClockSourceForTesting(std::function<double()> clock)
{
    std::lock_guard lock(clockSourceMutex);
    clockSource = std::move(clock);
}

double clockFactorForSpeed(int speedIndex)
{
    // getLengthofTime divides by the factor, so a larger one plays slower: at 4.0 one real second
    // covers a quarter second of samples, at 0.5 it covers two.
    static constexpr double kFactor[10] = {4.0, 2.0, 1.0, 0.8, 0.6, 0.5, 0.4, 0.2, 0.1, 0.05};
    if (speedIndex < 0 || speedIndex > 9)
        return kFactor[2];
    return kFactor[speedIndex];
}

std::string timeText(long p, long S, bool leadingSpace)
{
    if (S <= 0)
        S = 1;
    const long secs = p / S;
    // Only the remainder below one second is scaled, which keeps the product small. Sample 12345
    // at 120 per second is 102 whole seconds and 105 samples over, 875 ms: 00:01:42.875.
    long ms = ((p - secs * S) * 1000) / S;
    if (ms < 0)
        ms = 0;
    const long h = secs / 3600;
    const long m = (secs - 3600 * h) / 60;
    const long s = secs - 3600 * h - 60 * m;
    char text[64];
    std::snprintf(text, sizeof text, leadingSpace ? " %02ld:%02ld:%02ld.%03ld" : "%02ld:%02ld:%02ld.%03ld", h, m, s,
                  ms);
    return text;
}

void performOnMainThread(std::function<void()> work)
{
    if (!work)
        return;
    // Without an application object, or when the hand-over reports failure, the work runs on the
    // calling thread instead of being lost.
    if (QCoreApplication::instance() && platform::appkit::runOnMainThread(work))
        return;
    work();
}

// ---------------------------------------------------------------------------

TypeTextHere& TypeTextHere::sharedTypeTextHere()
{
    // The language runs this initialiser once even when several threads arrive together. init must
    // not call sharedTypeTextHere itself, since re-entering the initialisation is undefined.
    static TypeTextHere* instance = [] {
        auto* t = new TypeTextHere;  // lives for the process
        t->init();
        return t;
    }();
    return *instance;
}

TypeTextHere::TypeTextHere() = default;

TypeTextHere::~TypeTextHere()
{
    // The registered handlers capture this, so they have to go before the object does.
    NotificationCenter::defaultCenter().removeObserversOf(this);
    delete tickTimer_;  // panel instances are destroyed on the main thread
}

void TypeTextHere::init()
{
    // A second pass would register the observers twice and start another timer.
    if (initialised_)
        return;
    initialised_ = true;
    timerStamp(ploop, maxploop);
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver("setTimeSliderNowNotification", [this] { setTimeSliderNowQ(); }, this);
    center.addObserver("gotoStartAndPlayNotification", [this] { gotoStartAndPlayQ(); }, this);
    // Starts from the present state, so the first tick does not take an existing pause for a new
    // one and send the MIDI shut-down.
    setPauseXZ_ = setPauseX.load();
    // The 0.3 s tick belongs to the main thread's event loop.
    if (QCoreApplication::instance()) {
        performOnMainThread([this] {
            auto* timer = new QTimer(QCoreApplication::instance());
            QObject::connect(timer, &QTimer::timeout, timer, [this] { timerUpdate(); });
            timer->start(300);
            tickTimer_ = timer;
        });
    }
}

void TypeTextHere::redraw()
{
    if (controlsChangedHook)
        performOnMainThread(controlsChangedHook);
}

// ---------------------------------------------------------------------------
// Modes.

void TypeTextHere::setRec(int)
{
    // setPlay writes the opposite of these three flags, so after either call record and play mode
    // exclude each other.
    setRecX = 1;
    setRecModeX = 1;
    setPlayX = 0;
    redraw();
}

void TypeTextHere::setPlay(int)
{
    // Playing moves ploop through the recording: its end is kept for saving.
    if (setRecModeX.load() != 0)
        ploopMaxRec = std::max(ploopMaxRec.load(), ploop.load());
    setPlayX = 1;
    // Cleared only after the test above has used it. timerUpdate calls setPlay on each tick in
    // play mode, and with this at 0 those ticks leave ploopMaxRec alone.
    setRecModeX = 0;
    setRecX = 0;
    redraw();
}

void TypeTextHere::selectsetRec(int senderValue)
{
    // Recording goes on from the present ploop; unlike setRecBeginToMax nothing is moved to the
    // start.
    setPauseX = 0;
    if (setsamplingFHook)
        setsamplingFHook(SelectDevice == DevicePacket ? samplingModeXZ.load() : 4);
    if (clearOpenedFileTextsHook)
        clearOpenedFileTextsHook();
    setRec(senderValue);
}

void TypeTextHere::setRecBeginToMax(int)
{
    setGotoBeginning(1);
    // A new recording: what was kept before may be replaced by a shorter one.
    setRecordedEnd(ploopStart.load());
    backupsMayShrink = true;
    // setGotoBeginning restores the pause state it found, so the pause is lifted only after it.
    setPauseX = 0;
    if (setsamplingFHook)
        setsamplingFHook(SelectDevice == DevicePacket ? samplingModeXZ.load() : 4);
    if (clearOpenedFileTextsHook)
        clearOpenedFileTextsHook();
    if (setMaxTimeHook)
        setMaxTimeHook();
    setRec(1);
}

void TypeTextHere::selectsetPlay()
{
    SetselectsetPlay();
    setToCurrentTimeMovie();
}

// Returns the sample to restart the clock from, or -1 when the running clock is still valid. With
// start 0 and end 1200, ploop 1200 gives 0; ploop 500 gives 500 from record mode and -1 from play
// mode.
int playStartPosition(bool fromRecordMode)
{
    const long start = ploopStart.load();
    const long end = playEnd();
    const long at = ploop.load();
    // Nothing left to play from here: the recording plays from its beginning.
    if (at < start || at >= end)
        return static_cast<int>(start);
    // The clock's anchor while recording is not a play position (it may be
    // the start of the process): play goes on from the position shown.
    return fromRecordMode ? static_cast<int>(at) : -1;
}

void TypeTextHere::SetselectsetPlay()
{
    setupSlider = 1;
    // Read before setPauseX is cleared below, as the booking of the pause depends on it.
    const bool paused = setPauseX != 0;
    if (paused)
        setPauseMovie();
    const int from = playStartPosition(setRecModeX != 0 || setPlayX != 1);
    if (from >= 0) {
        // playFrom sets waitTime to 0 and a new origin, so an earlier pause needs no booking in
        // this branch.
        playFrom(from);
    } else if (paused) {
        // The end of a pause in play mode is booked.
        std::lock_guard lock(clockMutex);
        // getLengthofTime subtracts waitTime, so paused time does not advance the position. Paused
        // at 100.0 and resumed at 103.0 with 2.0 booked before, it becomes 5.0.
        double w = waitTime + (mtimeatNewwaveAX() - PauseTimeDouble);
        waitTime = w < 0.01 ? 0.0 : w;
    }
    setPauseX = 0;
    setPlay(1);
}

void TypeTextHere::setPause(int mode)
{
    // This is a toggle. Callers that want a definite state write the opposite into setPauseX
    // first: 0 and then setPause(1) ends paused.
    const int now = setPauseX ? 0 : 1;
    setPauseX = now;
    if (now) {
        if (sendMidiShutDownHook)
            sendMidiShutDownHook();
        std::printf("setPause \n");
        std::fflush(stdout);
    }
    if (mode == 2)
        bookPauseTime();
    redraw();
}

void TypeTextHere::bookPauseTime()
{
    std::lock_guard lock(clockMutex);
    const double now = mtimeatNewwaveAX();
    // Tests the new state, so the booking has to follow the toggle: entering a pause notes the
    // moment, leaving it adds its length.
    if (setPauseX) {
        PauseTimeDouble = now;
    } else {
        // Pauses too short to matter book nothing.
        const double w = waitTime + (now - PauseTimeDouble);
        waitTime = w < 0.01 ? 0.0 : w;
    }
}

void TypeTextHere::setselectsetPause()
{
    setupSlider = 1;
    setPause(1);
    setPauseMovie();
    // setPause(1) books nothing, only mode 2 does, so the pause is counted once here.
    bookPauseTime();
    setToCurrentTimeMovie();
}

void TypeTextHere::setLoopMode(int) { setLoopModeX = setLoopModeX ? 0 : 1; redraw(); }

void TypeTextHere::setLoopModeXTo(int v) { setLoopModeX = v; redraw(); }

// ---------------------------------------------------------------------------
// Positions.

void TypeTextHere::reanchorBlock()
{
    // Forces the toggle to end in pause, whatever the state was.
    setPauseX = 0;
    setPause(1);
    PauseAnyway();
    std::lock_guard lock(clockMutex);
    const double now = mtimeatNewwaveAX();
    StartTimeDouble = now;
    // Further moves of the slider skip the re-anchoring until another action sets this back to 1.
    setupSlider = 0;
    waitTime = 0.0;
    // Same moment as the origin, so a later resume cancels out: anchored at 50 and resumed at 58
    // books 8, and 58 - 50 - 8 leaves no elapsed time.
    PauseTimeDouble = now;
}

void TypeTextHere::setTimeSlider(float v)
{
    ploop = static_cast<int>(v);
    tploopAA = 0;
    tploopBB = 0;
    if (ploop == ploopStart && setCalendarDateHook)
        setCalendarDateHook();
    timerStamp(ploop, maxploop);
    redraw();
}

void TypeTextHere::changeTimeSlider(float v)
{
    setTimeSlider(v);
    if (setupSlider == 1)
        reanchorBlock();
    {
        std::lock_guard lock(clockMutex);
        // waitTime is added because getLengthofTime takes it off again. Just after a re-anchoring
        // it is 0, and 240 samples at 120 per second give 2.0.
        TimeSlider = static_cast<double>(samplesToSeconds(v)) + waitTime;
    }
    setToCurrentTimeMovie();
}

void TypeTextHere::setTimeSliderNow(float v)
{
    tploopAA = 0;
    tploopBB = 0;
    ploop = static_cast<int>(v);
    if (ploop == ploopStart && setCalendarDateHook)
        setCalendarDateHook();
    timerStamp(ploop, maxploop);
    setupSlider = 1;
    // Done on each call, unlike in changeTimeSlider, and leaves the transport paused. Callers that
    // must keep the pause state save it before and restore it after.
    reanchorBlock();
    {
        std::lock_guard lock(clockMutex);
        TimeSlider = static_cast<double>(samplesToSeconds(v));
    }
    setToCurrentTimeMovie();
    redraw();
}

void TypeTextHere::playFrom(int position)
{
    {
        std::lock_guard lock(clockMutex);
        const double now = mtimeatNewwaveAX();
        // With origin and pause at the same moment and nothing booked, the clock reads position at
        // once and advances from there.
        StartTimeDouble = now;
        PauseTimeDouble = now;
        waitTime = 0.0;
        TimeSlider = static_cast<double>(samplesToSeconds(static_cast<float>(position)));
    }
    tploopAA = 0;
    tploopBB = 0;
    ploop = position;
    timerStamp(position, maxploop);
    redraw();
}

void TypeTextHere::setStartTimeSlider(float v)
{
    ploopStart = static_cast<int>(v);
    // Keeps ploop from lying before the start: moving the start past it takes it along.
    if (ploopStart > ploop) {
        ploop = ploopStart.load();
        setTimeSlider(static_cast<float>(ploop));
    }
    followPloop();
    if (ploopStart == 0 && setCalendarDateHook)
        setCalendarDateHook();
    startStamp(ploopStart);
    redraw();
}

// After a jump of ploop: the block re-anchored, the clock and the movie on ploop.
void TypeTextHere::followPloop()
{
    if (setupSlider == 1)
        reanchorBlock();
    {
        std::lock_guard lock(clockMutex);
        TimeSlider = static_cast<double>(samplesToSeconds(static_cast<float>(ploop))) + waitTime;
    }
    setToCurrentTimeMovie();
}

namespace {

// The whole second of sample index from, moved by d seconds; no later than
// the last sample.
long stepWholeSeconds(long from, int d)
{
    const long S = std::max(1, SampleSpeed.load());
    // The division drops the part of a second. At 120 per second, sample 310 moved by 1 gives 360,
    // by 0 gives 240 and by -1 gives 120. When maxploop limits the result, it need not be a whole
    // second.
    return std::min<long>((from / S + d) * S, maxploop);
}

} // namespace

void TypeTextHere::setSetDatepicker(int d)
{
    long p = stepWholeSeconds(ploop, d);
    if (p < ploopStart) {
        p = ploopStart;
        tploopAA = 0;
        tploopBB = 0;
    }
    ploop = static_cast<int>(p);
    followPloop();
    timerStamp(ploop, maxploop);
    redraw();
}

void TypeTextHere::setSetDatepickerStart(int d)
{
    long p = stepWholeSeconds(ploopStart, d);
    // Sample 60 moved by -1 at 120 per second gives -120, which is raised to 0.
    if (p < 0)
        p = 0;
    ploopStart = static_cast<int>(p);
    if (ploop < ploopStart)
        ploop = ploopStart.load();
    startStamp(ploopStart);
    redraw();
}

void TypeTextHere::setTimeSliderNowQ()
{
    const int kept = setPauseX;
    // Notes the state as already handled, so the next timerUpdate does not see a change and send
    // the MIDI shut-down again.
    setPauseXZ_ = kept;
    setTimeSliderNow(static_cast<float>(ploopZZZ.load()));
    if (setRecModeX != 1)
        SetselectsetPlay();
    // setTimeSliderNow pauses and SetselectsetPlay resumes, so the saved state is put back: the
    // opposite is stored and setPause toggles it, which also runs the shut-down hook when pausing
    // and redraws.
    setPauseX = kept ? 0 : 1;
    setPause(1);
}

void TypeTextHere::gotoStartAndPlayQ()
{
    std::printf("gotoStartAndPlayQ\n");
    std::fflush(stdout);
    SetselectsetGotoBeginning(1);
}

void TypeTextHere::SetselectsetGotoBeginning(int)
{
    setGotoBeginning(1);
    setPlayMovie();
    if (setPauseX)
        setPauseMovie();
    setToCurrentTimeMovie();
}

void TypeTextHere::setGotoBeginning(int)
{
    const int kept = setPauseX;
    // Taken on entry, so the start text carries the moment of the call and not the time after the
    // hooks have run.
    const std::time_t date = std::time(nullptr);
    // Set before setTimeSliderNow, which calls the calendar hook because ploop equals ploopStart;
    // the hook then finds the flag ready.
    firsttimeSetCalander = 1;
    {
        std::lock_guard lock(clockMutex);
        const double now = mtimeatNewwaveAX();
        StartTimeDouble = now;
        PauseTimeDouble = now;
        TimeSlider = 0.0;
        waitTime = 0.0;
    }
    ploop = ploopStart.load();
    tploopAA = 0;
    tploopBB = 0;
    setTimeSliderNow(static_cast<float>(ploopStart.load()));
    if (initPositionHook)
        initPositionHook();
    setPauseX = kept ? 0 : 1;
    setPause(1);
    // reanchorBlock left this at 0; with 1 the next slider move anchors the clock anew.
    setupSlider = 1;
    std::printf("setGotoBeginning\n");
    std::fflush(stdout);
    if (startDateTextHook) {
        std::tm local{};
        localtime_r(&date, &local);
        std::ostringstream out;
        // The classic locale fixes the day names and AM/PM, whatever the global locale is.
        out.imbue(std::locale::classic());
        out << std::put_time(&local, "%a %d/%m/%Y %I:%M:%S %p");
        startDateTextHook(out.str());
    }
    redraw();
}

void TypeTextHere::SetselectsetGotoEnd()
{
    firsttimeSetCalander = 1;
    const int kept = setPauseX;
    {
        std::lock_guard lock(clockMutex);
        const double now = mtimeatNewwaveAX();
        StartTimeDouble = now;
        PauseTimeDouble = now;
        TimeSlider = 0.0;
        waitTime = 0.0;
    }
    tploopAA = 0;
    tploopBB = 0;
    // The end of what was recorded, not of the store: past it lie only the
    // empty samples of a store sized for the longest recording.
    const int end = static_cast<int>(std::max<long>(recordedEnd(), ploopStart.load()));
    // At least ploopStart: a recorded end of 100 with a start of 240 goes to 240.
    ploop = end;
    setTimeSliderNow(static_cast<float>(end));
    setPauseX = kept ? 0 : 1;
    setPause(1);
    setupSlider = 1;
    redraw();
}

void TypeTextHere::gotoStartWhenLoopmodeAndEnd()
{
    setGotoBeginning(2);
    // The calendar hook may have used the flag up inside setGotoBeginning, so it is set again.
    firsttimeSetCalander = 1;
    {
        std::lock_guard lock(clockMutex);
        StartTimeDouble = mtimeatNewwaveAX();
    }
    setPlayMovie();
    if (setPauseX)
        setPauseMovie();
    if (ploopSyncX) {
        setupSlider = 1;
        // A step of 0 moves ploop down to its whole second, though not before ploopStart, and with
        // setupSlider at 1 re-anchors the clock there.
        setSetDatepicker(0);
        setupSlider = 0;
        setPauseMovie();
    }
    // Stored as paused so that the toggle ends running: each new loop plays or records on, even
    // though the jumps above paused.
    setPauseX = 1;
    setPause(1);
    if (setRecModeX)
        setRec(1);
    else
        setPlay(1);
    setupSlider = 1;
}

// ---------------------------------------------------------------------------
// Clock and texts.

int TypeTextHere::getLengthofTime() const
{
    double T;
    double F;
    {
        std::lock_guard lock(clockMutex);
        F = clockFactorForSpeed(tlongE);
        // TimeSlider is scaled by the factor because the sum is divided by it below. With
        // TimeSlider 5, factor 0.5 and one second elapsed, T is 3.5, which means 7 s, or sample
        // 840 at 120 per second.
        T = F * TimeSlider + (mtimeatNewwaveAX() - StartTimeDouble - waitTime);
    }
    // The system clock can be set back, which would make the elapsed time negative.
    if (T < 0)
        T = 0;
    const double p = std::trunc(static_cast<double>(SampleSpeed.load()) * T / F);
    // Converting a double beyond the int range is undefined, so large positions stop at INT_MAX.
    return p >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(p);
}

void TypeTextHere::timerStamp(long p, long max)
{
    // Read once, so both texts are formed with the same rate.
    const long S = SampleSpeed;
    std::lock_guard lock(textMutex_);
    currentText_ = timeText(p, S, true);
    maxText_ = timeText(max, S, true);
}

void TypeTextHere::startStamp(long p)
{
    std::lock_guard lock(textMutex_);
    startText_ = timeText(p, SampleSpeed, false);
}

// Formed from ploop at the time of the call, whereas currentTimePointTextStr returns the text of
// the last timerStamp.
std::string TypeTextHere::getcurrentTimePointTextStrX() const { return timeText(ploop, SampleSpeed, true); }

std::string TypeTextHere::getStartfromMaxTimePointTextStrX() const
{
    // Negative when the start lies behind maxploop; the remaining length then reads as zero.
    long length = static_cast<long>(maxploop) - ploopStart;
    if (length < 0)
        length = 0;
    return timeText(length, SampleSpeed, true);
}

std::string TypeTextHere::currentTimePointTextStr() const
{
    std::lock_guard lock(textMutex_);
    return currentText_;
}

std::string TypeTextHere::startTimeText() const
{
    std::lock_guard lock(textMutex_);
    return startText_;
}

std::string TypeTextHere::maxTimeText() const
{
    std::lock_guard lock(textMutex_);
    return maxText_;
}

// ---------------------------------------------------------------------------
// Tick, movies, end of store.

void TypeTextHere::timerUpdate()
{
    if (setRecordingmodeX && needupdatePloop) {
        // Works once per request: needupdatePloopSet arms it again.
        needupdatePloop = 0;
        ploop = ploopMaxRec.load();
        std::printf("needupdatePloop=%d\n", ploopMaxRec.load());
        std::fflush(stdout);
    }
    tploopAA = 0;
    tploopBB = 0;
    if (ploop == ploopStart && setCalendarDateHook)
        setCalendarDateHook();
    timerStamp(ploop, maxploop);
    // Brings setRecX and setPlayX back in line with setRecModeX, in case that was changed
    // directly.
    if (setRecModeX)
        setRec(1);
    else
        setPlay(1);
    const int paused = setPauseX;
    // Comparing with the last state also catches pauses written straight into setPauseX, and sends
    // the shut-down once per pause and not on each tick.
    if (paused != setPauseXZ_) {
        if (paused && sendMidiShutDownHook)
            sendMidiShutDownHook();
        setPauseXZ_ = paused;
    }
    if (panelRefreshHook)
        panelRefreshHook();
    redraw();
}

void TypeTextHere::postMovie(const char* name)
{
    // The condition stands here, so callers may report each move without asking whether a movie is
    // open and synchronised.
    if (ploopSyncX != 0 && OpenQT > 0)
        NotificationCenter::defaultCenter().postNotificationName(name);
}

void TypeTextHere::setPlayMovie() { postMovie("setPlayMovieNotification"); }
void TypeTextHere::setPauseMovie() { postMovie("setPauseMovieNotification"); }
void TypeTextHere::PauseAnyway() { postMovie("setPauseAnywayMovieNotification"); }
void TypeTextHere::setToCurrentTimeMovie() { postMovie("setCurrentTimeMovieNotification"); }

void TypeTextHere::needupdatePloopSet() { needupdatePloop = 1; }

void TypeTextHere::AutoSaveWhenRecEnd()
{
    // Both are kept before the early return and before they are forced to 1 below, so the earlier
    // values stay readable either way.
    OpenQTZ = OpenQT.load();
    ploopSyncXZ = ploopSyncX.load();
    if (AutoSaveX == 0)
        return;
    setPauseX = 0;
    setPause(1);
    std::printf("auto save\n");
    std::fflush(stdout);
    if (showNQVideoX)
        NotificationCenter::defaultCenter().postNotificationName("setStopRecordVideoandBrainwaveNotification");
    ploopSyncX = 1;
    OpenQT = 1;
    NomalQTSizeR[0] = 400;
    NomalQTSizeR[1] = 400;
    NomalQTSizeR[2] = 655;
    NomalQTSizeR[3] = 552;
    static const char* const kScript = "tell application \"VELM4\"\n"
                                       "make new document at the end of documents\n"
                                       "try\n"
                                       "save document \"Untitled\"\n"
                                       "end try\n"
                                       "end tell";
    if (runAppleScriptHook)
        runAppleScriptHook(kScript);
    // One save per request: later calls return early until this is set again.
    AutoSaveX = 0;
}

void TypeTextHere::AutoPauseWhenPlayEnd()
{
    // Pauses the movie only; setPauseX keeps its value. ploop is moved before the last
    // notification, so a receiver that reads it finds the end.
    PauseAnyway();
    ploop = maxploop.load();
    setToCurrentTimeMovie();
}

} // namespace studio
