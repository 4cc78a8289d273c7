// Moving a brain switch's box on the Brain Note: the mixer and the rhythm
// MIDI tab ask for it whenever they change a switch's window.
#pragma once

#include <functional>

namespace studio {

// Moves box `box` (1..8) of the front Brain Note document to a switch's
// rectangle. The documents install the handler; until then nothing moves.
using BSRectangleHandler = std::function<void(int box, float PL, float PH, float FL, float FH)>;
BSRectangleHandler& setBSrectangleHandler();
void setBSrectangle(int box, float PL, float PH, float FL, float FH);

} // namespace studio
