/*
 * Turns measured peaks of a source into MIDI messages, and drives the pane that edits the setups
 * behind them. The live settings sit in arrays shared by all instances and indexed by setup, with
 * SetupNX naming the current one. On its own thread the shared instance runs timerUpdate, which
 * goes through doMIDI, readInput, the store functions with mapOutput, and sendMIDIData. Other
 * instances are panes: their actions write the same arrays and then refresh the widgets. Most
 * setters write to SetupNX, so that index must be right before they are called.
 */
#include "studio/outputs/SetMIDI.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/GeneralMidiNames.h"
#include "studio/outputs/MidiOutput.h"
#include "studio/outputs/MidiPaneControls.h"
#include "studio/outputs/MidiTickThread.h"
#include "studio/outputs/NQMidiPort.h"
#include "studio/outputs/PeakMidiSetups.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace studio {

// Holds the output switch between setMIDIoutTempON(0) and setMIDIoutTempON(1). There is one slot
// for all setups, so SetupNX must not change between the two calls.
std::atomic<int> MIDIoutTempOX{0};
// While either is nonzero the engine plays nothing: timerUpdate sends one shut-down and then
// waits, and timerUpdateX stops posting refreshes.
std::atomic<int> startToSaveData{0}, startToOpenData{0};

namespace appkit = platform::appkit;
using platform::foundation::NotificationCenter;

namespace {

// The thread object is made on first use, whether init or stopEngine comes first, and both work on
// the same one.
MidiTickThread& peakEngineThread()
{
    // Never destroyed: stopEngine ends it (at exit at the latest).
    static auto* thread = new MidiTickThread;
    return *thread;
}
// Stays 1 until the first init. The atomic exchange there lets one caller start the engine, though
// each pane runs init when it wakes.
std::atomic<int> firstTimeRunMIDIpeak{1};

int clampInt(int v, int lo, int hi) { return std::clamp(v, lo, hi); }

// A display gain of 0 counts as 1 (no division by zero).
float gainOf(int c)
{
    // A channel outside 0..3 has no stored gain and gets 1. The gain is read once, so the zero
    // test and the returned value cannot differ if it changes meanwhile.
    const float g = (c >= 0 && c < 4) ? displayGainX[c].load() : 1.0f;
    return g == 0.0f ? 1.0f : g;
}

using midipane::fill;
using midipane::number;
using midipane::select;
using midipane::show;
using midipane::showFlag;

// Falls back to the built-in source name when there is no pop-up or the index lies outside its
// list.
QString sourceTitle(const QComboBox* popup, int c)
{
    // The pop-up's own list, which follows the device configuration.
    if (popup && c >= 0 && c < popup->count())
        return popup->itemText(c);
    return midipane::sourceName(c);
}

// Sliders hold whole numbers, so the bounds are multiplied by the slider's "scale" property, or by
// 1 without one: 0 to 60 at a scale of 10 becomes 0 to 600.
void setRange(QAbstractSlider* slider, float lo, float hi)
{
    if (!slider)
        return;
    const double scale = slider->property("scale").isValid() ? slider->property("scale").toDouble() : 1.0;
    // A narrower range can move the slider's value, and the signal for that would run the slider's
    // action as if the user had dragged it.
    QSignalBlocker block(slider);
    slider->setRange(int(std::lround(lo * scale)), int(std::lround(hi * scale)));
}

// Checks the button carrying the tag and leaves the others to the button group. A button without a
// tag property reads as tag 0.
void selectTag(QGroupBox* box, int tag)
{
    if (!box)
        return;
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
        if (b->property("tag").toInt() == tag) {
            // Qt ignores setChecked on a button that is not checkable, so this has to come first.
            b->setCheckable(true);
            b->setChecked(true);
        }
}

// The position in this table is the "which" number used by the mapping functions: 0 note, 1
// velocity, 2 channel, 3 program change, 4 pitch bend, 5 control-change value, 6 control-change
// number. kMappingV, the fz and vz tables and kMappingNames must keep the same order.
MidiSetupInts* const kMappingF[7] = {&MIDInoteFX,          &MIDIvelocityFX,       &MIDIchannelFX,
                                     &MIDIprogramchangeFX, &MIDIpitchbendFX,      &MIDIcontrolchangeVFX,
                                     &MIDIcontrolchangeNFX};
MidiSetupInts* const kMappingV[7] = {&MIDInoteVX,          &MIDIvelocityVX,       &MIDIchannelVX,
                                     &MIDIprogramchangeVX, &MIDIpitchbendVX,      &MIDIcontrolchangeVVX,
                                     &MIDIcontrolchangeNVX};

} // namespace

// Each nib that names the class gets its own pane object, separate from the shared engine
// instance.
void registerSetMIDINibClass()
{
    appkit::registerNibClass("SetMIDI", [](QWidget* parent) -> QObject* { return new SetMIDI(parent); });
}

// Registers the class during static initialization; the comma expression only gives the constant a
// value.
[[maybe_unused]] static const bool setMIDIClassRegistered = (registerSetMIDINibClass(), true);

// The base class receives the addresses of the shared arrays, so port handling in any instance
// works on the same setups.
SetMIDI::SetMIDI(QObject* parent)
    : QObject(parent),
      MidiPortControl({&MIDIoutONX, &MIDIoutONXTemp, {&MIDIchannelX}, &MIDIportX, &MIDIportXstr, &strX, &SetupNX},
                      {true})
{
}

// The observers added in init capture this object. Left registered, the next notification would
// call into a destroyed pane.
SetMIDI::~SetMIDI() { NotificationCenter::defaultCenter().removeObserversOf(this); }

SetMIDI* SetMIDI::sharedSetMIDI()
{
    // Never destroyed: the engine thread reaches it until the process ends.
    static SetMIDI* shared = new SetMIDI;
    return shared;
}

// The shared instance is the engine and any other one is a pane. The guards built on this keep the
// engine thread away from widgets, since doMIDI reaches the same store and show functions that a
// pane uses.
bool SetMIDI::isPane() const { return this != sharedSetMIDI(); }

void SetMIDI::setNeedsDisplay() {}

// ---------------------------------------------------------------------------
// Engine

void SetMIDI::init()
{
    // The exchange returns 1 to the first caller only, so a second pane neither starts the thread
    // again nor adds another timer.
    if (firstTimeRunMIDIpeak.exchange(0) == 1) {
        SetMIDI* engine = sharedSetMIDI();
        // A QTimer needs an event loop on its thread. Without an application, or off the main
        // thread, the live display is left out but the engine thread still starts.
        if (QCoreApplication::instance() && appkit::isMainThread()) {
            auto* timerX = new QTimer(engine);
            QObject::connect(timerX, &QTimer::timeout, engine, [engine] { engine->timerUpdateX(); });
            // Every 100 ms, so the panes' input sliders follow the engine about ten times a
            // second.
            timerX->start(100);
        }
        // A process that ends without the bundle's shutdown still stops it.
        std::atexit(stopEngine);
        // The thread gets two functions: the tick itself, and a test of whether a tick has
        // anything to do.
        peakEngineThread().start([engine] { engine->timerUpdate(); }, [engine] { return engine->hasWork(); });
    }
    std::printf("MIDI peak init\n");
    std::fflush(stdout);
    // A second init on the same object must not add the observers again, or each notification
    // would be handled twice.
    if (!observing_) {
        observing_ = true;
        auto& center = NotificationCenter::defaultCenter();
        center.addObserver("needUpdateInputDataNotification", [this] { needUpdateInputDataQ(); }, this);
        center.addObserver("needUpdateSetupNotification", [this] { needUpdateSetupQ(); }, this);
    }
}

// Takes no arguments and needs no object, because init also hands it to atexit.
void SetMIDI::stopEngine() { peakEngineThread().stop(); }

void SetMIDI::timerUpdate()
{
    // Notes of setups that have stopped are released before new ones are played. With solo on,
    // each setup whose switch is 1 plays; with solo off only the current setup does, and doMIDI
    // checks its switch.
    if (startToSaveData.load() == 0 && startToOpenData.load() == 0) {
        releaseStoppedNotes(setSoloX.load() != 0);
        if (setSoloX.load() != 0) {
            for (int s = 0; s < kMidiSetups; ++s)
                if (MIDIoutONX[size_t(s)].load() == 1)
                    doMIDI(s);
        } else {
            doMIDI(SetupNX.load());
        }
        // Armed on each playing tick, so the first tick after a save or open begins sends the
        // shut-down once, and the exchange below disarms it.
        needOffNote_ = 1;
    } else if (needOffNote_.exchange(0) == 1) {
        sendMidiShutDownALL();
    }
}

bool SetMIDI::hasWork() const
{
    // Must agree with timerUpdate. A stopped setup whose notes still sound counts as work, or
    // nothing would release them; during a save or open it does not count, because timerUpdate
    // releases nothing then.
    const bool savingOrOpening = startToSaveData.load() != 0 || startToOpenData.load() != 0;
    return midiEngineHasWork(savingOrOpening, needOffNote_.load(), setSoloX.load() != 0, SetupNX.load(), MIDIoutONX) ||
           (!savingOrOpening && hasStoppedNotes(setSoloX.load() != 0));
}

void SetMIDI::timerUpdateX()
{
    // Posts only when the setups are open, the display is not paused, and no save or open is
    // running. Each pane that observes the notification then redraws its input sliders.
    if (setBrainpeakMIDIOpend.load() && setPauseX.load() == 0 && startToSaveData.load() == 0 &&
        startToOpenData.load() == 0)
        NotificationCenter::defaultCenter().postNotificationName("needUpdateInputDataNotification");
}

void SetMIDI::needUpdateInputDataQ()
{
    // Uses the setters ending in X, which only draw. The engine has already stored and sent these
    // values, and the plain setters would send them a second time.
    const int s = SetupNX.load();
    if (!validMidiSetup(s) || ONInputX[size_t(s)].load() == 0)
        return;
    setInputFSliderX(InputFX[size_t(s)].load());
    setInputVSliderX(InputVX[size_t(s)].load());
}

