/*
 * Turns the power or brain-switch counts of a set of frequency bands into MIDI notes, and runs the
 * pane that edits the setups behind them. One shared instance serves as the engine: its thread
 * calls timerUpdate, which measures the bands of each playing setup, stores the results in
 * bandOutX and sends them as notes. Pane instances come from the nib and write the same global
 * per-setup arrays through their setters, so an edit reaches the engine on its next pass. Most
 * setters act on the setup numbered in SetupBandNX, which therefore has to be set before they are
 * called. A 100 ms timer posts a notification that makes panes redraw the latest values.
 */
#include "studio/outputs/SetMIDIband.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/BSrectangle.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/MidiOutput.h"
#include "studio/outputs/MidiPaneControls.h"
#include "studio/outputs/MidiTickThread.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/outputs/SetMIDI.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace studio {

using platform::foundation::NotificationCenter;

// Starts at 1 and drops to 0 at the end of easyplaySetup, which does not test it itself.
std::atomic<int> firstTimeeasyplaySetupMIDIband{1};

namespace {

// Collects pointers to the per-setup channel array of each band for the MidiPortControl base. They
// point into the global MIDIchannelBandX, so the base sees later channel edits without being told.
std::vector<MidiSetupInts*> bandChannels()
{
    std::vector<MidiSetupInts*> v;
    for (auto& c : MIDIchannelBandX)
        v.push_back(&c);
    return v;
}

// Created on first use and never deleted, so the reference stays valid for stopEngine, which runs
// as an exit handler when other statics may already be gone.
MidiTickThread& bandEngineThread()
{
    static auto* thread = new MidiTickThread;
    return *thread;
}

// The first init to exchange this to 0 starts the engine; later calls, from whichever instance,
// skip that part.
std::atomic<int> firstTimeRunMIDIband{1};
// Set before the shared instance's own init runs, which then finds itself here.
std::atomic<SetMIDIband*> sharedBand{nullptr};


} // namespace

// Lets the nib loader create a pane by class name, with the given widget as parent.
// setNeedsDisplay later finds the view to redraw through that parent.
void registerSetMIDIbandNibClass()
{
    platform::appkit::registerNibClass("SetMIDIband",
                                       [](QWidget* parent) -> QObject* { return new SetMIDIband(parent); });
}

// The comma expression runs the registration during static initialization and yields true, so no
// explicit call is needed before a nib is loaded.
[[maybe_unused]] static const bool setMIDIbandClassRegistered = (registerSetMIDIbandNibClass(), true);

// The base receives the addresses of global arrays, not copies, so the engine and the panes all
// work on one set of ports, switches and channels.
SetMIDIband::SetMIDIband(QObject* parent)
    : QObject(parent),
      MidiPortControl({&MIDIoutONEX, nullptr, bandChannels(), &MIDIportEX, &MIDIportEXstr, &strEX, &SetupBandNX},
                      {false})
{
}

// The observer registered in init captures this, so it has to go before the object does, or the
// next notification would call into a destroyed pane.
SetMIDIband::~SetMIDIband() { NotificationCenter::defaultCenter().removeObserversOf(this); }

SetMIDIband* SetMIDIband::sharedSetMIDIband()
{
    // Never destroyed: the engine thread reaches it until the process ends.
    static SetMIDIband* shared = [] {
        auto* s = new SetMIDIband;
        // Published before init because init looks for the engine here. If it found null it would
        // call sharedSetMIDIband again while this static is still being initialized, which C++
        // does not allow.
        sharedBand = s;
        s->init();
        return s;
    }();
    return shared;
}

// Starts the engine once per process and registers this instance for display updates. If a pane
// comes first, the flag is already 0 when the shared instance is built inside this call, so the
// nested init only adds its observer and the pane's call goes on to start the timer and the
// thread.
void SetMIDIband::init()
{
    std::printf("init midi Band\n");
    std::fflush(stdout);
    if (firstTimeRunMIDIband.exchange(0) == 1) {
        // The engine is the shared instance even when a pane's init comes
        // first: a pane goes with its window, the engine thread never ends.
        SetMIDIband* engine = sharedBand.load() ? sharedBand.load() : sharedSetMIDIband();
        // A QTimer needs an application object and a thread with an event loop, so it is made only
        // on the main thread. The note engine below does not depend on it; without the timer only
        // the display notifications are absent.
        if (QCoreApplication::instance() && platform::appkit::isMainThread()) {
            auto* timerX = new QTimer(QCoreApplication::instance());
            QObject::connect(timerX, &QTimer::timeout, [engine] { engine->timerUpdateX(); });
            timerX->start(100);
        }
        // Registered before the thread starts, so a normal exit at any later moment stops the
        // thread.
        std::atexit(stopEngine);
        bandEngineThread().start([engine] { engine->timerUpdate(); }, [engine] { return engine->hasWork(); });
    }
    // init can run more than once on an instance; the flag keeps a second run from adding a second
    // observer and handling each notification twice.
    if (!observing_) {
        observing_ = true;
        NotificationCenter::defaultCenter().addObserver("needUpdateInputBandDataNotification",
                                                        [this] { needUpdateInputBandDataQ(); }, this);
    }
}

void SetMIDIband::stopEngine() { bandEngineThread().stop(); }

// ---------------------------------------------------------------------------
// Engine

