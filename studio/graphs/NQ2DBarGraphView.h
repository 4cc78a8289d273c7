// The bar-graph view: the live spectrum of the current FFT as one vertical bar
// per bin, coloured along the bar ramp, over a background and an optional
// grid, with peak-hold marks and cursor lines, in ten display modes. Drawing
// uses y up (the widget flips its painter). The window-less shared instance
// takes requests for the windows and draws the drawing documents' compact
// graphs (in the caller's y-down space).
//
// Threads: views, their requests and the compact graphs live on the thread
// that runs the windows; the spectra are read through NQFFT's locked copies.
#pragma once

#include "studio/graphs/GraphView.h"

#include <atomic>
#include <cstddef>

class QPainter;

namespace studio {

// ---- process-wide state of every bar view ----
extern float difmatFA2DBar[256][101][4]; // blend table: colour position x level 0..100
extern float clear_rgba2D[4];            // background components
extern int Win2DColor;                   // call counter of setBackgroundColorA (0)
extern std::atomic<int> setDemoNumberBarA, setDemoNumberBarDidChanged; // display-mode request
extern std::atomic<int> setDemoNumberBarB, setDemoNumberBarBDidChanged; // view request
extern std::atomic<float> peakFFTX[4];   // first peak / display gain, CH1..CH4
extern std::atomic<float> peakFFTY[4];   // first peak's frequency, Hz
extern float barGain;                    // 10.0

// displayGainX of channel 0..3, a gain of 0 counting as 1.
float displayGain(int channel);
// Fills difmatFA2DBar from colour style 4 scaled by level / 50.
void resetBColor2DBar();
// The grid: m lines each way from the left and bottom edges (none on the
// right and top), in GridColorX; nothing when show <= 0.
void draw2DBarGrid(QPainter* context, const QRectF& rect, int divisions, int show);
// Peak-hold state (tests and settings): levels, sums and frame counts.
double& peakHoldAt(int slot, int bin);
void clearPeakHold();

class NQ2DBarGraphView : public GraphView {
public:
    explicit NQ2DBarGraphView(QWidget* parent = nullptr);
    ~NQ2DBarGraphView() override;

    static NQ2DBarGraphView& sharedNQ2DBarGraphView();

    // ---- setters ----
    void setGainH(float v) override { setDBarH(v); }
    void setWidthW(float v) override { setDBarW(v); }
    void setCursorV(float v) override { setDBarV(v); }
    void setCursorF(float v) override { setDBarF(v); }
    void setDBarH(float g);
    void setDBarW(float w);
    void setDBarV(float v);
    void setDBarF(float f);
    void initDisplay();
    void setDemoNumberB(int n) override;

    float DBarHValue() const { return DBarH; }
    float DBarWValue() const { return DBarW; }

    void drawRect(QPainter* context, const QRectF& rect) override;

    // The display modes 0..9.
    using Member = void (NQ2DBarGraphView::*)(VELM_GRAPH_MODE_PARAMS);
    void draw2DBar1LR(VELM_GRAPH_MODE_PARAMS);
    void draw2DBarMirror1LR(VELM_GRAPH_MODE_PARAMS);
    void draw2DBar2LR(VELM_GRAPH_MODE_PARAMS);
    void draw2DBarMirror2LR(VELM_GRAPH_MODE_PARAMS);
    void draw2DBar1(VELM_GRAPH_MODE_PARAMS);
    void draw2DBar2(VELM_GRAPH_MODE_PARAMS);
    void draw2DBar3(VELM_GRAPH_MODE_PARAMS);
    void draw2DBar4(VELM_GRAPH_MODE_PARAMS);
    void draw2DBarALL(VELM_GRAPH_MODE_PARAMS);
    void draw2DBar3MirrorALL(VELM_GRAPH_MODE_PARAMS);

    // Red frame of line width L; with S on, guide lines in raw-wave ramp
    // entries c + 50, c + 150, c + 200 (clamped).
    void drawRectXY(QPainter* context, const QRectF& rectX, int LineX, int colorX, int SWcenterL);

    // ---- compact graphs of the drawing documents (y down) ----
    void draw2DBarX(QPainter* context, const QRectF& RectA, int LineA, float SlideA, float SlideB, int CH);
    void draw2DBarY(QPainter* context, const QRectF& RectA, int LineA, float SlideA, float SlideB, int CH);
    void draw2DBarZ(QPainter* context, const QRectF& RectA, int LineA, float SlideA, float SlideB, int CH);
    // History of data source CH - 1 at a row and bin (0 outside the table).
    static double compactHistory(int CH, int row, int bin);
    // Bytes held by the ten history tables.
    static std::size_t compactHistoryBytes();

private:
    struct Strip;
    void drawStrips(QPainter* context, const QRectF& rectX, const Strip* strips, int count, bool halfValue,
                    float kDivisor, bool widerBars, const float* cursorBases, int LineX, float H, float W, float V,
                    float F, const QColor& CursorC, char CursorON);

    float DBarH = 0.7f, DBarW = 1.0f, DBarV = 0, DBarF = 0;
};

} // namespace studio