// Selecting the current setup again reloads the whole pane. Like any selection it also shuts down
// the sounding notes.
void SetMIDI::needUpdateSetupQ() { setSetupN(SetupNX.load()); }

void SetMIDI::readInput(int s, int k)
{
    // Fills InputVX and InputFX of setup s for peak number k, by peak mode. Where the mode cannot
    // serve the source, both keep their previous values, and those are what doMIDI goes on to map.
    const size_t i = size_t(s);
    const int c = VELMchannelX[i].load();
    switch (UsePeakModeX[i].load()) {
    case 0:
        if (c >= 0 && c < 4) {
            // Mode 0 takes the k-th peak of the whole spectrum, so three-peak play gets a
            // different peak in each round.
            const PeakPair p = NQFFT::sharedNQFFT().peaks(c)[size_t(k)];
            float v = p.value / gainOf(c);
            // Undoes the logarithmic power scale after the gain is divided out: 10 gives 10^0 = 1,
            // and 20 gives 10^1 = 10.
            if (LOGpowerONed.load())
                v = std::pow(10.0f, v / 10.0f - 1.0f);
            InputVX[i] = v;
            InputFX[i] = p.frequency;
        }
        break;
    case 1:
        // Mode 1 has a single peak, looked for inside the setup's own frequency window. Rounds 1
        // and 2 of three-peak play therefore keep the result of round 0.
        if (c >= 0 && c < 4 && k == 0) {
            const auto r = NQFFT::sharedNQFFT().peakFFTbandResult(c, LowFX[i].load(), HighFX[i].load(),
                                                                  PeakPowerX[i].load());
            InputVX[i] = r.value / gainOf(c);
            InputFX[i] = r.frequency;
        }
        break;
    case 2:
    case 3: {
        // Modes 2 and 3 share this path. Mode 3 uses marker slot 0, while mode 2 uses the slot
        // chosen in the pop-up, 0 to 8.
        const bool bs0 = UsePeakModeX[i].load() == 3;
        if (c < 0 || c > 9 || (!bs0 && c > 9))
            break;
        // In mode 2 this call is made for sources 0..3 only; in mode 3 it is made for all of 0..9.
        // It comes before the block is read.
        if (bs0 || c < 4)
            NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().waven3DBSQC(c);
        const int slot = bs0 ? 0 : clampInt(BSchannelX[i].load(), 0, 8);
        // The block is held in a local, so the value and the frequency below come from one
        // reading.
        const BrainSwitchResultBlock block = NQ3DSpectrum::resultBlock(c);
        InputVX[i] = block.marker[slot][k].value;
        InputFX[i] = block.marker[slot][k].frequency;
        break;
    }
    default:
        break;
    }
}

void SetMIDI::doMIDI(int s)
{
    // One round of one setup: wait for the interval, read and map each peak, then play it or
    // release its note.
    if (!validMidiSetup(s))
        return;
    const size_t i = size_t(s);
    if (MIDIoutONX[i].load() != 1)
        return;
    // tsaveX is the time the last round ended and tlongX the setup's interval. An interval of 0
    // lets each tick through.
    if (mtimeatMIDIs() - tsaveX[i].load() < tlongX[i].load())
        return;
    // Names the setup for the length of the round and goes back to -1 at the end, so a return
    // added inside the loop would leave it set.
    playing_ = s;
    const int K = Play3PeaksX[i].load() ? 3 : 1;
    for (int k = 0; k < K; ++k) {
        // With live input on, new readings are stored and mapped; with it off, the values last set
        // on the pane are played. storeInputF and storeInputV each send as well, so a live round
        // can call sendMIDIData three times for one peak.
        if (ONInputX[i].load()) {
            readInput(s, k);
            storeInputF(s, InputFX[i].load());
            storeInputV(s, InputVX[i].load());
        }
        // Tested again because the switch can be turned off from the pane while the loop runs.
        if (MIDIoutONX[i].load() != 1)
            continue;
        // The test is written as "not inside", so a NaN frequency counts as outside the window.
        // With a window of 8 to 12, a peak at 13 releases the note.
        const float f = InputFX[i].load();
        if (!(f >= LowFX[i].load() && f <= HighFX[i].load())) {
            if (playNote_[i].exchange(0) == 1)
                sendMidiOutOff(int(OutputFX[i].load()), s, clampInt(MIDIchannelX[i].load(), 0, 15),
                               midiPortReturn(s), 1);
        } else {
            // The last argument carries the peak number: plain 0 to 2 when only changed notes are
            // to play, otherwise 10 to 12.
            sendMIDIData(s, PlayOnlyNoteChangedX[i].load() ? k : k + 10);
            playNote_[i] = 1;
        }
    }
    // Taken after sending, so the interval runs from the end of one round to the start of the
    // next.
    tsaveX[i] = mtimeatMIDIs();
    playing_ = -1;
}

void SetMIDI::sendMIDIData(int s, int n)
{
    if (!validMidiSetup(s))
        return;
    // Sends the mapped outputs of setup s as the mapping switches direct. F and V are the two
    // outputs, and each side can drive several kinds of message in one call.
    const size_t i = size_t(s);
    if (MIDIoutONX[i].load() != 1)
        return;
    // The outputs are cut to whole numbers, not rounded: 60.9 is sent as 60.
    const int F = int(OutputFX[i].load());
    const int V = int(OutputVX[i].load());
    const int port = midiPortReturn(s);
    // Read anew for each message, because a channel mapping further down can change the channel
    // halfway; later messages then go out on the new one.
    auto channel = [i] { return clampInt(MIDIchannelX[i].load(), 0, 15); };
    // Note-on-off wins over note-off-on when both switches are set, and with neither set no note
    // is sent. As an example of the mapping, with F 60 and V 100 the note switch on F plays note
    // 60 at velocity 100, and the velocity switch on F plays note 100 at velocity 60.
    auto note = [&](int noteN, int velocity) {
        if (NoteOnOffX[i].load())
            sendMidiOutOnOff(noteN, velocity, s, channel(), port, n, 1);
        else if (NoteOffOnX[i].load())
            sendMidiOutOffOn(noteN, velocity, s, channel(), port, n, 1);
    };
    // F side.
    if (MIDInoteFX[i].load())
        note(F, V);
    else if (MIDIvelocityFX[i].load())
        note(V, F);
    // The output becomes the setup's stored channel, limited to 0..15, so 20 gives 15.
    // setMIDIchannelAt then sends the setup's program on that channel before any later message
    // uses it.
    if (MIDIchannelFX[i].load()) {
        MIDIchannelX[i] = clampInt(F, 0, 15);
        setMIDIchannelAt(s);
    }
    if (MIDIprogramchangeFX[i].load())
        sendMidiCprogram(F, s, channel(), port, 1);
    if (MIDIpitchbendFX[i].load())
        sendMidiCpitch(F, s, channel(), port, 1);
    // With the value on F the arguments are F then V; with the number on F they swap, so the value
    // stays first. If both switches are on, the value switch wins.
    if (MIDIcontrolchangeVFX[i].load())
        sendMidiControlChange(F, V, s, channel(), port, 1);
    else if (MIDIcontrolchangeNFX[i].load())
        sendMidiControlChange(V, F, s, channel(), port, 1);
    // V side.
    if (MIDInoteVX[i].load())
        note(V, F);
    else if (MIDIvelocityVX[i].load())
        note(F, V);
    // Mirrors the F side with V as the source. If both sides map the channel, this one runs last
    // and its channel is the one kept.
    if (MIDIchannelVX[i].load()) {
        MIDIchannelX[i] = clampInt(V, 0, 15);
        setMIDIchannelAt(s);
    }
    if (MIDIprogramchangeVX[i].load())
        sendMidiCprogram(V, s, channel(), port, 1);
    if (MIDIpitchbendVX[i].load())
        sendMidiCpitch(V, s, channel(), port, 1);
    if (MIDIcontrolchangeVVX[i].load())
        sendMidiControlChange(V, F, s, channel(), port, 1);
    else if (MIDIcontrolchangeNVX[i].load())
        sendMidiControlChange(F, V, s, channel(), port, 1);
}

float SetMIDI::FFTbandV(int c, float lowF, float highF, int mode)
{
    // Reads a band value without touching any setup. The display gain is divided out for channels
    // 0 to 3 only.
    const float v = NQFFT::sharedNQFFT().peakFFTbandResult(c, lowF, highF, mode).value;
    return c >= 0 && c < 4 ? v / gainOf(c) : v;
}

void SetMIDI::setSolo(int v)
{
    // Turning solo off also shuts the output down, since other setups may still be sounding.
    // setMIDIsetupWindow calls this to refresh the button, so showing a setup with solo off sends
    // the shut-down too.
    setSoloX = v;
    showFlag(setSoloButton, v);
    if (v == 0)
        setMIDIoff(1);
    std::printf("setSoloX=%d\n", v);
    std::fflush(stdout);
}

void SetMIDI::setMIDIoff(int)
{
    // The argument is not used; any call shuts the output down.
    sendMidiShutDown();
    setNeedsDisplay();
}

void SetMIDI::setResetMIDI(int)
{
    sendsetMIDIRestart();
    setNeedsDisplay();
}

// ---------------------------------------------------------------------------
// Setups

void SetMIDI::setSetToDefault(int flag)
{
    // Goes back to the first setup and makes sure the setups hold values. With flag 1 and both
    // "set" flags at 0, setGetSetup runs and marks the setups open, so the defaults are skipped.
    // With flag 0 and nothing open, the defaults are written. If the setups are already open, they
    // are only shown.
    SetupNX = 0;
    if (setBrainpeakMIDISetName.load() == 0) {
        if (flag == 1 && setBrainpeakMIDIOpend.load() == 0) {
            setGetSetup();
            std::printf("setBrainpeakMIDIOpend:%d\n", setBrainpeakMIDIOpend.load());
            setBrainpeakMIDIOpend = 1;
        }
        setBrainpeakMIDISetName = 0;
    }
    if (setBrainpeakMIDIOpend.load() == 0)
        defaultPeakSetups();
    std::printf("SetToDefault MIDI peak\n");
    std::fflush(stdout);
    setMIDIsetupWindow(SetupNX.load());
}