void SetMIDIband::timerUpdate()
{
    // While data is being saved or opened nothing is measured or sent. The exchange lets only the
    // first such pass send the shutdown, and the flag is armed again by the next normal pass.
    if (startToSaveData.load() != 0 || startToOpenData.load() != 0) {
        if (needOffNoteB_.exchange(0) == 1)
            sendMidiShutDown();
        return;
    }
    // Runs before the sends, and takes the solo state because that decides which setups count as
    // playing: with solo nonzero every setup whose output is on plays, with solo 0 only the one in
    // SetupBandNX.
    releaseStoppedNotes(setSoloBandX.load() != 0);
    if (setSoloBandX.load() != 0) {
        for (int s = 0; s < kMidiSetups; ++s)
            if (MIDIoutONEX[size_t(s)].load() == 1)
                sendMIDIbandData(s);
    } else if (validMidiSetup(SetupBandNX.load())) {
        sendMIDIbandData(SetupBandNX.load());
    }
    needOffNoteB_ = 1;
}

// Tells the thread whether a pass has anything to do. Stopped notes still waiting for release
// count as work, but not during saving or opening, because timerUpdate returns before
// releaseStoppedNotes in that state.
bool SetMIDIband::hasWork() const
{
    const bool savingOrOpening = startToSaveData.load() != 0 || startToOpenData.load() != 0;
    return midiEngineHasWork(savingOrOpening, needOffNoteB_.load(), setSoloBandX.load() != 0, SetupBandNX.load(),
                             MIDIoutONEX) ||
           (!savingOrOpening && hasStoppedNotes(setSoloBandX.load() != 0));
}

// Reads one band's value for source c, 0 to 9, and gives 0 for any other source. For sources 0 to
// 3 the display gain is divided out, so changing the display does not change the notes: a value of
// 12 at gain 4 gives 3. A gain of 0 gives 0 instead of a division by zero.
float SetMIDIband::FFTband(int c, float lowF, float highF, int mode)
{
    if (c < 0 || c > 9)
        return 0.0f;
    const float v = NQFFT::sharedNQFFT().peakFFTbandResult(c, lowF, highF, mode).value;
    if (c > 3)
        return v;
    const float gain = displayGainX[c].load();
    return gain == 0.0f ? 0.0f : v / gain;
}

// One engine step for setup s: checks that its period has passed, measures the bands if input is
// on, then sends. With input off the measuring is skipped but sending is not, so the notes come
// from the values already in bandOutX, including ones typed on the pane.
void SetMIDIband::sendMIDIbandData(int s)
{
    if (!validMidiSetup(s))
        return;
    const size_t i = size_t(s);
    if (MIDIoutONEX[i].load() != 1)
        return;
    // A negative period means the timing choice has no period of its own, and the interval stored
    // earlier stays in force.
    const double period = rhythmPeriod(SendMIDItimingEX[i].load());
    if (period >= 0)
        tlongEX[i] = period;
    if (mtimeatMIDIs() - tsaveEX[i].load() < tlongEX[i].load())
        return;
    // Mode 0 takes band values from the FFT between the setup's edges, with PeakPowerEX passed on
    // as the kind of power. Mode 1 takes switch counts instead. In any other mode, or with a
    // source outside 0 to 9, the previous values stay.
    if (ONInputEX[i].load() == 1) {
        const int c = VELMchannelEX[i].load();
        const int mode = UsePeakModeEX[i].load();
        if (mode == 0 && c >= 0 && c <= 9) {
            for (int b = 0; b < kRhythmBands; ++b)
                bandOutX[size_t(b)][i] =
                    FFTband(c, LowFBandX[size_t(b)][i].load(), HighFBandX[size_t(b)][i].load(), PeakPowerEX[i].load());
        } else if (mode == 1 && c >= 0 && c <= 9) {
            // The call for source c comes before its result block is read, so the counts are taken
            // after that step. Band b uses count b + 1, and the count is doubled: a count of 30
            // becomes 60, which is note 60 at gain 1.
            NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().waven3DBSQC(c);
            const BrainSwitchResultBlock block = NQ3DSpectrum::resultBlock(c);
            for (int b = 0; b < kRhythmBands; ++b)
                bandOutX[size_t(b)][i] = 2.0f * block.count(b + 1);
        }
    }
    // Asked again because the pane can switch the output off from another thread while the bands
    // are being measured.
    if (MIDIoutONEX[i].load() == 1)
        sendMIDInote(s);
    // Taken after sending, so the next period runs from the end of this step and not from its
    // start.
    tsaveEX[i] = mtimeatMIDIs();
}

// Packs note and velocity into one number: the whole part is the note, the first two decimals the
// velocity. Gain 2 and value 30.25 give 60.5, so note 60 and velocity 50. Both casts cut toward
// zero.
void SetMIDIband::noteOfBand(float gain, float value, int& note, int& velocity)
{
    float x = gain * value;
    // NaN has to be caught first, since clamp would let it through. The clamp then keeps the
    // product within what an int can hold; casting a float outside that range is undefined.
    if (!std::isfinite(x))
        x = 0.0f;
    x = std::clamp(x, -1.0e6f, 1.0e6f);
    note = int(x);
    velocity = int((x - float(note)) * 100.0f);
}

