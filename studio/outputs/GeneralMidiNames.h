// The 128 General MIDI instrument names, in program order, as the MIDI panes
// and the instrument picker show them.
#pragma once

#include <array>

namespace studio {

const std::array<const char*, 128>& generalMidiInstrumentNames();

} // namespace studio