void SetMIDI::setSet(int)
{
    // The setup is committed first and shown second, so the pane is drawn from the live arrays as
    // they stand after the commit.
    const int s = SetupNX.load();
    commitPeakSetup(s, midiPortReturn(s));
    setMIDIsetupWindow(s);
}

void SetMIDI::setCancel(int)
{
    // The live setup must be put back before the pane is drawn: several setters used by
    // setMIDIsetupWindowZ only display and store nothing.
    const int s = SetupNX.load();
    restorePeakSetup(s);
    setMIDIsetupWindowZ(s);
}

// Three milliseconds, spent blocking the calling thread.
void SetMIDI::waitTimeForSetup() { std::this_thread::sleep_for(std::chrono::microseconds(3000)); }

void SetMIDI::showSwitches(int s)
{
    // Redraws all switches of the pane at once, so a setter that changes a pair needs a single
    // call. A change to a setup that is not on display draws nothing.
    if (!isPane() || s != SetupNX.load())
        return;
    const size_t i = midiSetupIndex(s);
    showFlag(setMIDIoutONButton, MIDIoutONX[i]);
    showFlag(setUseQTMIDIButton, UseQTMIDIX[i]);
    showFlag(setPlay3PeaksButton, Play3PeaksX[i]);
    showFlag(setNoteOnOffButton, NoteOnOffX[i]);
    showFlag(setNoteOffOnButton, NoteOffOnX[i]);
    showFlag(setONInputButton, ONInputX[i]);
    showFlag(setPlayOnlyNoteChangedButton, PlayOnlyNoteChangedX[i]);
    showFlag(setPeakPowerButton, PeakPowerX[i]);
    showFlag(setAveragePowerButton, AveragePowerX[i]);
    for (int k = 0; k < 7; ++k) {
        showFlag(mappingF_[size_t(k)], (*kMappingF[k])[i]);
        showFlag(mappingV_[size_t(k)], (*kMappingV[k])[i]);
    }
}

void SetMIDI::setMIDIsetupWindow(int s)
{
    // Sends setup s through the pane's own setters. These write to SetupNX, not to s, so the
    // caller must have made s current; otherwise the values of s would be copied over another
    // setup.
    if (!validMidiSetup(s))
        return;
    const size_t i = size_t(s);
    // A pause follows each setter. There are 40 steps and one more wait near the end, so a call
    // takes at least 41 times 3 ms, or 123 ms.
    auto step = [](auto&& f) {
        f();
        waitTimeForSetup();
    };
    // A source above 3 switches the setup to peak mode 3 here, and the mode step near the end then
    // reads that 3.
    step([&] { setVELMchannel(VELMchannelX[i]); });
    step([&] { setMIDIport(midiPortReturn(s)); });
    step([&] { setBSchannel(BSchannelX[i]); });
    step([&] { setMIDIoutON(MIDIoutONX[i]); });
    step([&] { setMIDIchannel(MIDIchannelX[i]); });
    step([&] { setUseQTMIDI(UseQTMIDIX[i]); });
    step([&] { setPlay3Peaks(Play3PeaksX[i]); });
    step([&] { setNoteOnOff(NoteOnOffX[i]); });
    step([&] { setNoteOffOn(NoteOffOnX[i]); });
    step([&] { setONInput(ONInputX[i]); });
    step([&] { setPlayOnlyNoteChanged(PlayOnlyNoteChangedX[i]); });
    // The peak switch decides this pair. If both are stored as 1, this call clears the average
    // switch, and the next step reads it as 0.
    step([&] { setPeakPower(PeakPowerX[i]); });
    step([&] { setAveragePower(AveragePowerX[i]); });
    step([&] { setSendMIDItiming(SendMIDItimingX[i]); });
    for (int k = 0; k < 7; ++k)
        step([&] { setMappingSwitch(false, k, (*kMappingF[k])[i]); });
    for (int k = 0; k < 7; ++k)
        step([&] { setMappingSwitch(true, k, (*kMappingV[k])[i]); });
    // Each F and V slider setter maps the input again and sends it, so showing a setup whose
    // output is on can already play notes.
    step([&] { setLowFSlider(LowFX[i]); });
    step([&] { setHighFSlider(HighFX[i]); });
    step([&] { setLowFNSlider(LowFNX[i]); });
    step([&] { setHighFNSlider(HighFNX[i]); });
    step([&] { setLowVSlider(LowVX[i]); });
    step([&] { setHighVSlider(HighVX[i]); });
    step([&] { setLowVNSlider(LowVNX[i]); });
    step([&] { setHighVNSlider(HighVNX[i]); });
    step([&] { setInputFSlider(InputFX[i]); });
    step([&] { setInputVSlider(InputVX[i]); });
    // A range of 0 to 9 replaces the two frequency bounds set above with its preset window; only
    // 10 leaves them alone.
    step([&] { setInputFrequencyRange(InputFrequencyRangeX[i]); });
    // For modes 0 to 3 this replaces the input value shown above with 50.
    step([&] { setUsePeakMode(UsePeakModeX[i]); });
    const int c = VELMchannelX[i].load();
    if (isPane())
        show(displayHereVELMdataChannel, sourceTitle(popupVELMchannel, c));
    waitTimeForSetup();
    setSolo(setSoloX.load());
    setNeedsDisplay();
}

void SetMIDI::setMIDIsetupWindowZ(int s)
{
    if (!validMidiSetup(s))
        return;
    // Shows the saved copies, and writes them into the live arrays wherever a setter stores its
    // argument. The setters for source, channel, program, brain switch and timing do not store, so
    // those live values must have been restored beforehand.
    const size_t i = size_t(s);
    setVELMchannel(VELMchannelXZ[i]);
    setMIDIport(MIDIportXZ[i]);
    setMIDIchannel(MIDIchannelXZ[i]);
    setProgramChange(ProgramChangeXZ[i]);
    setBSchannel(BSchannelXZ[i]);
    setMIDIoutON(MIDIoutONXZ[i]);
    setUseQTMIDI(UseQTMIDIXZ[i]);
    setPlay3Peaks(Play3PeaksXZ[i]);
    setNoteOnOff(NoteOnOffXZ[i]);
    setNoteOffOn(NoteOffOnXZ[i]);
    setONInput(ONInputXZ[i]);
    setPlayOnlyNoteChanged(PlayOnlyNoteChangedXZ[i]);
    setPeakPower(PeakPowerXZ[i]);
    // Here the average switch has the last word over the pair, because it is read from the saved
    // copy and not from the array that setPeakPower has just changed.
    setAveragePower(AveragePowerXZ[i]);
    setSendMIDItiming(SendMIDItimingXZ[i]);
    MidiSetupInts* const fz[7] = {&MIDInoteFXZ,          &MIDIvelocityFXZ,       &MIDIchannelFXZ,
                                  &MIDIprogramchangeFXZ, &MIDIpitchbendFXZ,      &MIDIcontrolchangeVFXZ,
                                  &MIDIcontrolchangeNFXZ};
    MidiSetupInts* const vz[7] = {&MIDInoteVXZ,          &MIDIvelocityVXZ,       &MIDIchannelVXZ,
                                  &MIDIprogramchangeVXZ, &MIDIpitchbendVXZ,      &MIDIcontrolchangeVVXZ,
                                  &MIDIcontrolchangeNVXZ};
    for (int k = 0; k < 7; ++k)
        setMappingSwitch(false, k, (*fz[k])[i]);
    for (int k = 0; k < 7; ++k)
        setMappingSwitch(true, k, (*vz[k])[i]);
    setLowFSlider(LowFXZ[i]);
    setHighFSlider(HighFXZ[i]);
    setLowFNSlider(LowFNXZ[i]);
    setHighFNSlider(HighFNXZ[i]);
    setLowVSlider(LowVXZ[i]);
    setHighVSlider(HighVXZ[i]);
    setLowVNSlider(LowVNXZ[i]);
    setHighVNSlider(HighVNXZ[i]);
    setInputFSlider(InputFXZ[i]);
    setInputVSlider(InputVXZ[i]);
    setInputFrequencyRange(InputFrequencyRangeXZ[i]);
    setUsePeakMode(UsePeakModeXZ[i]);
    setSolo(setSoloX.load());
    setNeedsDisplay();
}

void SetMIDI::initTempo() { initPeakTempo(); }

void SetMIDI::setBrainpeakMIDIOpendFlag(int v)
{
    // The two flags must move together: setSetToDefault tests the first, and awakeFromNib tests
    // the second.
    setBrainpeakMIDIOpend = v;
    itsOpend = v;
}

void SetMIDI::setBrainpeakMIDISetNameFlag(int v) { setBrainpeakMIDISetName = v; }

void SetMIDI::initPortStr()
{
    // The live and the saved names start out equal.
    for (int s = 0; s < kMidiSetups; ++s) {
        MIDIportXstr[size_t(s)] = outputCFStringFromC("VELM");
        MIDIportXstrZ[size_t(s)] = outputCFStringFromC("VELM");
    }
}

// ---------------------------------------------------------------------------
// Pane setters

void SetMIDI::setMIDIport(int port)
{
    // The output is shut down before the base class takes the new port.
    setMIDIoff(1);
    MidiPortControl::setMIDIport(port);
    showPortName();
}


QAbstractButton* SetMIDI::outputSwitch() const { return setMIDIoutONButton; }

void SetMIDI::setMIDIoutTempON(int v)
{
    // Saving sends a shut-down if the output is on but leaves the switch itself as it was, and
    // calls may nest because of that. SetMIDIchannel wraps setProgramChange, which does its own
    // save and restore. If saving cleared the switch, the inner call would save 0 and both
    // restores would leave the output off.
    const int s = SetupNX.load();
    if (!validMidiSetup(s))
        return;
    if (v == 0) {
        MIDIoutTempOX = MIDIoutONX[size_t(s)].load();
        if (MIDIoutTempOX.load() != 0)
            setMIDIoff(1);
    } else {
        MIDIoutONX[size_t(s)] = MIDIoutTempOX.load();
    }
    showSwitches(s);
    setNeedsDisplay();
}