// Sends one note per band, each on its own channel. All notes are worked out before the first goes
// out, so one gain value applies to the whole group even if the slider moves meanwhile.
void SetMIDIband::sendMIDInote(int s)
{
    if (!validMidiSetup(s))
        return;
    const size_t i = size_t(s);
    const float g = gainNoteX[i].load();
    int notes[kRhythmBands], velocities[kRhythmBands];
    for (int b = 0; b < kRhythmBands; ++b)
        noteOfBand(g, bandOutX[size_t(b)][i].load(), notes[b], velocities[b]);
    if (MIDIoutONEX[i].load() == 0)
        return;
    const int port = midiPortReturn(s);
    // NoteOnOffEX wins if both flags are set. With neither set the setup sends nothing, although
    // its bands are still measured.
    const bool onOnly = NoteOnOffEX[i].load() != 0;
    if (!onOnly && NoteOffOnEX[i].load() == 0)
        return;
    for (int b = 0; b < kRhythmBands; ++b) {
        const int channel = MIDIchannelBandX[size_t(b)][i].load();
        if (onOnly)
            sendMidiOutOn(notes[b], velocities[b], s, channel, port, 0);
        else
            sendMidiOutOffOn(notes[b], velocities[b], s, channel, port, 0, 0);
    }
}

// Timer callback of the display side. It posts only once setups are open and while neither paused
// nor saving or opening; the note engine has its own checks and does not read the pause flag.
void SetMIDIband::timerUpdateX()
{
    if (setBrainrhythmMIDIOpend.load() && setPauseX.load() == 0 && startToSaveData.load() == 0 &&
        startToOpenData.load() == 0)
        NotificationCenter::defaultCenter().postNotificationName("needUpdateInputBandDataNotification");
}

void SetMIDIband::needUpdateInputBandDataQ()
{
    const int s = SetupBandNX.load();
    // Shows the value with gain applied, and uses bandSliderX because it only displays. bandSlider
    // would write the product back to bandOutX, and the gain would then be applied again at the
    // next send.
    if (isPane() && validMidiSetup(s))
        for (int b = 0; b < kRhythmBands; ++b)
            bandSliderX(b, gainNoteX[size_t(s)].load() * bandOutX[size_t(b)][size_t(s)].load());
    // Left to the shared instance, so that several open panes do not each post the same
    // notification.
    if (!isPane() && sendToIphoneX.load() != 0 && PlaymodeX.load() == 0)
        NotificationCenter::defaultCenter().postNotificationName("needUpdateMIDIbandIphoneNotification");
}

// Prepares setups 0 and 1 to play together: solo is turned on so that both are sent, and each
// takes the source with its own number, setup 0 from source 0 and setup 1 from source 1.
void SetMIDIband::easyplaySetup(int)
{
    setSoloBandX = 1;
    setSolo(1);
    for (size_t s : {size_t(0), size_t(1)}) {
        MIDIoutONEX[s] = 1;
        ONInputEX[s] = 1;
        VELMchannelEX[s] = int(s);
    }
    setMIDIoutON(MIDIoutONEX[0]);
    setMIDIoutON(MIDIoutONEX[1]);
    setONInput(ONInputEX[0]);
    setONInput(ONInputEX[1]);
    setVELMchannel(0);
    setVELMchannel(1);
    if (SetMIDI::sharedSetMIDI()->openPreferencesTab)
        SetMIDI::sharedSetMIDI()->openPreferencesTab(8);
    firstTimeeasyplaySetupMIDIband = 0;
}

// ---------------------------------------------------------------------------
// Tab

namespace {

using midipane::fill;
using midipane::number;
using midipane::select;
using midipane::show;
using midipane::showFlag;

} // namespace

// Everything except the shared instance counts as a pane. The comparison creates the shared
// instance if it does not exist yet.
bool SetMIDIband::isPane() const { return this != sharedSetMIDIband(); }

void SetMIDIband::setNeedsDisplay()
{
    // The shared instance has no parent, so the cast gives null and nothing is redrawn.
    if (auto* view = qobject_cast<QWidget*>(parent()))
        view->update();
}

// Reads typed text as a whole number: " 3.9 " gives 3, and letters, empty text or infinity give 0.
// The clamp keeps the cast to int defined, and callers narrow the result to their own range.
int SetMIDIband::typedInt(const QString& typed)
{
    bool ok = false;
    const double v = typed.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return 0;
    return int(std::clamp(v, -1.0e6, 1.0e6));
}

void SetMIDIband::setSetToDefault(int v)
{
    if (setBrainrhythmMIDISetName.load() == 0 && v == 1 && setBrainrhythmMIDIOpend.load() == 0) {
        setGetSetup();
        setBrainrhythmMIDIOpend = 1;
    }
    // Tested again after the block above, so the defaults are not written over what setGetSetup
    // has just put in place.
    if (setBrainrhythmMIDIOpend.load() == 0)
        defaultRhythmSetups();
    setMIDIsetupWindow(SetupBandNX.load());
}

// Gives the live and the committed port names the same start value, so a restore before any commit
// brings back the same name.
void SetMIDIband::initPortStr()
{
    for (size_t s = 0; s < size_t(kMidiSetups); ++s) {
        MIDIportEXstr[s] = outputCFStringFromC("VELM");
        MIDIportEXstrZ[s] = outputCFStringFromC("VELM");
    }
}

void SetMIDIband::setResetMIDI(int)
{
    sendsetMIDIRestart();
    setNeedsDisplay();
}

