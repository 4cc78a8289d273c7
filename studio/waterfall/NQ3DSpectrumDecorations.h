// Small pieces of the BS mix scene: the time record of its frames, the
// frequency axis's marker cubes, the brain-switch flash state, the marks,
// floors and brain-switch boxes.
#pragma once

#include <atomic>

namespace studio {

// Row of the last marker cube and the spacing between cubes (the frequency
// axis resets izzzz after each pass).
extern float izzzz;
extern float fDisplayDA;

// Flash state read by the surface dispatch: switch 0..7, data source 0..9
// (10 = none), and the "flash off" request.
extern std::atomic<int> BSCHXX;
extern std::atomic<int> BrainCHXX;
extern std::atomic<int> OffFlashBS;

// Flash phase of the switch boxes, 0..64, shared by every flashing box.
extern int flushC2;

// Records sample index n as the newest frame's time: writes entry 0, then
// shifts, so entries 0 and 1 both hold n. Under surfacesMutex.
void setupTimeNumber(long n);

// Colour of a frequency-axis item at `row` (cube or label): the power ramp
// (textureMode 0), the frequency table (1), or left as it is.
void colourAxisRow(int row, int textureMode, float PColor, float FColor);

// One marker cube on the frequency axis at `row`, spaced by fDisplayDA
// unless lineMode is 1.
void drawSolidSphereWithColor(int row, int lineMode, int textureMode, float PColor, float FColor);

void setONFlashBSdisplay(int bsSwitch, int source);
void setOffFlashBSdisplay(int bsSwitch, int source);

// Mark 1: a solid torus; any other value a cube of edge size.
void drawMark(int mark, float size);
// A rectangle drawn from both sides: plane != 0 in XY at z = level, plane 0
// in XZ at y = level; texture coordinates 0..2.
void drawFloorX(int plane, float x, float y, float w, float h, float level);
// The four faces of a switch box over a 64 x 64 surface.
void drawBSA(float colLow, float colHigh, float zLow, float zHigh);
// A switch box with its material: flashing (flash > 0) or glowing (preset 8).
void drawSQBS(int flash, float colLow, float colHigh, float zLow, float zHigh);
void drawFloorA(int textureMode, float x, float y, float w, float h);

// Uncalled: the raw wave of channel 0..3 as line segments, and the old key
// handler's redisplay request.
void DrawWaveX(int channel);
void keyboardn();

} // namespace studio