void SetMIDI::setMIDIoutON(int v)
{
    // Switching on also sends the setup's program through setMIDIchannel; switching off shuts down
    // what is sounding.
    MIDIoutONX[midiSetupIndex(SetupNX.load())] = v;
    showSwitches(SetupNX.load());
    if (v == 0)
        setMIDIoff(1);
    else
        setMIDIchannel(0);
}

// Setter for a switch that affects nothing else: store it for the current setup, then redraw.
// Exclusive pairs are handled by the actions or by setters of their own.
#define VELM_SWITCH_SETTER(name, array)                                                                            \
    void SetMIDI::name(int v)                                                                                      \
    {                                                                                                              \
        array[midiSetupIndex(SetupNX.load())] = v;                                                                 \
        showSwitches(SetupNX.load());                                                                              \
    }
VELM_SWITCH_SETTER(setUseQTMIDI, UseQTMIDIX)
VELM_SWITCH_SETTER(setNoteOnOff, NoteOnOffX)
VELM_SWITCH_SETTER(setNoteOffOn, NoteOffOnX)
VELM_SWITCH_SETTER(setONInput, ONInputX)
VELM_SWITCH_SETTER(setPlayOnlyNoteChanged, PlayOnlyNoteChangedX)
#undef VELM_SWITCH_SETTER

void SetMIDI::setPlay3Peaks(int v)
{
    // Going from three peaks to one ends the rounds of the second and third peak, so their notes
    // are shut down here first.
    setMIDIoff(1);
    Play3PeaksX[midiSetupIndex(SetupNX.load())] = v;
    showSwitches(SetupNX.load());
}

void SetMIDI::setPeakPower(int v)
{
    // Peak and average power are kept opposite: setting one to 1 puts the other at 0, and the
    // reverse. readInput reads only PeakPowerX, so the average switch works through it.
    const size_t i = midiSetupIndex(SetupNX.load());
    PeakPowerX[i] = v;
    AveragePowerX[i] = v ? 0 : 1;
    showSwitches(SetupNX.load());
}

void SetMIDI::setAveragePower(int v)
{
    const size_t i = midiSetupIndex(SetupNX.load());
    AveragePowerX[i] = v;
    PeakPowerX[i] = v ? 0 : 1;
    showSwitches(SetupNX.load());
}

void SetMIDI::setMIDIchannelAt(int s)
{
    // The engine thread comes here when an output is mapped to the channel, and then only the send
    // below takes effect. On a pane the channel is shown counted from 1, so a stored 9 reads 10,
    // while the pop-up and stepper keep the stored number.
    if (isPane() && s == SetupNX.load()) {
        const int c = clampInt(MIDIchannelX[midiSetupIndex(s)].load(), 0, 15);
        select(popupMIDIchannel, c);
        show(displayHereMIDIchannel, QString::number(c + 1));
        appkit::setIntegerValue(setSetMIDIchannel, c);
    }
    setProgramChangeAt(s);
}

void SetMIDI::setProgramChangeAt(int s)
{
    // The stored program is limited to 0..127 at each use, so writers that leave it outside that
    // range are still sent a valid one.
    const size_t i = midiSetupIndex(s);
    const int program = clampInt(ProgramChangeXXX[i].load(), 0, 127);
    if (isPane() && s == SetupNX.load()) {
        select(popupProgramChange, program);
        show(displayHereMIDIprogramchange, QString::number(program));
        appkit::setIntegerValue(setSetMIDIprogramC, program);
    }
    sendMidiCprogram(program, s, clampInt(MIDIchannelX[i].load(), 0, 15), midiPortReturn(s), 1);
}

void SetMIDI::setMIDIchannel(int)
{
    // The argument is ignored: the channel is taken from MIDIchannelX, which the caller must have
    // stored. The program is sent again because it belongs to the channel.
    const int s = SetupNX.load();
    if (isPane()) {
        const int c = clampInt(MIDIchannelX[midiSetupIndex(s)].load(), 0, 15);
        select(popupMIDIchannel, c);
        show(displayHereMIDIchannel, QString::number(c + 1));
        appkit::setIntegerValue(setSetMIDIchannel, c);
    }
    setProgramChange(0);
}

void SetMIDI::setProgramChange(int)
{
    // The argument is ignored here too; the program comes from ProgramChangeXXX. Sounding notes
    // are shut down before the new program goes out.
    setMIDIoutTempON(0);
    setProgramChangeAt(SetupNX.load());
    setMIDIoutTempON(1);
}

void SetMIDI::setBSchannel(int n)
{
    // Display only. selectBSchannel and the stepper action store the value before calling it.
    if (!isPane())
        return;
    select(popupBSchannel, n);
    appkit::setIntegerValue(setSetBSCH, n);
}

void SetMIDI::setVELMchannel(int n)
{
    // Does not store the source. Peak modes 0 and 1 read sources 0 to 3 only, so a higher source
    // moves the setup to mode 3, which covers 0 to 9.
    if (isPane())
        select(popupVELMchannel, n);
    if (n > 3)
        setUsePeakMode(3);
}

void SetMIDI::setSendMIDItiming(int n)
{
    // Display only; the timing item and its interval are stored by the callers. Item 0 has no
    // fixed tempo and shows "max" with the slider at 480.
    if (!isPane())
        return;
    select(popupSendMIDItiming, n);
    if (n == 0) {
        appkit::setFloatValue(sliders_[Tempo], 480.0f);
        show(displayHereTempo, QStringLiteral("max"));
    } else if (n >= 1 && n <= 12) {
        // Turns the item's interval into beats per minute: an interval of 0.5 would show 120.
        const int tempo = int(std::lround(60.0 / SetMIDItiming(n, 120.0f)));
        appkit::setFloatValue(sliders_[Tempo], float(tempo));
        show(displayHereTempo, QString::number(tempo));
    } else if (n == 13) {
        // Item 13 is the user's own tempo, so TempoX must be stored before this is called.
        const float tempo = TempoX[midiSetupIndex(SetupNX.load())].load();
        appkit::setFloatValue(sliders_[Tempo], tempo);
        show(displayHereTempo, QString::number(double(tempo)));
    }
}

void SetMIDI::setTempoSlider(float v)
{
    // Moving the tempo selects timing item 13 and sets the interval that doMIDI waits for.
    const size_t i = midiSetupIndex(SetupNX.load());
    SendMIDItimingX[i] = 13;
    TempoX[i] = v;
    tlongX[i] = SetMIDItiming(13, v);
    setSendMIDItiming(13);
    if (isPane()) {
        appkit::setFloatValue(sliders_[Tempo], v);
        show(displayHereTempo, QString::number(double(v)));
    }
}

void SetMIDI::setSetupN(int n)
{
    // An index outside the setups is brought to the nearest one. SetupNX is stored before the pane
    // is loaded, because the setters called by setMIDIsetupWindow write to it.
    n = clampInt(n, 0, kMidiSetups - 1);
    SetupNX = n;
    setMIDIoff(1);
    if (isPane())
        select(popupSetupN, n);
    std::printf("SetupNX = %d \n", n);
    std::fflush(stdout);
    setMIDIsetupWindow(n);
    showSetupNumber(n);
}

void SetMIDI::showSetupNumber(int n)
{
    if (!isPane())
        return;
    show(displayHereSetupN, QString::number(n + 1));
    show(displayHereSetupNinput, QString::number(n + 1));
    show(displayHereSetupNstring, QString::number(n + 1));
    appkit::setIntegerValue(setSetCountX, n);
}

void SetMIDI::SetCount(int value)
{
    // With solo off, timerUpdate plays the current setup alone, so the one picked here is the one
    // heard.
    setSolo(0);
    SetupNX = clampInt(value, 0, kMidiSetups - 1);
    std::printf("NSStepper %d\n", value);
    std::fflush(stdout);
    setSetupN(SetupNX.load());
}

void SetMIDI::SetMIDIchannel(int value)
{
    // The shut-down has to go out before the channel is overwritten, while the setup still names
    // the channel its notes were played on.
    setMIDIoutTempON(0);
    MIDIchannelX[midiSetupIndex(SetupNX.load())] = clampInt(value, 0, 15);
    setMIDIchannel(0);
    setMIDIoutTempON(1);
}

void SetMIDI::SetMIDIprogramC(int value)
{
    ProgramChangeXXX[midiSetupIndex(SetupNX.load())] = clampInt(value, 0, 127);
    setProgramChange(0);
}

void SetMIDI::setInstrument(int)
{
    const int s = SetupNX.load();
    const size_t i = midiSetupIndex(s);
    const int channel = MIDIchannelX[i].load();
    // Only the upper end is limited here; setProgramChangeAt takes care of a number below 0 when
    // it sends.
    const int picked = std::min(NQMidiPort::sharedNQMidiPort()->setInstrumentN(channel), 127);
    InstrumentNumber[i] = picked;
    ProgramChangeXXX[i] = picked;
    // A channel outside 1..15 uses text entry 0, which keeps the index inside the list.
    const int c = channel >= 1 && channel <= 15 ? channel : 0;
    if (isPane())
        show(displayHereInstrument, QStringLiteral(": ") + QString::fromStdString(mProgramText[size_t(c)]));
    setProgramChange(0);
}

void SetMIDI::setProgramChangeToAllSetup()
{
    for (int s = 0; s < kMidiSetups; ++s) {
        const size_t i = size_t(s);
        if (MIDIoutONX[i].load() != 1)
            continue;
        // Makes each switched-on setup current in turn, with the full pane reload and its pauses,
        // and the last one stays current afterwards.
        setSetupN(s);
        const int channel = clampInt(MIDIchannelX[i].load(), 0, 15);
        const int port = midiPortReturn(s);
        sendMidiCprogram(ProgramChangeXXX[i].load(), s, channel, port, 0);
        // Follows the program with note 60 at velocity 60.
        sendMidiOutOnOff(60, 60, s, channel, port, 60, 0);
    }
}

void SetMIDI::setMappingSwitch(bool vSide, int which, int v)
{
    // Checked before the tables are indexed, as they hold seven entries.
    if (which < 0 || which > 6)
        return;
    (*(vSide ? kMappingV : kMappingF)[which])[midiSetupIndex(SetupNX.load())] = v;
    showSwitches(SetupNX.load());
}