// A nonzero value makes the engine play every setup whose output is on; 0 limits it to the one in
// SetupBandNX.
void SetMIDIband::setSolo(int v)
{
    setSoloBandX = v;
    showFlag(setSoloButton, v);
    std::printf("setSoloBandX=%d\n", v);
    std::fflush(stdout);
}

void SetMIDIband::setMIDIoutON(int v)
{
    MIDIoutONEX[midiSetupIndex(SetupBandNX.load())] = v;
    showFlag(setMIDIoutONButton, v);
    // Turning the output off only stops further sends, so notes already sounding are switched off
    // here.
    if (v == 0)
        setMIDIoff(1);
}

void SetMIDIband::setONInput(int v)
{
    ONInputEX[midiSetupIndex(SetupBandNX.load())] = v;
    showFlag(setONInputButton, v);
}

void SetMIDIband::setNoteOnOff(int v)
{
    NoteOnOffEX[midiSetupIndex(SetupBandNX.load())] = v;
    showFlag(setNoteOnOffButton, v);
}

void SetMIDIband::setNoteOffOn(int v)
{
    NoteOffOnEX[midiSetupIndex(SetupBandNX.load())] = v;
    showFlag(setNoteOffOnButton, v);
}

// Peak and average are kept as opposites: 0 here turns average on, any other value turns it off.
// The engine reads only PeakPowerEX, so both setters must write both arrays.
void SetMIDIband::setPeakPower(int v)
{
    const size_t i = midiSetupIndex(SetupBandNX.load());
    PeakPowerEX[i] = v;
    AveragePowerEX[i] = v == 0 ? 1 : 0;
    showFlag(setPeakPowerButton, PeakPowerEX[i]);
    showFlag(setAveragePowerButton, AveragePowerEX[i]);
}

void SetMIDIband::setAveragePower(int v)
{
    const size_t i = midiSetupIndex(SetupBandNX.load());
    AveragePowerEX[i] = v;
    PeakPowerEX[i] = v == 0 ? 1 : 0;
    showFlag(setPeakPowerButton, PeakPowerEX[i]);
    showFlag(setAveragePowerButton, AveragePowerEX[i]);
}

void SetMIDIband::setSendMIDItiming(int n) { select(popupSendMIDItiming, n); }

void SetMIDIband::setBSchannel(int v)
{
    BSchannelEX[midiSetupIndex(SetupBandNX.load())] = v;
    select(popupBSchannel, v);
    platform::appkit::setIntegerValue(setSetBSCH, v); // shown, not taken for a step
}

// Only shows the source; the caller must have stored it in VELMchannelEX. Sources above 3 force
// brain-switch mode, and that path reads the stored source to load the edges.
void SetMIDIband::setVELMchannel(int v)
{
    select(popupVELMchannel, v);
    if (v > 3)
        setUsePeakMode(1);
}

// Changes only what is shown, not the stored mode or the edges.
void SetMIDIband::showMode(int m)
{
    if (setUsePeakModeBox)
        for (QAbstractButton* b : setUsePeakModeBox->findChildren<QAbstractButton*>())
            if (b->property("tag").toInt() == m) {
                // Qt ignores setChecked on a button that is not checkable, so this has to come
                // first.
                b->setCheckable(true);
                b->setChecked(true);
            }
    // The switch labels stand beside the bands only in brain-switch mode.
    if (m == 0 || m == 1)
        for (auto& band : bands_)
            if (band.bsText)
                band.bsText->setVisible(m == 1);
}

// Switches the selected setup between band power (0) and brain switches (1) and swaps its edges to
// match. Going to 1, the live edges are saved before setSliderFromBS, because the slider setters
// it calls overwrite them; going to 0 brings the saved ones back.
void SetMIDIband::setUsePeakMode(int m)
{
    const size_t i = midiSetupIndex(SetupBandNX.load());
    showMode(m);
    UsePeakModeEX[i] = m;
    if (m == 0) {
        for (int b = 0; b < kRhythmBands; ++b) {
            setLowFSlider(b, LowFBandXZ[size_t(b)][i].load());
            setHighFSlider(b, HighFBandXZ[size_t(b)][i].load());
        }
    } else if (m == 1) {
        // The band-power edges wait in the committed copies meanwhile.
        for (size_t b = 0; b < size_t(kRhythmBands); ++b) {
            LowFBandXZ[b][i] = LowFBandX[b][i].load();
            HighFBandXZ[b][i] = HighFBandX[b][i].load();
        }
        setSliderFromBS();
    }
}

void SetMIDIband::setSliderFromBS()
{
    const int c = VELMchannelEX[midiSetupIndex(SetupBandNX.load())].load();
    if (c < 0 || c > 9)
        return;
    const BrainSwitchRecord& r = brainSWX[c];
    // Switch records count from 1, bands from 0: band 0 takes the edges of switch 1.
    for (int b = 0; b < kRhythmBands; ++b) {
        setLowFSlider(b, r.FL(b + 1));
        setHighFSlider(b, r.FH(b + 1));
    }
}

void SetMIDIband::setBSMaxFsliderpopup(int v)
{
    setMIDIbandBSMaxFsliderSaveX = v;
    select(BSMaxFXsliderpopup, v);
    MIDIbandFSlider_Max_value = rhythmSliderMaximum(v);
    // Only moves the knobs to the new range; the stored edges stay as they are, even those beyond
    // the new maximum.
    setSlider();
}

// Channels are stored from 0, so band 0 stores 0 and shows 1.
void SetMIDIband::setCHto1to8(int)
{
    for (int b = 0; b < kRhythmBands; ++b)
        setMIDIchannelBand(b, b);
}

