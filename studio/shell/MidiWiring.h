// Connects the MIDI outputs to the menu controller, the transport and the
// preferences window: called by the start-up sequence, before the menus.
#pragma once

namespace studio {

void wireMidiOutputs();

} // namespace studio
