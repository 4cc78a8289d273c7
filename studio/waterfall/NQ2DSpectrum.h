// The 3D waterfall's model: for each of the ten sources (CH1..CH4 spectra,
// six coherence pairs) the last 128 rows of 64 bands, the height surfaces
// drawn from them, their normals, the four surface renderers and the frame.
// Row 0 is the newest; band c of a history lies in surface column gridZ-1-c.
//
// Threads: the model lives on the main thread (the window's view draws it
// there); clears requested elsewhere are handed to the main thread.
#pragma once

#include "studio/glkit/MeshNormals.h"

#include <atomic>

namespace studio {

inline constexpr int kWaterfallRows = 128;
inline constexpr int kWaterfallBands = 64;

using WaterfallGrid = double[kWaterfallRows][kWaterfallBands];
using WaterfallSurface = float[kWaterfallRows][kWaterfallBands];

extern int gridZ;                 // bands in use (64)
extern long timeRecZ[129];        // sample index of each drawn frame, newest first
extern float peakAmpLR[4];        // reference level of the peak lines per channel
extern float dtZ;                 // wave-mesh step (0.004)
extern int wavingZ, editingZ;     // wave-mesh flags
extern float aspectZ, zNearZ, zFarZ; // 1.5, 1, 1000
extern int PColor_valueY, FColor_valueY;
extern float lightPositionZ[4];
// The 512-band history grids, A..J in surface order.
extern WaterfallGrid complexData2B[10];

// Level of a colour value, truncated toward zero and saturated into int
// (NaN gives 0): powers can be any size.
int colourLevel(double v);

// The row gate shared by the waterfall frames: true when a row is due.
// Recording: every `tploop` samples (the mark moves even when the port is
// closed or paused, so no backlog builds up); playback: unless paused.
bool rowDue(std::atomic<int>& mark);

class NQ2DSpectrum {
public:
    static NQ2DSpectrum& sharedNQ2DSpectrum();

    // ---- history ----
    void initPositionZ();
    void wavenZ(int oneBrain, int shapeC, int startFrequency, int coherenceHigh);
    void getpositionZ(int oneBrain, int shapeC, int startFrequency, int coherenceHigh);
    // Shifts block n (0..7) of PeakfftPower down one row under the results lock.
    static void movePeakfftPowerFV(int n);
    void StartFrequecy(int s) { StartFrequencyXX = s; }
    void setupTimeNumberZ(long t);

    // ---- mesh ----
    void getFaceNormsZ(int surface);
    void getVertNormsZ();
    void setSizenZ(int n); // 0..3 -> 16, 32, 42, 64 bands
    void getTexCoordsZ();
    // Negates the wave velocities inside the mesh and starts the waving.
    void reverseZ();
    void gonZ();
    void setMainZ(int item);

    // ---- 512-band cells ----
    // Power of bin `bin` of analysis buffer m (0..9; 0.0 for others).
    static double complexDataXB(int bin, int m);
    // Cell [row][column] of the 512-band grid of buffer m (A..I for 0..8;
    // computed and dropped above 8), the largest of the bins of the column's
    // ladder entry; row clamped to 0..127, column to 0..63.
    static void putToM512BandComplexDataB(int row, int column, int m);

    // ---- drawing ----
    void mainNewaveZ();
    void displayUnnZ(float angle, float viewMode, int oneBrain, int shapeC, float sph, float sthet, float Xposi,
                     float Yposi, float sdept, int drawS, int displayUnn, int texture, int RunTexture, float PColor,
                     float FColor, int startFrequency, int coherenceHigh);
    void drawSQZ(int surface, int drawS, int displayUnn, int textureMode, int towBrain, int PColor, int FColor,
                 int startFrequency, int coherenceHigh);
    void drawSmoothShadedZ(int surface, int textureMode, int towBrain, int PColor, int FColor, int coherenceHigh);
    void drawWireframeZ(int surface);
    void drawFlatShadedZ(int surface);
    void drawHiddenLineZ(int surface);
    // White segments from each triangle's centroid along its face normal, the
    // "Surface line" option of the window (drawFaceNormsZ).
    void drawFaceNormalsZ(int surface);

    // ---- decorations ----
    // The toggled flat elements, peak marks, peak line and level planes of a surface.
    void drawDecorationsZ(int surface, int textureMode, int towBrain, int PColor, int FColor, int startFrequency,
                          int coherenceHigh);
    // Marks of the first setPeakModeX peaks of every history row of channel source.
    void drawPeakMarksZ(int source, int textureMode, int PColor, int FColor, int colourMap, int startFrequency,
                        int coherenceHigh);
    void drawMark(int shape, float size);
    void drawHorizontalLevelMark(float size, float xp, float yp, int shape);
    void drawFrequencyLabelZ(int points, int band512, int textureMode, int PColor, int FColor, int startFrequency);
    void drawCharInFFTZ(int label, int point, int textureMode, float PColor, float FColor, int startFrequency);
    // Clock time of time-record entry 8 i.
    void printTimeXRecZ(float x, float y, int i);
    // Typed marker `offset` samples before the current sample.
    void printTimeRecZ(float x, float y, int offset);
    void drawSQflatZ(int mode, int NuA, int textureMode, float XPA, float YPA, float ZPA, int PColor, int FColor,
                     int BrainCH, int startFrequency, int coherenceHigh);
    void drawFrequencyLineY(int points, int band512, int textureMode, int lineMode, float PColor, float FColor,
                            int startFrequency);
    void drawFrequencyLineX(int points, int band512, int textureMode, int lineMode, float PColor, float FColor,
                            int startFrequency);
    // The live peak line of channel n (0..3).
    void DrawHorizontalLine(int n, int brainwaveMode, int textureMode, int PColor, int FColor);

    // Peak-line state: light 0's position, peak band index of the left
    // (CH1, CH3) and right (CH2, CH4) sides, running sums of the averaging modes.
    static float lightPosition[4];
    int peakFB = 0, peakFA = 0;
    double peakAmpTotal[4][64]{};
    int countloop[4][64]{};

    // Surfaces 0..19 (null for any other index).
    WaterfallSurface* surface(int s);
    WaterfallGrid& grid3B(int source) { return complexData3B[source]; }

    WaterfallSurface forceZ{}, velocZ{}, positZText{};
    WaterfallSurface posit[20]{}; // positZ .. positJZ, positXZ .. positXJZ
    MeshRowVertexNormals<kWaterfallRows> vertNormsZ{};
    MeshRowFaceNormals<kWaterfallRows> faceNormsZ{};
    float texCoordsZ[kWaterfallRows][kWaterfallBands][2]{};
    WaterfallGrid complexData3B[10]{};
    int StartFrequencyXX = 0;
};

float normZ(float v[3]);

// Wave-mesh time step of speed 0..2: 0.001, 0.004, 0.008 (others keep it).
void setSpeednZ(int n);

// Cell [row][column] of the 512-band grid of coherence pair p (0..5, in the
// pair order of the coherence routines; nothing stored above 5), the larger
// of the column's one or two ladder bins; row clamped to 0..127, column to
// 0..63. The column comes twice, as the intake passes it.
void putToM512BandCoherenceDataB(int row, int column, int column2, int p);

} // namespace studio
