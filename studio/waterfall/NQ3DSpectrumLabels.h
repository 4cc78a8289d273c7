// Axes and labels of the BS mix scene, drawn with GLUT bitmap text at the
// current model-view transform: the frequency axis of a surface with its
// band-edge markers and labels, the label catalogue, the power ticks, the
// row times and the large data-source titles. Text takes the current raster
// colour (the material set before while lighting is on).
#pragma once

#include "studio/waterfall/TextPlaces.h"

#include <atomic>

namespace studio {

// Row of the last frequency label drawn (64 at load); each label pass resets
// it to 64 + fDisplayDA at its end.
extern float izzz;
// The BS mix window's display number 0..13 (written by its controls).
extern std::atomic<int> selectXCHNX;
// Width of the BS mix view in pixels (written by myReshapeXn).
extern std::atomic<int> xsize;

// Text at raster position (x, y): Times Roman 24, Helvetica 12, Helvetica 12,
// Times Roman 10.
void outputSSSS(float x, float y, const char* text);
void outputSSS(float x, float y, const char* text);
void outputSS(float x, float y, const char* text);
void outputS(float x, float y, const char* text);

// Bitmap text in `font` at raster position (x, y); the colour is the caller's.
// Within a frame's set of texts it is held back as a text of that kind
// (outputHeld; one not `inSeries` stands alone within an axis, as a unit).
void outputText(void* font, float x, float y, const char* text);
void outputHeld(void* font, float x, float y, const char* text, HeldText kind, bool inSeries = true);

// FFT bins (display columns) per hertz at the current FFT size and rate.
float rowsPerHz();
// Label spacing for a display number and view width: 6 for the pair
// displays (0, 1), else 4; doubled below 700 pixels.
float labelSpacing(int display, int width);
// Recomputes fDisplayDA from the display number and the view width.
void updateLabelSpacing();

// Rows of the frequency axis marks, top (64) first, both waterfalls'
// band layout: 512-band ladder or linear rows from the start band.
int frequencyLineRows(int band512, int startFrequency, float perHz, int rows[32]);
struct AxisLabel {
    int label, row;
};
// Frequency labels in drawing order with their rows (rows below 0 left
// out); the first band label stands at firstHz in linear mode.
int frequencyLabelRows(int band512, int startFrequency, float perHz, float firstHz, AxisLabel out[32]);

void drawFrequencyLine(int fftp, int band512, int textureMode, int lineMode, float PColor, float FColor,
                       int startFrequency);
void drawFrequencyLabel(int fftp, int band512, int textureMode, float PColor, float FColor, int startFrequency);
void drawCharInFFT(int code, int row, int textureMode, float PColor, float FColor);
void labelfftBig(float x, float y, float z, int code, int channel);
// The text of a power tick (channels outside 0..3 count as channel 2).
const char* powerNumberText(int channel, int tick, int percent, char* buf, int size);
void powerNumberDraw(float x, float y, int channel, int tick, int percent);

// "hh:mm:ss.mmm" of a sample index, and the negated age "-s.mmm" or
// "-m:ss.mmm" of a row `samples` old.
const char* timeRecText(long samples, char* buf, int size);
const char* timeAgeText(long samples, char* buf, int size);
void printTimeRec(float x, float y, int n);
void printTimeXRec(float x, float y, int n);

// Title of data source 0..9, null for another number.
const char* sourceTitle(int source);
void labelSphereBig(float x, float y, float z, int source);

} // namespace studio
