// The "Brain rhythm MIDI" tab's side of the MIDI layer: its setup tables (one
// channel per band) and its port control. Its shutdown sends even before the
// MIDI layer is built and never plays on the synthesiser.
#pragma once

#include "studio/outputs/MidiPortControl.h"

namespace studio {

class SetMIDIband : public MidiPortControl {
public:
    SetMIDIband();
    static SetMIDIband* sharedSetMIDIband();
};

} // namespace studio