void SetMIDIband::setCHto9to16(int)
{
    for (int b = 0; b < kRhythmBands; ++b)
        setMIDIchannelBand(b, 8 + b);
}

void SetMIDIband::showSetupNumber(int n)
{
    show(displayHereSetupN, QString::number(n + 1));
    show(displayHereSetupNinput, QString::number(n + 1));
    show(displayHereSetupNstring, QString::number(n + 1));
    platform::appkit::setIntegerValue(setSetCountX, n);
}

// Selects a setup and refreshes the whole pane. SetupBandNX is written first because the setters
// reached through setMIDIsetupWindow store into whichever setup it names.
void SetMIDIband::setSetupN(int n)
{
    n = std::clamp(n, 0, kMidiSetups - 1);
    SetupBandNX = n;
    // Showing the setup switches the notes off (its port setter does), once.
    if (popupSetupN && n < popupSetupN->count())
        popupSetupN->setCurrentIndex(n);
    std::printf("SetupBandNX = %d \n", n);
    std::fflush(stdout);
    setMIDIsetupWindow(n);
    showSetupNumber(n);
}

void SetMIDIband::selectSetupN(int index)
{
    // Ends the mode in which all switched-on setups play, so choosing a setup leaves only that one
    // playing.
    setSolo(0);
    SetupBandNX = std::clamp(index, 0, kMidiSetups - 1);
    setSetupN(SetupBandNX.load());
}

void SetMIDIband::SetCount(int value)
{
    setSolo(0);
    SetupBandNX = std::clamp(value, 0, kMidiSetups - 1);
    std::printf("NSStepper %d\n", value);
    std::fflush(stdout);
    setSetupN(SetupBandNX.load());
}

void SetMIDIband::sendTextSetupNinputField(const QString& typed)
{
    setSolo(0); // only the chosen setup plays from here on
    // Users count setups from 1: typing 3 selects index 2. Text that is no number reads as 0 and
    // is raised to 1, the first setup.
    const int v = std::clamp(typedInt(typed), 1, kMidiSetups);
    SetupBandNX = v - 1;
    if (popupSetupN && v - 1 < popupSetupN->count())
        popupSetupN->setCurrentIndex(v - 1);
    setMIDIsetupWindow(v - 1);
    showSetupNumber(v - 1);
}

void SetMIDIband::sendTextSetupNstringField(const QString& typed)
{
    strEX[midiSetupIndex(SetupBandNX.load())] = outputCFStringFromNSString(typed);
    show(displayHereSetupNstring, typed);
    setSetupPopup();
}

void SetMIDIband::setSet(int)
{
    const int s = SetupBandNX.load();
    commitRhythmSetup(s, midiPortReturn(s));
}

// Puts the committed values back into the live arrays, then refreshes the pane, whose controls
// would otherwise go on showing the dropped edits.
void SetMIDIband::setCancel(int)
{
    const int s = SetupBandNX.load();
    restoreRhythmSetup(s);
    setMIDIsetupWindow(s);
}

// Loads setup n into the controls. Many of the setters also store what they are given, and they
// store into SetupBandNX, so n has to equal it; otherwise the values of n would be copied over the
// selected setup.
void SetMIDIband::setMIDIsetupWindow(int n)
{
    if (!validMidiSetup(n))
        return;
    const size_t i = size_t(n);
    setVELMchannel(VELMchannelEX[i]);
    setMIDIport(midiPortReturn(n));
    setBSchannel(BSchannelEX[i]);
    showFlag(setMIDIoutONButton, MIDIoutONEX[i]);
    setNoteOnOff(NoteOnOffEX[i]);
    setNoteOffOn(NoteOffOnEX[i]);
    setPeakPower(PeakPowerEX[i]);
    setONInput(ONInputEX[i]);
    setSendMIDItiming(SendMIDItimingEX[i]);
    for (int b = 0; b < kRhythmBands; ++b)
        setMIDIchannelBand(b, MIDIchannelBandX[size_t(b)][i]);
    GainNoteSlider(gainNoteX[i]);
    for (int b = 0; b < kRhythmBands; ++b) {
        setLowFSlider(b, LowFBandX[size_t(b)][i]);
        setHighFSlider(b, HighFBandX[size_t(b)][i]);
    }
    for (int b = 0; b < kRhythmBands; ++b)
        bandSlider(b, bandOutX[size_t(b)][i]);
    const int c = VELMchannelEX[i].load();
    show(displayHereVELMdataChannel, midipane::sourceName(c));
    // showMode and not setUsePeakMode, which would replace the edges just shown with saved ones or
    // those of the switches.
    showMode(UsePeakModeEX[i]);
    showFlag(setSoloButton, setSoloBandX);
    setNeedsDisplay();
}

// Switches notes off on every call, even if the port stays the same. As setMIDIsetupWindow calls
// this, each refresh of the pane also cuts the sounding notes.
void SetMIDIband::setMIDIport(int port)
{
    setMIDIoff(1);
    MidiPortControl::setMIDIport(port);
    showPortName();
}


QAbstractButton* SetMIDIband::outputSwitch() const { return setMIDIoutONButton; }

void SetMIDIband::setBrainrhythmMIDIOpendFlag(int v) { setBrainrhythmMIDIOpend = v; }
void SetMIDIband::setBrainrhythmMIDISetNameFlag(int v) { setBrainrhythmMIDISetName = v; }

