#include "studio/outputs/SetMIDI.h"

namespace studio {

std::atomic<int> MIDIoutTempOX{0};

SetMIDI::SetMIDI()
    : MidiPortControl({&MIDIoutONX, &MIDIoutONXTemp, {&MIDIchannelX}, &MIDIportX, &MIDIportXstr, &strX, &SetupNX},
                      {true})
{
}

SetMIDI* SetMIDI::sharedSetMIDI()
{
    static SetMIDI shared;
    return &shared;
}

void SetMIDI::setMIDIoff(int)
{
    sendMidiShutDown();
    setNeedsDisplay();
}

void SetMIDI::setResetMIDI(int)
{
    sendsetMIDIRestart();
    setNeedsDisplay();
}

void SetMIDI::setMIDIport(int port)
{
    setMIDIoff(1);
    MidiPortControl::setMIDIport(port);
}

void SetMIDI::setMIDIoutTempON(int v)
{
    const int s = SetupNX.load();
    if (s < 0 || s >= kMidiSetups)
        return;
    if (v == 0) {
        MIDIoutTempOX = MIDIoutONX[size_t(s)].load();
        if (MIDIoutTempOX.load() != 0)
            setMIDIoff(1);
    } else {
        MIDIoutONX[size_t(s)] = MIDIoutTempOX.load();
    }
    setNeedsDisplay();
}

} // namespace studio
