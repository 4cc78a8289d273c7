// The "Brain peak MIDI" tab's side of the MIDI layer: its setup tables, its
// port control and its all-notes-off operations. The shared instance is the
// one other subsystems message (menus, transport, quitting).
#pragma once

#include "studio/outputs/MidiPortControl.h"

#include <atomic>

namespace studio {

extern std::atomic<int> MIDIoutTempOX; // the current setup's on flag kept by setMIDIoutTempON

class SetMIDI : public MidiPortControl {
public:
    SetMIDI();
    static SetMIDI* sharedSetMIDI();

    // All notes off (sendMidiShutDown) and a redraw; the argument is ignored.
    void setMIDIoff(int v) override;
    // The restart of the MIDI layer, then a redraw.
    void setResetMIDI(int v);
    // All notes off, then the destination shown for the current setup.
    void setMIDIport(int port) override;
    // 0 keeps the current setup's on flag (notes off when it was on); any
    // other value puts it back.
    void setMIDIoutTempON(int v);
};

} // namespace studio
