// The "Brain rhythm MIDI" tab's side of the MIDI layer and its note engine.
// The window-less shared instance runs a worker thread with a 1 ms tick that
// plays the switched-on setups band by band (or only the current setup), and
// a 0.1 s timer on the main thread that refreshes the band displays and feeds
// the phone link. The engine passes setup numbers along and only stores
// values: it never writes SetupBandNX and never touches a control.
#pragma once

#include "studio/outputs/MidiPortControl.h"

#include <atomic>

namespace studio {

class SetMIDIband : public MidiPortControl {
public:
    SetMIDIband();
    ~SetMIDIband() override;
    static SetMIDIband* sharedSetMIDIband();

    // First call: the display timer and the engine thread; every instance
    // observes the display refresh once.
    void init();
    static void stopEngine();

    // ---- engine ----
    void timerUpdate();
    void timerUpdateX();
    void needUpdateInputBandDataQ();
    void sendMIDIbandData(int s);
    void sendMIDInote(int s);
    // Band value of source c: the band query, divided by the channel's display
    // gain for c 0..3; 0 for a gain of 0 or another source.
    static float FFTband(int c, float lowF, float highF, int mode);
    // Note and velocity of a band: x = gain * value, note its integer part,
    // velocity the first two decimals (x saturated, non-finite x gives 0).
    static void noteOfBand(float gain, float value, int& note, int& velocity);
    void easyplaySetup(int ignored);

    // ---- tab ----
    void setSetToDefault(int v);
    void initPortStr();
    void setResetMIDI(int v);
    void setSolo(int v);
    void setMIDIoutON(int v);
    void setONInput(int v);
    void setVELMchannel(int v);
    void setUsePeakMode(int m);
    void setSetupN(int n);
    void setSet(int v);
    void setCancel(int v);
    void setMIDIsetupWindow(int n);
    void setMIDIport(int port) override;
    void setBrainrhythmMIDIOpendFlag(int v);
    void setBrainrhythmMIDISetNameFlag(int v);

private:
    std::atomic<int> needOffNoteB_{0};
    bool observing_ = false;
};

} // namespace studio
