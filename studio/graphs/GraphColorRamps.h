// The 256-entry colour ramps of the raw-wave and bar-graph views: element i of
// n takes entry i * 256 / n, so a trace or a row of bars runs through the ramp
// from left to right. Written and read on the thread that runs the windows.
#pragma once

class QColor;
class QPainter;

namespace studio {

// Red, green, blue, alpha of each entry.
extern float difmatA[256][4];      // raw-wave drawing ramp
extern float difambA[256][4];      // its companion; entry 0 holds the line colour
extern float difmatA2DBar[256][4]; // bar-graph drawing ramp
extern float difambA2DBar[256][4]; // its companion; entry 0 holds the line colour

// Fill a ramp pair with colour style 1..5; any other style leaves it as it is.
void resetColor(int style);
void resetColor2DBar(int style);

// A ramp entry (or any red, green, blue, alpha) as a colour, components
// clamped to 0..1.
QColor rampColour(const float rgba[4]);
// Every entry of a ramp as a colour (a frame's pens, taken once).
void rampColours(const float (&ramp)[256][4], QColor (&colours)[256]);

// Entry of element i of n: trunc(i * (256.0 / n)), clamped to 0..255.
int rampEntry(double i, double n);
// The same with the quotient in single precision (the bar graph's rule).
int rampEntryF(float i, float n);

// Sets the painter's pen colour (width kept) from entry `level` (clamped to
// 0..255) of difmatA; `map` is accepted and not used.
void sirel_CtextureN(int level, int map, QPainter* context);
// Bar graph: mode 1 entry `index` (clamped) of difmatA2DBar, mode 2
// PeakHoldColorX, mode 3 GridColorX, other modes leave the pen.
void sirel_CtextureN2DBar(int index, int mode, QPainter* context);

} // namespace studio
