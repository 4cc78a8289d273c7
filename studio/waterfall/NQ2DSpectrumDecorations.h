// The 3D waterfall's decorations beside its surfaces: drawing helpers
// (view size, rectangles, colour-spaced cubes, light marker, view options),
// bitmap-text labels and time marks, and the pure rules behind the flat
// elements, peak lines and peak marks, kept GL-free so they can be pinned.
// Drawing runs on the thread that draws the 3D waterfall view.
#pragma once

namespace studio {

// ---- helpers ----
extern int xsizeZ, ysizeZ;   // size of the last drawn view rectangle
extern float izzzy;          // band of the last colour-spaced cube (64)
extern float izz;            // band of the last frequency label (64)
extern float fDisplayD;      // minimum spacing of labels and cubes (4)
extern int attenuation;      // attenuation choice of initLight (4)
extern float dim[4];         // specular colour of initLight
extern int drawFaceNormsZ, antialiasZ, envMapZ;
extern int texId1Z, texId2Z; // texture names of the view options (nothing sets them)
extern int setPeakWFMaterialXZ; // material preset of the decorations (2)

struct WaterfallLight {
    float position[4];
    const float* colour; // RGB
};

void myReshapeXnZ(int w, int h);
void drawFloorXZ(int orientation, float x, float y, float w, float h, float z);
void drawFloorAZ(int which, float x, float y, float w, float h);
// Within a frame's texts, notes the window box of a mark reaching `half`
// each way from (x, y, z) of the current frame: the texts are written over
// the scene, and a mark beside one fills the room between its strokes, so
// that its letters no longer read.
void noteMarkPlace(float x, float y, float z, float half);
void drawSolidSphereWithColorY(int band, int big, int textureMode, float PColor, float FColor);
void drawLightLocationA();
void initLight(int n);
void drawLight(const WaterfallLight* light);
// Option 0 puts the current view's window full screen; every option ends
// with a redisplay of the current view.
void setOtherZ(int option);

// ---- labels ----
void outputSZ(float x, float y, const char* text);   // Times Roman 10
void outputSSSZ(float x, float y, const char* text); // Helvetica 12
void outputSSZ(float x, float y, const char* text);  // by xsizeZ
void outputBig(float x, float y, const char* text);  // Times Roman 24
// Font of outputSSZ for a view width.
void* labelFontZ(int width);
void powerNumberDrawZ(float x, float y, int channel, int index, int percent);
void labelfftBigZ(float x, float y, float z, int label, int channel);
void labelfftBigX(float x, float y, float z, int label, int channel);
// Text of a peak-line legend (empty for labels without one).
const char* peakLegendText(int label, int channel, char* buf, int size);
// Character shown for a stored marker value, -1 for none: nothing typed (0)
// and values without a character show nothing.
int typedMarkerGlyph(int value);

// ---- flat view, peak lines, peak marks ----
// Colour level of a flat element: ZPA x 10 + offset, or for the time
// spheres of a coherence-high surface (10 - ZPA) x 20 + offset.
int flatColourLevel(int mode, float ZPA, int coherenceHigh);
// Peak band index of a peak frequency, -1 when it lies in no band.
int peakBandIndex(float hz, bool band512);
// Bar value of the live peak line in the ratio modes (1, 3) against the
// pair's larger level, clamped to 50.
float peakRatioBar(float v, int lineMode, float levelA, float levelB);
// Whether the peak line fits the band axis: start band 0 and the 512-band
// mode or 0.46875 Hz per FFT bin.
bool peakLineFits(int startBand, int band512, int rate, int points);
// Mark size of peak k (0..2) for the setPeakSizeX choice.
float peakMarkSize(int sizeChoice, int k);

// Data source (0..9) and toggle row (0..11) of a surface.
int waterfallSource(int surface);
int waterfallToggleRow(int surface, int towBrain);

// One flat element: mode and height.
struct FlatElement {
    int mode;
    float z;
};
// The toggled elements drawn before the peak marks (at most 31).
struct FlatPlan {
    FlatElement e[32];
    int n = 0;
    void add(int mode, float z)
    {
        if (n < 32)
            e[n++] = {mode, z};
    }
};
FlatPlan decorationPlan(int surface, int towBrain, const int toggles[12], int coherenceHigh);

} // namespace studio