// ---- band controls ----

void SetMIDIband::setEdgeSlider(QAbstractSlider* slider, float v)
{
    if (!slider)
        return;
    // An edge beyond the range leaves the knob at its end of travel.
    const double scale = slider->property("scale").isValid() ? slider->property("scale").toDouble() : 1.0;
    {
        const QSignalBlocker quiet(slider); // a clamped knob is no edit
        slider->setMaximum(int(std::lround(double(MIDIbandFSlider_Max_value.load()) * scale)));
    }
    platform::appkit::setFloatValue(slider, v);
}

// Stores and displays the value as given, even where the knob stops short: with a maximum of 50,
// an edge of 80 puts the knob at its end but keeps 80 in LowFBandX.
void SetMIDIband::setLowFSlider(int b, float v)
{
    if (b < 0 || b >= kRhythmBands)
        return;
    setEdgeSlider(bands_[size_t(b)].lowSlider, v);
    LowFBandX[size_t(b)][midiSetupIndex(SetupBandNX.load())] = v;
    show(bands_[size_t(b)].lowDisplay, number(v));
}

void SetMIDIband::setHighFSlider(int b, float v)
{
    if (b < 0 || b >= kRhythmBands)
        return;
    setEdgeSlider(bands_[size_t(b)].highSlider, v);
    HighFBandX[size_t(b)][midiSetupIndex(SetupBandNX.load())] = v;
    show(bands_[size_t(b)].highDisplay, number(v));
}

void SetMIDIband::setSlider()
{
    const size_t i = midiSetupIndex(SetupBandNX.load());
    for (int b = 0; b < kRhythmBands; ++b) {
        setEdgeSlider(bands_[size_t(b)].lowSlider, LowFBandX[size_t(b)][i].load());
        setEdgeSlider(bands_[size_t(b)].highSlider, HighFBandX[size_t(b)][i].load());
    }
}

// Copies one edited edge into the brain-switch record of the source and redraws its box. Band 0 is
// switch 1 and box 8, band 7 is switch 8 and box 1. In band-power mode the records are left alone.
void SetMIDIband::echoEdgeToBrainSwitch(int b, bool low)
{
    const size_t i = midiSetupIndex(SetupBandNX.load());
    const int c = VELMchannelEX[i].load();
    // In brain-switch mode band b is switch BS(b + 1) of the setup's source.
    if (b < 0 || b >= kRhythmBands || UsePeakModeEX[i].load() == 0 || c < 0 || c > 9)
        return;
    BrainSwitchRecord& r = brainSWX[c];
    const int n = b + 1;
    if (low)
        r.setFL(n, LowFBandX[size_t(b)][i].load());
    else
        r.setFH(n, HighFBandX[size_t(b)][i].load());
    // BS1 is box 8, BS8 box 1, as in the mixer.
    setBSrectangle(9 - n, r.PL(n), r.PH(n), r.FL(n), r.FH(n));
}

// An edit by the user, unlike a plain refresh, also goes to the brain switch. The edge must be
// stored first, since the echo reads it back from LowFBandX.
void SetMIDIband::changeLowFSlider(int b, float v)
{
    setLowFSlider(b, v);
    echoEdgeToBrainSwitch(b, true);
}

void SetMIDIband::changeHighFSlider(int b, float v)
{
    setHighFSlider(b, v);
    echoEdgeToBrainSwitch(b, false);
}

// Callers check b. The value is shown as it comes, with a gain of 1 for the note, because the
// timer path has already multiplied it: 60.5 shows note 60.
void SetMIDIband::showBand(int b, float value)
{
    BandOutlets& o = bands_[size_t(b)];
    if (o.level)
        o.level->setValue(std::clamp(int(value), 0, o.level->maximum()));
    show(o.bandDisplay, number(value));
    int note = 0, velocity = 0;
    noteOfBand(1.0f, value, note, velocity);
    show(o.noteField, QString::number(note));
}

// Stores the value as the band's output without gain, so the next send uses it unless a
// measurement replaces it first.
void SetMIDIband::bandSlider(int b, float v)
{
    if (b < 0 || b >= kRhythmBands)
        return;
    bandOutX[size_t(b)][midiSetupIndex(SetupBandNX.load())] = v;
    showBand(b, v);
}

void SetMIDIband::bandSliderX(int b, float v)
{
    if (b >= 0 && b < kRhythmBands)
        showBand(b, v);
}

// Applies the new gain to the last band outputs at once, so the note fields follow the slider
// between timer updates: output 30 shows 60 at gain 2.
void SetMIDIband::GainNoteSlider(float g)
{
    const size_t i = midiSetupIndex(SetupBandNX.load());
    gainNoteX[i] = g;
    show(displayHereGainNote, number(g));
    for (int b = 0; b < kRhythmBands; ++b) {
        int note = 0, velocity = 0;
        noteOfBand(g, bandOutX[size_t(b)][i].load(), note, velocity);
        show(bands_[size_t(b)].noteField, QString::number(note));
    }
}

