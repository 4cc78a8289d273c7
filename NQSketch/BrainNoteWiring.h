// Plugs the Brain Note windows into the analyzer at bundle load: the window
// opener of "DrawWindow", the canvas's links to the palette, the inspector,
// the window and the grid panel, the panels' menu actions, and the box
// script the brain-switch mixer sends.
#pragma once

namespace studio {

void wireBrainNoteWindows();

} // namespace studio
