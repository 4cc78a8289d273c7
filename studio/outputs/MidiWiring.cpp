#include "studio/outputs/MidiWiring.h"

#include "NQSerialFFT/TypeTextHere.h"
#include "studio/outputs/SetMIDI.h"
#include "studio/shell/NQAppController.h"

namespace studio {

void wireMidiOutputs()
{
    // Set-if-unset: tests may have put their own in.
    auto& menus = NQAppController::sharedNQAppController();
    if (!menus.sendMidiBackONHook)
        menus.sendMidiBackONHook = [] { SetMIDI::sharedSetMIDI()->sendMidiBackON(); };
    if (!menus.sendMidiTemporalyOFFHook)
        menus.sendMidiTemporalyOFFHook = [] { SetMIDI::sharedSetMIDI()->sendMidiTemporalyOFF(); };
    // Pausing the transport silences the peak MIDI notes.
    auto& transport = TypeTextHere::sharedTypeTextHere();
    if (!transport.sendMidiShutDownHook)
        transport.sendMidiShutDownHook = [] { SetMIDI::sharedSetMIDI()->sendMidiShutDown(); };
}

} // namespace studio