// Channels are 0 to 15 in storage, popup and stepper, and 1 to 16 in the text field; a value
// outside is clamped, so 20 is stored as 15 and shown as 16.
void SetMIDIband::setMIDIchannelBand(int b, int c)
{
    if (b < 0 || b >= kRhythmBands)
        return;
    const int stored = std::clamp(c, 0, 15);
    MIDIchannelBandX[size_t(b)][midiSetupIndex(SetupBandNX.load())] = stored;
    BandOutlets& o = bands_[size_t(b)];
    select(o.channelPopup, stored);
    show(o.channelDisplay, QString::number(stored + 1));
    if (o.channelStepper)
        platform::appkit::setIntegerValue(o.channelStepper, stored);
}

void SetMIDIband::sendTextMIDIchannelField(int b, const QString& typed)
{
    // Typed channels are 1..16; anything else (letters too) is clamped.
    setMIDIchannelBand(b, std::clamp(typedInt(typed), 1, 16) - 1);
}

// ---- nib ----

void SetMIDIband::nibConnections(platform::appkit::NibConnections& c)
{
    using namespace platform::appkit;
    // Nib names count bands from 1, the code from 0. Each action captures b by value, since it
    // runs long after this loop has ended.
    for (int b = 0; b < kRhythmBands; ++b) {
        BandOutlets& o = bands_[size_t(b)];
        const QString n = QString::number(b + 1);
        c.outlet("LowFSliderField" + n, o.lowField);
        c.outlet("HighFSliderField" + n, o.highField);
        c.outlet("bandField" + n, o.bandField);
        c.outlet("MIDIchannelField" + n, o.channelField);
        c.outlet("displayHereLowFSlider" + n, o.lowDisplay);
        c.outlet("displayHereHighFSlider" + n, o.highDisplay);
        c.outlet("displayHereband" + n, o.bandDisplay);
        c.outlet("bandNoteField" + n, o.noteField);
        c.outlet("displayHereMIDIchannel" + n, o.channelDisplay);
        c.outlet("BS" + n + "Text", o.bsText);
        c.outlet("BScountLevel" + n, o.level);
        c.outlet("setLowFSlider" + n, o.lowSlider);
        c.outlet("setHighFSlider" + n, o.highSlider);
        c.outlet("popupMIDIchannel" + n, o.channelPopup);
        c.outlet("setSetMIDIchannel" + n, o.channelStepper);
        // A typed edge or band value reads as a number (letters as 0) and the
        // field then shows it with three decimals, as its number format does.
        auto typedFloat = [](QObject* s) {
            float v = floatValue(s);
            if (!std::isfinite(v))
                v = 0.0f;
            setStringValue(s, QString::number(double(v), 'f', 3));
            return v;
        };
        c.action("sendTextLowFSliderField" + n, [this, b, typedFloat](QObject* s) { changeLowFSlider(b, typedFloat(s)); });
        c.action("sendTextHighFSliderField" + n, [this, b, typedFloat](QObject* s) { changeHighFSlider(b, typedFloat(s)); });
        c.action("changeLowFSlider" + n, [this, b](QObject* s) { changeLowFSlider(b, floatValue(s)); });
        c.action("changeHighFSlider" + n, [this, b](QObject* s) { changeHighFSlider(b, floatValue(s)); });
        c.action("changebandSlider" + n, [this, b, typedFloat](QObject* s) { bandSlider(b, typedFloat(s)); });
        c.action("selectMIDIchannel" + n, [this, b](QObject* s) { setMIDIchannelBand(b, indexOfSelectedItem(s)); });
        c.action("SetMIDIchannel" + n, [this, b](QObject* s) { setMIDIchannelBand(b, integerValue(s)); });
        c.action("sendTextMIDIchannelField" + n, [this, b](QObject* s) { sendTextMIDIchannelField(b, stringValue(s)); });
    }
    c.outlet("GainNoteSlider", gainNoteSlider);
    c.outlet("displayHereGainNote", displayHereGainNote);
    c.outlet("popupMIDIport", popupMIDIport);
    c.outlet("popupSetupN", popupSetupN);
    c.outlet("popupSendMIDItiming", popupSendMIDItiming);
    c.outlet("popupBSchannel", popupBSchannel);
    c.outlet("popupVELMchannel", popupVELMchannel);
    c.outlet("BSMaxFXsliderpopup", BSMaxFXsliderpopup);
    c.outlet("setSetCountX", setSetCountX);
    c.outlet("setSetBSCH", setSetBSCH);
    c.outlet("setMIDIoutON", setMIDIoutONButton);
    c.outlet("setONInput", setONInputButton);
    c.outlet("setNoteOnOff", setNoteOnOffButton);
    c.outlet("setNoteOffOn", setNoteOffOnButton);
    c.outlet("setPeakPower", setPeakPowerButton);
    c.outlet("setAveragePower", setAveragePowerButton);
    c.outlet("setSolo", setSoloButton);
    c.outlet("setUsePeakMode", setUsePeakModeBox);
    c.outlet("displayHereSetupN", displayHereSetupN);
    c.outlet("displayHereSetupNinput", displayHereSetupNinput);
    c.outlet("displayHereSetupNstring", displayHereSetupNstring);
    c.outlet("displayHereVELMdataChannel", displayHereVELMdataChannel);
    c.outlet("displayHereMIDIoutPort", displayHereMIDIoutPort);
    // Captures c by reference, so this helper may only be used inside this function; the handlers
    // passed to it capture just this.
    auto on = [&c](const char* name, std::function<void(QObject*)> fn) { c.action(QString::fromLatin1(name), fn); };
    on("changeGainNoteSlider", [this](QObject* s) { GainNoteSlider(floatValue(s)); });
    on("Solo", [this](QObject* s) { setSolo(integerValue(s)); });
    on("ResetMIDI", [this](QObject* s) { setResetMIDI(integerValue(s)); });
    on("MIDIoff", [this](QObject* s) { setMIDIoff(integerValue(s)); });
    on("SetToDefault", [this](QObject*) {
        // The button restores the defaults of the current setup, live and committed.
        defaultRhythmSetup(SetupBandNX.load());
        setMIDIsetupWindow(SetupBandNX.load());
    });
    on("Set", [this](QObject* s) { setSet(integerValue(s)); });
    on("Cancel", [this](QObject* s) { setCancel(integerValue(s)); });
    on("CHto1to8", [this](QObject*) { setCHto1to8(1); });
    on("CHto9to16", [this](QObject*) { setCHto9to16(1); });
    on("selectSetupN", [this](QObject* s) { selectSetupN(indexOfSelectedItem(s)); });
    on("SetCount", [this](QObject* s) { SetCount(integerValue(s)); });
    on("sendTextSetupNinputField", [this](QObject* s) { sendTextSetupNinputField(stringValue(s)); });
    on("sendTextSetupNstringField", [this](QObject* s) { sendTextSetupNstringField(stringValue(s)); });
    on("selectMIDIport", [this](QObject* s) {
        const size_t i = midiSetupIndex(SetupBandNX.load());
        // Name and index are both stored before setMIDIport, which is handed the stored index.
        MIDIportEXstr[i] = outputCFStringFromC(stringValue(s).toUtf8().constData());
        MIDIportEX[i] = indexOfSelectedItem(s);
        setMIDIport(MIDIportEX[i]);
    });
    on("selectSendMIDItiming", [this](QObject* s) {
        // Stored here because setSendMIDItiming only moves the popup.
        SendMIDItimingEX[midiSetupIndex(SetupBandNX.load())] = indexOfSelectedItem(s);
        setSendMIDItiming(indexOfSelectedItem(s));
    });
    on("selectBSchannel", [this](QObject* s) { setBSchannel(std::clamp(indexOfSelectedItem(s), 0, 7)); });
    on("SetBSCH", [this](QObject* s) { setBSchannel(std::clamp(integerValue(s), 0, 7)); });
    on("selectVELMchannel", [this](QObject* s) {
        const int index = indexOfSelectedItem(s);
        show(displayHereVELMdataChannel, stringValue(s));
        // Has to precede setVELMchannel: for a source above 3 that call loads the edges of the
        // source stored here.
        VELMchannelEX[midiSetupIndex(SetupBandNX.load())] = index;
        setVELMchannel(index);
    });
    on("selectUsePeakMode", [this](QObject* s) { setUsePeakMode(selectedTag(s)); });
    on("selectBSMaxFXsliderpopup", [this](QObject* s) { setBSMaxFsliderpopup(indexOfSelectedItem(s)); });
    on("MIDIoutON", [this](QObject* s) { setMIDIoutON(integerValue(s)); });
    on("ONInput", [this](QObject* s) { setONInput(integerValue(s)); });
    // The two note buttons act as a pair: turning one off turns the other on, so after a click one
    // of the two ways of sending is in force.
    on("NoteOnOff", [this](QObject* s) {
        const int v = integerValue(s);
        setNoteOnOff(v);
        setNoteOffOn(v == 0 ? 1 : 0);
    });
    on("NoteOffOn", [this](QObject* s) {
        const int v = integerValue(s);
        setNoteOffOn(v);
        setNoteOnOff(v == 0 ? 1 : 0);
    });
    on("PeakPower", [this](QObject* s) { setPeakPower(integerValue(s)); });
    on("AveragePower", [this](QObject* s) { setAveragePower(integerValue(s)); });
}