void SetMIDI::mappingSwitchAction(bool vSide, int which, int v)
{
    // Keeps note and velocity, and control-change value and number, on opposite sides. Turning
    // note on for F turns off note on V and velocity on F, and turns on velocity for V. Turning a
    // switch off changes nothing else, and channel, program change and pitch bend have no partner.
    setMappingSwitch(vSide, which, v);
    if (v != 1)
        return;
    // Pairs: note (0) with velocity (1), control-change value (5) with number (6).
    int partner;
    if (which == 0 || which == 1)
        partner = 1 - which;
    else if (which == 5 || which == 6)
        partner = 11 - which;
    else
        return;
    setMappingSwitch(!vSide, which, 0);
    setMappingSwitch(vSide, partner, 0);
    setMappingSwitch(!vSide, partner, 1);
}

// ---------------------------------------------------------------------------
// Typed values and pop-ups

void SetMIDI::sendTextMIDIchannelField(int v)
{
    // Typed channels count from 1 and stored ones from 0: 10 is stored as 9, and 0 or less as 0.
    v = clampInt(v, 1, 16);
    MIDIchannelX[midiSetupIndex(SetupNX.load())] = v - 1;
    setMIDIchannel(0);
}

void SetMIDI::sendTextMIDIprogramchangeField(int v)
{
    ProgramChangeXXX[midiSetupIndex(SetupNX.load())] = clampInt(v, 0, 127);
    setProgramChange(0);
    if (isPane())
        show(displayHereInstrument, QStringLiteral(": "));
}

void SetMIDI::sendTextTempoField(float v)
{
    // Written as "not at least 1" so that NaN also becomes 1. At the top, 300 becomes 240.
    if (!(v >= 1.0f))
        v = 1.0f;
    setTempoSlider(std::min(v, 240.0f));
}

void SetMIDI::sendTextSetupNinputField(int v)
{
    setSolo(0);
    v = clampInt(v, 1, kMidiSetups);
    // Stored before the pane is loaded, for the setters write to it. A typed 3 selects index 2.
    SetupNX = v - 1;
    if (isPane()) {
        show(displayHereSetupNinput, QString::number(v));
        select(popupSetupN, v - 1);
        appkit::setIntegerValue(setSetCountX, v - 1);
    }
    waitTimeForSetup();
    setMIDIsetupWindow(v - 1);
    if (isPane()) {
        show(displayHereSetupNstring, QString::number(v));
        show(displayHereSetupN, QString::number(v));
    }
}

void SetMIDI::sendTextSetupNstringField(const QString& typed)
{
    const int n = SetupNX.load();
    if (isPane())
        show(displayHereSetupNstring, typed);
    strX[midiSetupIndex(n)] = outputCFStringFromC(typed.toUtf8().constData());
    setSetupPopup();
}

void SetMIDI::selectBSchannel(int index, const QString& title)
{
    // An index of -1, which a pop-up without a selection reports, is stored as switch 0.
    const int n = clampInt(index, 0, 8);
    const size_t i = midiSetupIndex(SetupNX.load());
    BSchannelX[i] = n;
    BSchannelXstr[i] = title.toStdString();
    setBSchannel(n);
}

namespace {

// The item of a pop-up that typed text names: its title in any case, or its
// number counted from first (1-based unless told); -1 when none.
int itemNamed(const QComboBox* popup, const QString& typed, int firstNumber = 1)
{
    if (!popup)
        return -1;
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return -1;
    // Titles are tried before numbers, so an item whose title is itself a number is found by that
    // title. If no title matches, a typed 3 gives index 2.
    for (int i = 0; i < popup->count(); ++i)
        if (popup->itemText(i).compare(t, Qt::CaseInsensitive) == 0)
            return i;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok && n - firstNumber >= 0 && n - firstNumber < popup->count() ? n - firstNumber : -1;
}

} // namespace

void SetMIDI::sendTextInstrumentField(const QString& typed)
{
    // A number is taken as the program itself, counted from 0. Anything else must match an
    // instrument name in full, ignoring case; text that matches none changes nothing.
    bool number = false;
    const int program = typed.trimmed().toInt(&number);
    if (number) {
        sendTextMIDIprogramchangeField(program);
        return;
    }
    const auto& names = generalMidiInstrumentNames();
    for (size_t k = 0; k < names.size(); ++k)
        if (QString::fromLatin1(names[k]).compare(typed.trimmed(), Qt::CaseInsensitive) == 0) {
            if (isPane())
                select(popupProgramChange, int(k));
            selectProgramChange(int(k));
            return;
        }
}

void SetMIDI::sendTextVELMdataChannelField(const QString& typed)
{
    const int index = itemNamed(popupVELMchannel, typed);
    if (index < 0)
        return;
    select(popupVELMchannel, index);
    selectVELMchannel(index);
}

void SetMIDI::sendTextMIDIoutPortField(const QString& typed)
{
    // A missing pop-up gives -1 and returns here, so the pop-up can be used below without its own
    // test.
    const int index = itemNamed(popupMIDIport, typed);
    if (index < 0)
        return;
    select(popupMIDIport, index);
    selectMIDIport(index, popupMIDIport->itemText(index).toStdString());
}

void SetMIDI::sendTextMaxFInputField(float v)
{
    if (std::isnan(v))
        v = 0.0f;
    // Range 10 marks the window as the user's own. Without it, the next reload of the pane would
    // put the preset window back over the typed bound.
    setHighFSlider(v);
    setInputFrequencyRange(10);
}

void SetMIDI::sendTextMiniFInputField(float v)
{
    if (std::isnan(v))
        v = 0.0f;
    setLowFSlider(v);
    setInputFrequencyRange(10);
}

void SetMIDI::selectSetupN(int index)
{
    setSolo(0);
    SetupNX = clampInt(index, 0, kMidiSetups - 1);
    setSetupN(SetupNX.load());
}

void SetMIDI::selectSendMIDItiming(int index)
{
    const size_t i = midiSetupIndex(SetupNX.load());
    // The interval is stored along with the item, because doMIDI reads only tlongX. TempoX matters
    // for the user's own tempo.
    SendMIDItimingXstr[i] = timingItemTitle(index);
    SendMIDItimingX[i] = index;
    tlongX[i] = SetMIDItiming(index, TempoX[i].load());
    setSendMIDItiming(index);
}

void SetMIDI::selectMIDIport(int index, const std::string& title)
{
    const size_t i = midiSetupIndex(SetupNX.load());
    MIDIportXstr[i] = outputCFStringFromC(title.c_str());
    MIDIportX[i] = index;
    setMIDIport(index);
}

void SetMIDI::selectMIDIchannel(int index)
{
    const size_t i = midiSetupIndex(SetupNX.load());
    MIDIchannelX[i] = clampInt(index, 0, 15);
    // The stored text counts from 1, unlike the channel number beside it.
    MIDIchannelXstr[i] = std::to_string(MIDIchannelX[i].load() + 1);
    setMIDIchannel(0);
}

void SetMIDI::selectProgramChange(int index)
{
    const size_t i = midiSetupIndex(SetupNX.load());
    // Limited before it is used as an index into the instrument names on the next line.
    ProgramChangeXXX[i] = clampInt(index, 0, 127);
    ProgramChangeXstr[i] = generalMidiInstrumentNames()[size_t(ProgramChangeXXX[i].load())];
    if (isPane())
        show(displayHereInstrument, QString::fromStdString(ProgramChangeXstr[i]));
    setProgramChange(0);
}

void SetMIDI::selectVELMchannel(int index)
{
    // The source is stored before setVELMchannel, which only shows it and may change the peak
    // mode.
    VELMchannelX[midiSetupIndex(SetupNX.load())] = index;
    VELMchannelXP = index;
    if (isPane())
        show(displayHereVELMdataChannel, sourceTitle(popupVELMchannel, index));
    setVELMchannel(index);
}

// ---------------------------------------------------------------------------
// Mapping

float SetMIDI::mapOutput(float input, float lo, float hi, float outLo, float outHi, float keep)
{
    // Maps input linearly from the window lo..hi to outLo..outHi and holds the result inside the
    // output window. From 8..12 to 48..72, an input of 10 gives 48 + 0.5 * 24 = 60; an input of 14
    // gives 84 and is held at 72.
    float out = keep;
    // The product is zero when either window is empty, and testing it also avoids the division by
    // zero. The kept value is then used, still subject to the limits below.
    if ((hi - lo) * (outHi - outLo) != 0.0f) {
        const float q = (input - lo) / (hi - lo);
        out = outLo + q * (outHi - outLo);
    }
    // The output window may run downwards: from 8..12 to 72..48, a higher input gives a lower
    // output, and the two limits change places. If both output bounds are equal, the result is
    // that single value.
    if (outHi > outLo) {
        if (out > outHi)
            out = outHi;
        if (out < outLo)
            out = outLo;
    } else {
        if (out > outLo)
            out = outLo;
        if (out < outHi)
            out = outHi;
    }
    return out;
}

void SetMIDI::showF(int s)
{
    if (!isPane() || s != SetupNX.load())
        return;
    const size_t i = midiSetupIndex(s);
    show(displayHereInputFSlider, number(InputFX[i]));
    show(displayHereOutputFSlider, number(OutputFX[i]));
    show(displayHereLowFSlider, number(LowFX[i]));
    show(displayHereHighFSlider, number(HighFX[i]));
    show(displayHereLowFNSlider, number(LowFNX[i]));
    show(displayHereHighFNSlider, number(HighFNX[i]));
    // The order must follow the slider rows that start at LowF, because the loop counts up from
    // that row.
    const float values[6] = {LowFX[i], HighFX[i], LowFNX[i], HighFNX[i], InputFX[i], OutputFX[i]};
    for (int k = 0; k < 6; ++k)
        appkit::setFloatValue(sliders_[size_t(LowF + k)], values[k]);
}

