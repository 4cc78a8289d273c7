#include "studio/outputs/SetMIDIband.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/MidiOutput.h"
#include "studio/outputs/MidiTickThread.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/outputs/SetMIDI.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace studio {

using platform::foundation::NotificationCenter;

namespace {

std::vector<MidiSetupInts*> bandChannels()
{
    std::vector<MidiSetupInts*> v;
    for (auto& c : MIDIchannelBandX)
        v.push_back(&c);
    return v;
}

MidiTickThread& engineThread()
{
    static auto* thread = new MidiTickThread;
    return *thread;
}

std::atomic<int> firstTimeRunMIDIband{1};
std::atomic<int> firstTimeeasyplaySetupMIDIband{1};

bool validSetup(int s) { return s >= 0 && s < kMidiSetups; }
size_t at(int s) { return size_t(std::clamp(s, 0, kMidiSetups - 1)); }

} // namespace

SetMIDIband::SetMIDIband()
    : MidiPortControl({&MIDIoutONEX, nullptr, bandChannels(), &MIDIportEX, &MIDIportEXstr, &strEX, &SetupBandNX},
                      {false})
{
}

SetMIDIband::~SetMIDIband() { NotificationCenter::defaultCenter().removeObserversOf(this); }

SetMIDIband* SetMIDIband::sharedSetMIDIband()
{
    // Never destroyed: the engine thread reaches it until the process ends.
    static SetMIDIband* shared = [] {
        auto* s = new SetMIDIband;
        s->init();
        return s;
    }();
    return shared;
}

void SetMIDIband::init()
{
    std::printf("init midi Band\n");
    std::fflush(stdout);
    if (firstTimeRunMIDIband.exchange(0) == 1) {
        SetMIDIband* engine = this;
        if (QCoreApplication::instance() && platform::appkit::isMainThread()) {
            auto* timerX = new QTimer(QCoreApplication::instance());
            QObject::connect(timerX, &QTimer::timeout, [engine] { engine->timerUpdateX(); });
            timerX->start(100);
        }
        std::atexit(stopEngine);
        engineThread().start([engine] { engine->timerUpdate(); });
    }
    if (!observing_) {
        observing_ = true;
        NotificationCenter::defaultCenter().addObserver("needUpdateInputBandDataNotification",
                                                        [this] { needUpdateInputBandDataQ(); }, this);
    }
}

void SetMIDIband::stopEngine() { engineThread().stop(); }

// ---------------------------------------------------------------------------
// Engine

void SetMIDIband::timerUpdate()
{
    if (startToSaveData.load() != 0 || startToOpenData.load() != 0) {
        if (needOffNoteB_.exchange(0) == 1)
            sendMidiShutDown();
        return;
    }
    if (setSoloBandX.load() != 0) {
        for (int s = 0; s < kMidiSetups; ++s)
            if (MIDIoutONEX[size_t(s)].load() == 1)
                sendMIDIbandData(s);
    } else if (validSetup(SetupBandNX.load())) {
        sendMIDIbandData(SetupBandNX.load());
    }
    needOffNoteB_ = 1;
}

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

void SetMIDIband::sendMIDIbandData(int s)
{
    if (!validSetup(s))
        return;
    const size_t i = size_t(s);
    if (MIDIoutONEX[i].load() != 1)
        return;
    const double period = rhythmPeriod(SendMIDItimingEX[i].load());
    if (period >= 0)
        tlongEX[i] = period;
    if (mtimeatMIDIs() - tsaveEX[i].load() < tlongEX[i].load())
        return;
    if (ONInputEX[i].load() == 1) {
        const int c = VELMchannelEX[i].load();
        const int mode = UsePeakModeEX[i].load();
        if (mode == 0 && c >= 0 && c <= 9) {
            for (int b = 0; b < kRhythmBands; ++b)
                bandOutX[size_t(b)][i] =
                    FFTband(c, LowFBandX[size_t(b)][i].load(), HighFBandX[size_t(b)][i].load(), PeakPowerEX[i].load());
        } else if (mode == 1 && c >= 0 && c <= 9) {
            NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().waven3DBSQC(c);
            const BrainSwitchResultBlock block = NQ3DSpectrum::resultBlock(c);
            for (int b = 0; b < kRhythmBands; ++b)
                bandOutX[size_t(b)][i] = 2.0f * block.count(b + 1);
        }
    }
    if (MIDIoutONEX[i].load() == 1)
        sendMIDInote(s);
    tsaveEX[i] = mtimeatMIDIs();
}

void SetMIDIband::noteOfBand(float gain, float value, int& note, int& velocity)
{
    float x = gain * value;
    if (!std::isfinite(x))
        x = 0.0f;
    x = std::clamp(x, -1.0e6f, 1.0e6f);
    note = int(x);
    velocity = int((x - float(note)) * 100.0f);
}

