#include "studio/shell/MidiWiring.h"

#include "NQSerialFFT/TypeTextHere.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/outputs/SetMIDI.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/WindowController.h"
#include "studio/shell/WindowOpeners.h"

namespace studio {

void wireMidiOutputs()
{
    // Set-if-unset: tests may have put their own in.
    auto& menus = NQAppController::sharedNQAppController();
    if (!menus.sendMidiBackONHook)
        menus.sendMidiBackONHook = [] { SetMIDI::sharedSetMIDI()->sendMidiBackON(); };
    if (!menus.sendMidiTemporalyOFFHook)
        menus.sendMidiTemporalyOFFHook = [] { SetMIDI::sharedSetMIDI()->sendMidiTemporalyOFF(); };
    if (!menus.easyplaySetupHook)
        menus.easyplaySetupHook = [](int n) { SetMIDI::sharedSetMIDI()->easyplaySetup(n); };
    if (!menus.setProgramChangeToAllSetupAHook)
        menus.setProgramChangeToAllSetupAHook = [] { SetMIDI::sharedSetMIDI()->setProgramChangeToAllSetupA(); };
    // The peak pane's openers of the preferences window (every instance
    // reaches them through the shared one).
    SetMIDI* peak = SetMIDI::sharedSetMIDI();
    if (!peak->openPreferencesTab)
        peak->openPreferencesTab = [](int tab) {
            auto& c = NQAppController::sharedNQAppController();
            if (c.openPreferencesTabHook)
                c.openPreferencesTabHook(tab);
        };
    if (!peak->setTheWindow)
        peak->setTheWindow = [](int small) { WindowController::sharedWindowController()->setTheWindow(small); };
    // The phone link's band push is the rhythm engine's variable.
    bindWindowFlag("sendToIphoneY", sendToIphoneY);
    // Pausing the transport silences the peak MIDI notes.
    auto& transport = TypeTextHere::sharedTypeTextHere();
    if (!transport.sendMidiShutDownHook)
        transport.sendMidiShutDownHook = [] { SetMIDI::sharedSetMIDI()->sendMidiShutDown(); };
}

} // namespace studio