void SetMIDI::showV(int s)
{
    if (!isPane() || s != SetupNX.load())
        return;
    const size_t i = midiSetupIndex(s);
    show(displayHereInputVSlider, number(InputVX[i]));
    show(displayHereOutputVSlider, number(OutputVX[i]));
    show(displayHereLowVSlider, number(LowVX[i]));
    show(displayHereHighVSlider, number(HighVX[i]));
    show(displayHereLowVNSlider, number(LowVNX[i]));
    show(displayHereHighVNSlider, number(HighVNX[i]));
    // Same rule for the rows that start at LowV.
    const float values[6] = {LowVX[i], HighVX[i], LowVNX[i], HighVNX[i], InputVX[i], OutputVX[i]};
    for (int k = 0; k < 6; ++k)
        appkit::setFloatValue(sliders_[size_t(LowV + k)], values[k]);
}

void SetMIDI::storeInputF(int s, float v)
{
    const size_t i = midiSetupIndex(s);
    InputFX[i] = v;
    // The output is worked out before it is shown and sent. The old output is passed as the value
    // to keep, so an empty input window holds the last note instead of jumping.
    OutputFX[i] = mapOutput(v, LowFX[i], HighFX[i], LowFNX[i], HighFNX[i], OutputFX[i]);
    showF(s);
    sendMIDIData(s, 0);
}

void SetMIDI::storeInputV(int s, float v)
{
    const size_t i = midiSetupIndex(s);
    InputVX[i] = v;
    OutputVX[i] = mapOutput(v, LowVX[i], HighVX[i], LowVNX[i], HighVNX[i], OutputVX[i]);
    // The display does nothing on the engine thread, while the send below applies to both and
    // checks the output switch itself.
    showV(s);
    sendMIDIData(s, 0);
}

void SetMIDI::setInputFSlider(float v) { storeInputF(SetupNX.load(), v); }
void SetMIDI::setInputVSlider(float v) { storeInputV(SetupNX.load(), v); }

void SetMIDI::setInputFSliderX(float v)
{
    // Draws a live reading without storing or sending it, since the engine does both. With an
    // empty input window the display starts from 0 and not from the last output.
    if (!isPane())
        return;
    const size_t i = midiSetupIndex(SetupNX.load());
    const float out = mapOutput(v, LowFX[i], HighFX[i], LowFNX[i], HighFNX[i], 0.0f);
    appkit::setFloatValue(sliders_[InputF], v);
    show(displayHereInputFSlider, number(v));
    appkit::setFloatValue(sliders_[OutputF], out);
    show(displayHereOutputFSlider, number(out));
}

void SetMIDI::setInputVSliderX(float v)
{
    if (!isPane())
        return;
    const size_t i = midiSetupIndex(SetupNX.load());
    const float out = mapOutput(v, LowVX[i], HighVX[i], LowVNX[i], HighVNX[i], 0.0f);
    appkit::setFloatValue(sliders_[InputV], v);
    show(displayHereInputVSlider, number(v));
    appkit::setFloatValue(sliders_[OutputV], out);
    show(displayHereOutputVSlider, number(out));
}

void SetMIDI::setOutputFSlider(float v)
{
    // Works backwards from a chosen output to the input that gives it: with 8..12 mapped to
    // 48..72, an output of 60 sets the input to 8 + 12 / 24 * 4 = 10. Nothing is sent from here.
    const size_t i = midiSetupIndex(SetupNX.load());
    OutputFX[i] = v;
    const float span = HighFNX[i] - LowFNX[i];
    // An empty output window keeps the input.
    if (span != 0.0f)
        InputFX[i] = LowFX[i] + (v - LowFNX[i]) / span * (HighFX[i] - LowFX[i]);
    showF(SetupNX.load());
}

void SetMIDI::setOutputVSlider(float v)
{
    const size_t i = midiSetupIndex(SetupNX.load());
    OutputVX[i] = v;
    const float span = HighVNX[i] - LowVNX[i];
    // The same inverse mapping; an empty output window leaves the input alone and avoids dividing
    // by zero.
    if (span != 0.0f)
        InputVX[i] = LowVX[i] + (v - LowVNX[i]) / span * (HighVX[i] - LowVX[i]);
    showV(SetupNX.load());
}

void SetMIDI::setLowFSlider(float v)
{
    // The slider's range is renewed before its value is set, because in mode 1 the range is this
    // window and the old one would cut the value. Setting the input again maps it through the new
    // window and sends the result.
    LowFX[midiSetupIndex(SetupNX.load())] = v;
    reSetsetInputFSlider();
    setInputFSlider(InputFX[midiSetupIndex(SetupNX.load())]);
}

void SetMIDI::setHighFSlider(float v)
{
    HighFX[midiSetupIndex(SetupNX.load())] = v;
    reSetsetInputFSlider();
    setInputFSlider(InputFX[midiSetupIndex(SetupNX.load())]);
}

void SetMIDI::setLowFNSlider(float v)
{
    // The output bounds do not affect the input slider's range, so mapping the input again is
    // enough.
    LowFNX[midiSetupIndex(SetupNX.load())] = v;
    setInputFSlider(InputFX[midiSetupIndex(SetupNX.load())]);
}

void SetMIDI::setHighFNSlider(float v)
{
    HighFNX[midiSetupIndex(SetupNX.load())] = v;
    setInputFSlider(InputFX[midiSetupIndex(SetupNX.load())]);
}

void SetMIDI::setLowVSlider(float v)
{
    LowVX[midiSetupIndex(SetupNX.load())] = v;
    setInputVSlider(InputVX[midiSetupIndex(SetupNX.load())]);
}

void SetMIDI::setHighVSlider(float v)
{
    HighVX[midiSetupIndex(SetupNX.load())] = v;
    setInputVSlider(InputVX[midiSetupIndex(SetupNX.load())]);
}

void SetMIDI::setLowVNSlider(float v)
{
    LowVNX[midiSetupIndex(SetupNX.load())] = v;
    setInputVSlider(InputVX[midiSetupIndex(SetupNX.load())]);
}

void SetMIDI::setHighVNSlider(float v)
{
    HighVNX[midiSetupIndex(SetupNX.load())] = v;
    setInputVSlider(InputVX[midiSetupIndex(SetupNX.load())]);
}

void SetMIDI::setInputFrequencyRange(int n)
{
    // Indexed by the range's tag, in Hz: tag 4 gives 8 to 12. Tag 10 has no row and means the
    // user's own window.
    static constexpr float kWindows[10][2] = {{0, 40},  {0, 1},   {2, 3},   {4, 7},   {8, 12},
                                              {13, 15}, {16, 20}, {21, 30}, {13, 30}, {31, 40}};
    if (isPane())
        selectTag(setInputFrequencyRangeBox, n);
    InputFrequencyRangeX[midiSetupIndex(SetupNX.load())] = n;
    // Returns before the bounds are touched, so callers may set range 10 either before or after
    // storing a bound.
    if (n == 10)
        return;
    // Any other number is stored as given but uses the window of row 0, which is 0 to 40.
    const int k = (n >= 0 && n < 10) ? n : 0;
    setLowFSlider(kWindows[k][0]);
    setHighFSlider(kWindows[k][1]);
}

void SetMIDI::setUsePeakMode(int m)
{
    // Stores the mode and fits the pane to it: visible switches, labels, slider ranges and a
    // starting value.
    const size_t i = midiSetupIndex(SetupNX.load());
    if (isPane())
        selectTag(setUsePeakModeBox, m);
    UsePeakModeX[i] = m;
    if (isPane()) {
        // readInput does not use the peak or average choice in mode 0, so the switch is hidden
        // there.
        if (setAveragePowerButton)
            setAveragePowerButton->setVisible(m != 0);
        // Mode 1 yields one peak, so three-peak play is not offered.
        if (setPlay3PeaksButton)
            setPlay3PeaksButton->setVisible(m != 1);
        const int c = VELMchannelX[i].load();
        if ((m == 0 || m == 1) && c >= 0 && c <= 3) {
            show(displayHereMaxInput, "100 microV");
            show(displayHereName, "Peak Power microV");
            show(displayHereMiniInput, "0 microV");
            show(displayHereInputName, "0 to 100");
            show(displayHereInputUnit, "microV");
        } else if ((m == 0 || m == 1) && c >= 4 && c <= 9) {
            show(displayHereMaxInput, "100 %");
            show(displayHereName, "Peak Coherence %");
            show(displayHereMiniInput, "0 %");
            show(displayHereInputName, "0 to 100");
            show(displayHereInputUnit, "%");
        } else if (m == 2 || m == 3) {
            show(displayHereMaxInput, "64");
            show(displayHereName, "Peak Total Count");
            show(displayHereMiniInput, "0");
            show(displayHereInputName, "0 to 64");
            show(displayHereInputUnit, "");
        }
    }
    // The value sliders run to 100 in modes 0 and 1 and to 64 in modes 2 and 3. The range is set
    // before the starting value, which the old range could otherwise cut.
    if (isPane() && m >= 0 && m <= 3)
        for (SliderRow r : {InputV, LowV, HighV})
            setRange(sliders_[r], 0.0f, m <= 1 ? 100.0f : 64.0f);
    // Every mode starts its value input in the middle, the mode already
    // chosen included.
    if (m >= 0 && m <= 3) {
        InputVX[i] = 50.0f;
        setInputVSlider(50.0f);
    }
    // The frequency slider's range depends on the mode stored above, so it is renewed last.
    reSetsetInputFSlider();
}

void SetMIDI::reSetsetInputFSlider()
{
    if (!isPane())
        return;
    const size_t i = midiSetupIndex(SetupNX.load());
    // The two displays label the slider's ends: the window in mode 1, where
    // the peak is looked for inside it; the whole 0..60 Hz otherwise. The
    // window itself shows in its own fields.
    if (UsePeakModeX[i].load() == 1) {
        setRange(sliders_[InputF], LowFX[i], HighFX[i]);
        show(displayHereMaxFInput, QString::number(double(HighFX[i].load()), 'f', 1));
        show(displayHereMiniFInput, QString::number(double(LowFX[i].load()), 'f', 1));
    } else {
        setRange(sliders_[InputF], 0.0f, 60.0f);
        show(displayHereMaxFInput, QStringLiteral("60"));
        show(displayHereMiniFInput, QStringLiteral("0"));
    }
    // The range change may have moved the slider, so the stored input is put back once the range
    // is in place.
    appkit::setFloatValue(sliders_[InputF], InputFX[i]);
}