void SetMIDIband::sendMIDInote(int s)
{
    if (!validSetup(s))
        return;
    const size_t i = size_t(s);
    const float g = gainNoteX[i].load();
    int notes[kRhythmBands], velocities[kRhythmBands];
    for (int b = 0; b < kRhythmBands; ++b)
        noteOfBand(g, bandOutX[size_t(b)][i].load(), notes[b], velocities[b]);
    if (MIDIoutONEX[i].load() == 0)
        return;
    const int port = midiPortReturn(s);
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

void SetMIDIband::timerUpdateX()
{
    if (setBrainrhythmMIDIOpend.load() && setPauseX.load() == 0 && startToSaveData.load() == 0 &&
        startToOpenData.load() == 0)
        NotificationCenter::defaultCenter().postNotificationName("needUpdateInputBandDataNotification");
}

void SetMIDIband::needUpdateInputBandDataQ()
{
    if (sendToIphoneX.load() != 0 && PlaymodeX.load() == 0)
        NotificationCenter::defaultCenter().postNotificationName("needUpdateMIDIbandIphoneNotification");
}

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

void SetMIDIband::setSetToDefault(int v)
{
    if (setBrainrhythmMIDISetName.load() == 0 && v == 1 && setBrainrhythmMIDIOpend.load() == 0) {
        setGetSetup();
        setBrainrhythmMIDIOpend = 1;
    }
    if (setBrainrhythmMIDIOpend.load() == 0)
        defaultRhythmSetups();
    setMIDIsetupWindow(SetupBandNX.load());
}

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

void SetMIDIband::setSolo(int v)
{
    setSoloBandX = v;
    std::printf("setSoloBandX=%d\n", v);
    std::fflush(stdout);
}

void SetMIDIband::setMIDIoutON(int v)
{
    MIDIoutONEX[at(SetupBandNX.load())] = v;
    if (v == 0)
        setMIDIoff(1);
}

void SetMIDIband::setONInput(int v) { ONInputEX[at(SetupBandNX.load())] = v; }

void SetMIDIband::setVELMchannel(int v)
{
    if (v > 3)
        setUsePeakMode(1);
}

void SetMIDIband::setUsePeakMode(int m)
{
    const size_t i = at(SetupBandNX.load());
    UsePeakModeEX[i] = m;
    if (m == 0) {
        for (size_t b = 0; b < size_t(kRhythmBands); ++b) {
            LowFBandX[b][i] = LowFBandXZ[b][i].load();
            HighFBandX[b][i] = HighFBandXZ[b][i].load();
        }
    } else if (m == 1) {
        // The band-power edges wait in the committed copies; the bands follow
        // the source's brain switches.
        const int c = std::clamp(VELMchannelEX[i].load(), 0, 9);
        const BrainSwitchRecord& r = brainSWX[c];
        for (size_t b = 0; b < size_t(kRhythmBands); ++b) {
            LowFBandXZ[b][i] = LowFBandX[b][i].load();
            HighFBandXZ[b][i] = HighFBandX[b][i].load();
            LowFBandX[b][i] = r.FL(int(b) + 1);
            HighFBandX[b][i] = r.FH(int(b) + 1);
        }
    }
}

void SetMIDIband::setSetupN(int n)
{
    n = std::clamp(n, 0, kMidiSetups - 1);
    SetupBandNX = n;
    setMIDIoff(1);
    if (popupSetupN && n < popupSetupN->count())
        popupSetupN->setCurrentIndex(n);
    std::printf("SetupBandNX = %d \n", n);
    std::fflush(stdout);
    setMIDIsetupWindow(n);
}

void SetMIDIband::setSet(int)
{
    const int s = SetupBandNX.load();
    commitRhythmSetup(s, midiPortReturn(s));
}

void SetMIDIband::setCancel(int)
{
    const int s = SetupBandNX.load();
    restoreRhythmSetup(s);
    setMIDIsetupWindow(s);
}

void SetMIDIband::setMIDIsetupWindow(int n)
{
    if (!validSetup(n))
        return;
    setMIDIport(midiPortReturn(n));
    setNeedsDisplay();
}

void SetMIDIband::setMIDIport(int port)
{
    setMIDIoff(1);
    MidiPortControl::setMIDIport(port);
}

void SetMIDIband::setBrainrhythmMIDIOpendFlag(int v) { setBrainrhythmMIDIOpend = v; }
void SetMIDIband::setBrainrhythmMIDISetNameFlag(int v) { setBrainrhythmMIDISetName = v; }

} // namespace studio
