// Connects the MIDI outputs to the menu controller and the transport, which
// cannot link them: called once when velmstudio loads.
#pragma once

namespace studio {

void wireMidiOutputs();

} // namespace studio