// Prepares the pane once its outlets are connected. The popups are filled before any value is
// selected in them, and setups are loaded before setMIDIsetupWindow shows them.
void SetMIDIband::awakeFromNib()
{
    init();
    fill(BSMaxFXsliderpopup, {"300 Hz", "200 Hz", "100 Hz", "50 Hz", "25 Hz", "10 Hz"});
    setBSMaxFsliderpopup(setMIDIbandBSMaxFsliderSaveX.load());
    fill(popupMIDIport, midipane::portItems(12));
    fill(popupSendMIDItiming,
         {"realtime", "every 0.1 second", "every 0.2 second", "every 0.5 second", "every 1 second"});
    const QStringList channels = midipane::channelItems();
    for (auto& band : bands_)
        fill(band.channelPopup, channels);
    fill(popupBSchannel, {"1", "2", "3", "4", "5", "6", "7", "8"});
    fill(popupVELMchannel, midipane::sourceItems(DeviceConfig.load()));
    // Runs until itsOpendE is set, so panes opened later keep the current setups. The flag is read
    // again after setSetToDefault, and the MIDI reset is left out if itsOpend is already set.
    if (itsOpendE.load() == 0) {
        setSetToDefault(1);
        if (itsOpendE.load() == 0) {
            if (itsOpend.load() == 0)
                setResetMIDI(1);
            itsOpendE = 1;
        }
    }
    setSetupPopup();
    setGetOutMIDIPort();
    setMIDIsetupWindow(SetupBandNX.load());
    showSetupNumber(SetupBandNX.load());    // Whether MIDI is off shows on the pane as soon as it is.
    watchMidiState(this);
}

} // namespace studio