// ---------------------------------------------------------------------------
// Presets

// The outputs of the new windows: showing the setup sends its first note
// before its value window is shown, which must not carry the old velocity.
void SetMIDI::refreshOutputs(int s)
{
    const size_t i = midiSetupIndex(s);
    OutputFX[i] = mapOutput(InputFX[i], LowFX[i], HighFX[i], LowFNX[i], HighFNX[i], OutputFX[i]);
    OutputVX[i] = mapOutput(InputVX[i], LowVX[i], HighVX[i], LowVNX[i], HighVNX[i], OutputVX[i]);
}

void SetMIDI::setSimpleSetup(int)
{
    // Loading the setup first matters: it writes through the setters, and done after the preset
    // values it would come too late to be overwritten by them.
    setSetupN(SetupNX.load());
    const size_t i = midiSetupIndex(SetupNX.load());
    tlongX[i] = 0.0;
    // Mode 1 looks for one peak inside the window set below, 2 to 30 Hz.
    UsePeakModeX[i] = 1;
    LowFX[i] = 2.0f;
    HighFX[i] = 30.0f;
    LowVX[i] = 0.0f;
    // Range 10 keeps the 2 to 30 Hz window when the pane is reloaded below; another number would
    // bring in its preset window.
    InputFrequencyRangeX[i] = 10;
    HighVX[i] = 3.0f;
    SendMIDItimingX[i] = 0;
    ONInputX[i] = 1;
    UseQTMIDIX[i] = 1;
    PlayOnlyNoteChangedX[i] = 1;
    refreshOutputs(SetupNX.load());
    // On last: the engine must not play a half-written setup.
    MIDIoutONX[i] = 1;
    setMIDIsetupWindow(SetupNX.load());
    // Makes the other open panes reload the setup. This pane observes the notification as well, so
    // it loads once more.
    NotificationCenter::defaultCenter().postNotificationName("needUpdateSetupNotification");
}

void SetMIDI::easyplaySetup(int n)
{
    // The first call opens the preferences tab if a handler is set; the flag is cleared either
    // way, so this happens once.
    if (firstTimeeasyplaySetup.load() != 0) {
        if (sharedSetMIDI()->openPreferencesTab)
            sharedSetMIDI()->openPreferencesTab(7);
        firstTimeeasyplaySetup = 0;
    }
    // Solo lets setups 0 and 1 play together.
    setSoloX = 1;
    setSolo(1);
    // The cast turns a negative number into a very large one, so a single comparison rejects both
    // ends.
    if (static_cast<unsigned>(n) > 6)
        return;
    if (n == 0) {
        // Choice 0 stops easy play by switching both setups off and showing the first.
        SetupNX = 0;
        MIDIoutONX[1] = 0;
        MIDIoutONX[0] = 0;
        setSetupN(0);
        return;
    }
    // Choices 1 and 2 use 13 to 30 Hz, 3 and 4 use 2 to 12 Hz, and 5 and 6 use 2 to 40 Hz. Within
    // each pair the even number picks the other instruments.
    const float low = n <= 2 ? 13.0f : 2.0f;
    const float high = n <= 2 ? 30.0f : (n <= 4 ? 12.0f : 40.0f);
    const bool strings = n % 2 == 0;
    // Writes one easy-play setup, with source, MIDI channel and setup all sharing the number s.
    auto write = [&](int s) {
        const size_t i = size_t(s);
        VELMchannelX[i] = s;
        MIDIchannelX[i] = s;
        // Even choices give program 40 to setup 0 and 98 to setup 1; odd choices give 0 and 1.
        ProgramChangeXXX[i] = strings ? (s == 0 ? 40 : 98) : s;
        UsePeakModeX[i] = 1;
        InputFrequencyRangeX[i] = 10;
        LowFX[i] = low;
        HighFX[i] = high;
        LowVX[i] = 0.0f;
        HighVX[i] = 3.0f;
        SendMIDItimingX[i] = 0;
        tlongX[i] = 0.0;
        ONInputX[i] = 1;
        UseQTMIDIX[i] = 1;
        PlayOnlyNoteChangedX[i] = 1;
        refreshOutputs(s);
        // Switched on after everything else is written, since the engine thread may pick the setup
        // up at once.
        MIDIoutONX[i] = 1;
    };
    // Each setup is made current before it is written and shown, because showing it stores through
    // SetupNX. Setup 1 is the current one at the end.
    SetupNX = 0;
    setSetupN(0);
    write(0);
    setMIDIsetupWindow(0);
    setSetupN(0);
    SetupNX = 1;
    setSetupN(1);
    write(1);
    setMIDIsetupWindow(1);
    NotificationCenter::defaultCenter().postNotificationName("needUpdateSetupNotification");
}

// ---------------------------------------------------------------------------
// Nib

