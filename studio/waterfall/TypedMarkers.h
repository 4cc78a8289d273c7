// Typed event markers of the 3D waterfall: a key typed into its view is
// stored in record buffer 0 as 1000 m + virtual key code (m: 0 none,
// 1 shift, 2 command, 3 control, 4 option) and its character, where it has
// one, goes to the output port. One character table serves the key handler
// and the time-mark labels.
#pragma once

namespace studio {

// Character of a marker value, -1 when it has none.
int markerCharacter(int v);
// The character of v, or v itself when it has none.
int convertIntToASCII(int v);

// Modifier index of the held modifiers; precedence shift > option >
// control > command (the last tested wins).
int markerModifier(bool command, bool control, bool option, bool shift);

} // namespace studio
