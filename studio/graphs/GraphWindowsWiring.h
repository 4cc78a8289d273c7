// Plugs the graph windows into the shell at bundle load: nib classes, the
// shell's window flags and frame setters, the display pane's transparency,
// and the start-up's first display of the shared views.
#pragma once

namespace studio {

void wireGraphWindows();

} // namespace studio