void SetMIDI::nibConnections(appkit::NibConnections& c)
{
    // Ties the nib's outlet and action names to fields and functions. awakeFromNib fills and
    // selects through these fields, so the connections have to be made before it runs.
    c.outlet("popupMIDIport", popupMIDIport);
    c.outlet("popupSetupN", popupSetupN);
    c.outlet("popupMIDIchannel", popupMIDIchannel);
    c.outlet("popupProgramChange", popupProgramChange);
    c.outlet("popupBSchannel", popupBSchannel);
    c.outlet("popupVELMchannel", popupVELMchannel);
    c.outlet("popupSendMIDItiming", popupSendMIDItiming);
    c.outlet("setMIDIoutON", setMIDIoutONButton);
    c.outlet("setUseQTMIDI", setUseQTMIDIButton);
    c.outlet("setPlay3Peaks", setPlay3PeaksButton);
    c.outlet("setNoteOnOff", setNoteOnOffButton);
    c.outlet("setNoteOffOn", setNoteOffOnButton);
    c.outlet("setONInput", setONInputButton);
    c.outlet("setPlayOnlyNoteChanged", setPlayOnlyNoteChangedButton);
    c.outlet("setPeakPower", setPeakPowerButton);
    c.outlet("setAveragePower", setAveragePowerButton);
    c.outlet("setSolo", setSoloButton);
    c.outlet("setInputFrequencyRange", setInputFrequencyRangeBox);
    c.outlet("setUsePeakMode", setUsePeakModeBox);
    // Same order as kMappingF. For k = 0 the names built below are the outlet setMIDInoteF and the
    // action MIDInoteF.
    static const char* const kMappingNames[7] = {"note",          "velocity",       "channel",       "programchange",
                                                 "pitchbend",     "controlchangeV", "controlchangeN"};
    for (int k = 0; k < 7; ++k) {
        c.outlet(QStringLiteral("setMIDI%1F").arg(QLatin1String(kMappingNames[k])), mappingF_[size_t(k)]);
        c.outlet(QStringLiteral("setMIDI%1V").arg(QLatin1String(kMappingNames[k])), mappingV_[size_t(k)]);
        c.action(QStringLiteral("MIDI%1F").arg(QLatin1String(kMappingNames[k])),
                 [this, k](QObject* sender) { mappingSwitchAction(false, k, appkit::integerValue(sender)); });
        c.action(QStringLiteral("MIDI%1V").arg(QLatin1String(kMappingNames[k])),
                 [this, k](QObject* sender) { mappingSwitchAction(true, k, appkit::integerValue(sender)); });
    }
// The outlet name is the field's own name, so renaming a field also changes the name looked up in
// the nib.
#define DISPLAY(name) c.outlet(#name, name)
    DISPLAY(displayHereInputFSlider); DISPLAY(displayHereInputVSlider); DISPLAY(displayHereOutputFSlider);
    DISPLAY(displayHereOutputVSlider); DISPLAY(displayHereLowFSlider); DISPLAY(displayHereHighFSlider);
    DISPLAY(displayHereLowFNSlider); DISPLAY(displayHereHighFNSlider); DISPLAY(displayHereLowVSlider);
    DISPLAY(displayHereHighVSlider); DISPLAY(displayHereLowVNSlider); DISPLAY(displayHereHighVNSlider);
    DISPLAY(displayHereMIDIchannel); DISPLAY(displayHereMIDIprogramchange); DISPLAY(displayHereInstrument);
    DISPLAY(displayHereVELMdataChannel); DISPLAY(displayHereMIDIoutPort); DISPLAY(displayHereSetupN);
    DISPLAY(displayHereTempo); DISPLAY(displayHereMaxInput); DISPLAY(displayHereName); DISPLAY(displayHereMiniInput);
    DISPLAY(displayHereInputName); DISPLAY(displayHereInputUnit); DISPLAY(displayHereSetupNinput);
    DISPLAY(displayHereSetupNstring); DISPLAY(displayHereMaxFInput); DISPLAY(displayHereMiniFInput);
    DISPLAY(setSetCountX); DISPLAY(setSetMIDIchannel); DISPLAY(setSetMIDIprogramC); DISPLAY(setSetBSCH);
#undef DISPLAY
    using appkit::floatValue;
    using appkit::integerValue;
    auto on = [&c](const char* name, std::function<void(QObject*)> fn) { c.action(QString::fromLatin1(name), fn); };
    on("Solo", [this](QObject* s) { setSolo(integerValue(s)); });
    on("SimpleSetup", [this](QObject*) { setSimpleSetup(1); });
    on("ResetMIDI", [this](QObject* s) { setResetMIDI(integerValue(s)); });
    on("MIDIoff", [this](QObject* s) { setMIDIoff(integerValue(s)); });
    on("SetToDefault", [this](QObject* s) { setSetToDefault(integerValue(s)); });
    on("Set", [this](QObject* s) { setSet(integerValue(s)); });
    on("Cancel", [this](QObject* s) { setCancel(integerValue(s)); });
    // Goes to the handler set on the shared instance, not to this pane, and does nothing without
    // one.
    on("SmallWindow", [](QObject* s) {
        if (sharedSetMIDI()->setTheWindow)
            sharedSetMIDI()->setTheWindow(integerValue(s));
    });
    on("selectSetupN", [this](QObject* s) { selectSetupN(appkit::indexOfSelectedItem(s)); });
    on("sendTextSetupNinputField", [this](QObject* s) { sendTextSetupNinputField(integerValue(s)); });
    on("sendTextSetupNField", [this](QObject* s) { sendTextSetupNinputField(integerValue(s)); });
    on("sendTextInstrumentField", [this](QObject* s) { sendTextInstrumentField(appkit::stringValue(s)); });
    on("sendTextVELMdataChannelField", [this](QObject* s) { sendTextVELMdataChannelField(appkit::stringValue(s)); });
    on("sendTextMIDIoutPortField", [this](QObject* s) { sendTextMIDIoutPortField(appkit::stringValue(s)); });
    // The bounds of the frequency input read with one decimal once typed.
    on("sendTextMaxFInputField", [this](QObject* s) {
        sendTextMaxFInputField(floatValue(s));
        appkit::setStringValue(s, QString::number(double(HighFX[midiSetupIndex(SetupNX.load())].load()), 'f', 1));
    });
    on("sendTextMiniFInputField", [this](QObject* s) {
        sendTextMiniFInputField(floatValue(s));
        appkit::setStringValue(s, QString::number(double(LowFX[midiSetupIndex(SetupNX.load())].load()), 'f', 1));
    });
    on("sendTextSetupNstringField", [this](QObject* s) { sendTextSetupNstringField(appkit::stringValue(s)); });
    on("selectMIDIport", [this](QObject* s) {
        selectMIDIport(appkit::indexOfSelectedItem(s), appkit::stringValue(s).toStdString());
    });
    on("selectMIDIchannel", [this](QObject* s) { selectMIDIchannel(appkit::indexOfSelectedItem(s)); });
    on("sendTextMIDIchannelField", [this](QObject* s) { sendTextMIDIchannelField(integerValue(s)); });
    on("selectProgramChange", [this](QObject* s) { selectProgramChange(appkit::indexOfSelectedItem(s)); });
    on("sendTextMIDIprogramchangeField", [this](QObject* s) { sendTextMIDIprogramchangeField(integerValue(s)); });
    on("Instrument", [this](QObject* s) { setInstrument(integerValue(s)); });
    on("selectSendMIDItiming", [this](QObject* s) { selectSendMIDItiming(appkit::indexOfSelectedItem(s)); });
    on("sendTextTempoField", [this](QObject* s) { sendTextTempoField(floatValue(s)); });
    on("selectVELMchannel", [this](QObject* s) { selectVELMchannel(appkit::indexOfSelectedItem(s)); });
    on("SetCount", [this](QObject* s) { SetCount(integerValue(s)); });
    on("SetMIDIchannel", [this](QObject* s) { SetMIDIchannel(integerValue(s)); });
    on("SetMIDIprogramC", [this](QObject* s) { SetMIDIprogramC(integerValue(s)); });
    on("selectBSchannel", [this](QObject* s) { selectBSchannel(appkit::indexOfSelectedItem(s), appkit::stringValue(s)); });
    on("SetBSCH", [this](QObject* s) {
        // The stepper stores the brain switch as the pop-up does.
        const int n = clampInt(integerValue(s), 0, 8);
        BSchannelX[midiSetupIndex(SetupNX.load())] = n;
        setBSchannel(n);
    });
    on("selectUsePeakMode", [this](QObject* s) { setUsePeakMode(appkit::selectedTag(s)); });
    on("selectInputFrequencyRange", [this](QObject* s) { setInputFrequencyRange(appkit::selectedTag(s)); });
    on("MIDIoutON", [this](QObject* s) { setMIDIoutON(integerValue(s)); });
    on("UseQTMIDI", [this](QObject* s) { setUseQTMIDI(integerValue(s)); });
    on("ONInput", [this](QObject* s) { setONInput(integerValue(s)); });
    on("PlayOnlyNoteChanged", [this](QObject* s) { setPlayOnlyNoteChanged(integerValue(s)); });
    on("Play3Peaks", [this](QObject* s) { setPlay3Peaks(integerValue(s)); });
    on("NoteOnOff", [this](QObject* s) {
        // The setters do not touch each other's switch, so the action sets both: turning one off
        // turns the other on. Reloading a setup can therefore restore the two just as they were
        // stored.
        const int v = integerValue(s);
        setNoteOnOff(v);
        setNoteOffOn(v ? 0 : 1);
    });
    on("NoteOffOn", [this](QObject* s) {
        const int v = integerValue(s);
        setNoteOffOn(v);
        setNoteOnOff(v ? 0 : 1);
    });
    on("PeakPower", [this](QObject* s) { setPeakPower(integerValue(s)); });
    on("AveragePower", [this](QObject* s) { setAveragePower(integerValue(s)); });
    // Typed mapping values; a typed window bound makes the window the user's own.
    struct Typed {
        const char* action;
        void (SetMIDI::*setter)(float);
        // True for the two frequency bounds, whose change selects range 10.
        bool ownWindow;
    };
    static const Typed kTyped[12] = {
        {"sendTextLowFSliderField", &SetMIDI::setLowFSlider, true},
        {"sendTextHighFSliderField", &SetMIDI::setHighFSlider, true},
        {"sendTextLowFNSliderField", &SetMIDI::setLowFNSlider, false},
        {"sendTextHighFNSliderField", &SetMIDI::setHighFNSlider, false},
        {"sendTextLowVSliderField", &SetMIDI::setLowVSlider, false},
        {"sendTextHighVSliderField", &SetMIDI::setHighVSlider, false},
        {"sendTextLowVNSliderField", &SetMIDI::setLowVNSlider, false},
        {"sendTextHighVNSliderField", &SetMIDI::setHighVNSlider, false},
        {"sendTextInputFSliderField", &SetMIDI::setInputFSlider, false},
        {"sendTextInputVSliderField", &SetMIDI::setInputVSlider, false},
        {"sendTextOutputFSliderField", &SetMIDI::setOutputFSlider, false},
        {"sendTextOutputVSliderField", &SetMIDI::setOutputVSlider, false},
    };
    // The sliders: the same setters, a moved window bound making the window the user's own first.
    static const char* const kSliderNames[kSliderRows] = {"LowF",  "HighF",  "LowFN",  "HighFN",  "InputF",
                                                          "OutputF", "LowV", "HighV", "LowVN", "HighVN",
                                                          "InputV", "OutputV", "Tempo"};
    // The loop index is used as a slider row, so kSliderNames must follow the order of the rows.
    for (int r = 0; r < kSliderRows; ++r) {
        const QString name = QString::fromLatin1(kSliderNames[r]);
        c.outlet(QStringLiteral("set%1Slider").arg(name), sliders_[size_t(r)]);
        // The tempo slider has no entry in kTyped, and the lookup below has no place for its row.
        if (r == Tempo) {
            on("changeTempoSlider", [this](QObject* s) { setTempoSlider(floatValue(s)); });
            continue;
        }
        // Translates a slider row into its place in kTyped, which lists the inputs and outputs
        // last: row 4, InputF, is entry 8, and row 6, LowV, is entry 4.
        static const int kTypedRow[12] = {0, 1, 2, 3, 8, 10, 4, 5, 6, 7, 9, 11};
        const Typed& t = kTyped[kTypedRow[r]];
        // The entry is captured by value, so the action carries its own copy of the setter.
        c.action(QStringLiteral("change%1Slider").arg(name), [this, t](QObject* s) {
            if (t.ownWindow)
                setInputFrequencyRange(10);
            (this->*t.setter)(floatValue(s));
        });
    }
    for (const Typed& t : kTyped)
        on(t.action, [this, t](QObject* s) {
            float v = floatValue(s);
            if (std::isnan(v))
                v = 0.0f; // text that is no number reads as 0
            (this->*t.setter)(v);
            if (t.ownWindow)
                setInputFrequencyRange(10);
        });
}

void SetMIDI::awakeFromNib()
{
    // Comes first so that the engine and this pane's observers exist before any setup is loaded.
    init();
    // The remembered choice may not fit the number of setups, so it is limited before it serves as
    // an index.
    SetupNX = clampInt(SetupPopupX.load(), 0, kMidiSetups - 1);
    fill(popupMIDIport, midipane::portItems(24));
    QStringList timing;
    // Items 0 to 13, the numbers that setSendMIDItiming handles.
    for (int i = 0; i < 14; ++i)
        timing << QString::fromLatin1(timingItemTitle(i));
    fill(popupSendMIDItiming, timing);
    fill(popupMIDIchannel, midipane::channelItems());
    QStringList programs;
    for (const char* name : generalMidiInstrumentNames())
        programs << QString::fromLatin1(name);
    fill(popupProgramChange, programs);
    QStringList switches;
    for (int i = 0; i <= 8; ++i)
        switches << QString::number(i);
    fill(popupBSchannel, switches);
    fill(popupVELMchannel, midipane::sourceItems(DeviceConfig.load()));
    // The pop-ups are selected only after they are filled, as an empty one has no item to select.
    const size_t i = midiSetupIndex(SetupNX.load());
    select(popupSendMIDItiming, SendMIDItimingX[i]);
    select(popupMIDIchannel, MIDIchannelX[i]);
    select(popupProgramChange, ProgramChangeXXX[i]);
    select(popupBSchannel, BSchannelX[i]);
    select(popupVELMchannel, VELMchannelX[i]);
    std::printf("itsOpend = %d \n", itsOpend.load());
    std::fflush(stdout);
    // The first pane to open loads the setups or writes the defaults, then marks them open; a
    // later pane finds the flag set and just shows what is there.
    if (itsOpend.load() == 0) {
        // This also moves SetupNX to 0, so the choice taken from SetupPopupX above holds only when
        // the setups were already open.
        setSetToDefault(1);
        if (itsOpend.load() == 0 && itsOpendE.load() == 0)
            setResetMIDI(1);
        if (itsOpend.load() == 0)
            itsOpend = 1;
    }
    setSetupPopup();
    setGetOutMIDIPort();
    setMIDIsetupWindow(SetupNX.load());    // Whether MIDI is off shows on the pane as soon as it is.
    watchMidiState(this);
}

} // namespace studio
