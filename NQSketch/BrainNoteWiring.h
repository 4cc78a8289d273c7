// Plugs the Brain Note windows into the analyzer at bundle load: the window
// opener of "DrawWindow", the canvas's links to the palette, the inspector,
// the window and the grid panel, the panels' menu actions, and the box
// script the brain-switch mixer sends.
#pragma once

#include "platform/appkit/DocumentController.h"

class QWidget;

namespace studio {

class VELM4DrawDocument;

void wireBrainNoteWindows();
// The Brain Note documents: New, Open, Save, Save As, Print, closing.
platform::appkit::DocumentController& brainNoteDocuments();
// Makes the document's window controller and shows its window; the
// document goes with the window.
QWidget* showBrainNote(VELM4DrawDocument* document);

} // namespace studio
