// The raw-wave view: the newest fftp samples of up to four channels as line
// traces coloured along the raw-wave ramp, in nine display modes, with gain,
// width, cursor lines and a grid. Drawing uses y up (the widget flips its
// painter). Each redraw refills the display arrays at ploop. The window-less
// shared instance takes requests for the windows and draws the round
// overlay's wave.
#pragma once

#include "studio/graphs/GraphView.h"

#include <atomic>
#include <cstdint>

class QPainter;

namespace studio {

extern int32_t datarawF[8192];       // fifth display array; nothing fills it
extern float rawwaveGain;            // 2.0
extern float clear_rgbaRaw[4];       // background components
extern int WinRawColor;              // call counter of setBackgroundColorA (0)
extern std::atomic<int> setDemoNumberRawA, setDemoNumberRawDidChanged;  // display-mode request
extern std::atomic<int> setDemoNumberRawB, setDemoNumberRawBDidChanged; // view/alpha request

// The grid: m lines each way from the left and bottom edges, in GridColorY;
// nothing when enabled <= 0.
void drawRawWaveGrid(QPainter* context, const QRectF& rect, int count, int enabled);

class NQRawwaveGraphView : public GraphView {
public:
    explicit NQRawwaveGraphView(QWidget* parent = nullptr);
    ~NQRawwaveGraphView() override;

    static NQRawwaveGraphView& sharedNQRawwaveGraphView();

    void setGainH(float v) override { setRawwaveH(v); }
    void setWidthW(float v) override { setRawwaveW(v); }
    void setCursorV(float v) override { setRawwaveV(v); }
    void setCursorF(float v) override { setRawwaveF(v); }
    void setRawwaveH(float a);
    void setRawwaveW(float a);
    void setRawwaveV(float v);
    void setRawwaveF(float f);
    void setgrid(int on);
    void setgridSlider(float s);
    void setgridColor(const QColor& c);
    void releaseALL();
    void initDisplay();
    void setDemoNumberB(int n) override;

    float RawwaveHValue() const { return RawwaveH; }
    float RawwaveWValue() const { return RawwaveW; }
    QColor gridColorValue() const { return gridColor; }
    char gridONValue() const { return gridONed; }
    float gridSValue() const { return gridS; }

    // One redraw into `context` (y up) over rect: requests, refill, drawing.
    void drawRect(QPainter* context, const QRectF& rect) override;

    // The trace drawings; they read the display arrays as they stand (hold
    // rawwaveMutex() around them).
    using Member = void (NQRawwaveGraphView::*)(VELM_GRAPH_MODE_PARAMS);
    void drawRawwave1LR(VELM_GRAPH_MODE_PARAMS);
    void drawRawwave2LR(VELM_GRAPH_MODE_PARAMS);
    void drawRawwave1(VELM_GRAPH_MODE_PARAMS);
    void drawRawwave2(VELM_GRAPH_MODE_PARAMS);
    void drawRawwave3(VELM_GRAPH_MODE_PARAMS);
    void drawRawwave4(VELM_GRAPH_MODE_PARAMS);
    void drawRawwaveALL(VELM_GRAPH_MODE_PARAMS);
    void drawRawwave5(VELM_GRAPH_MODE_PARAMS);
    void drawRawwave7(VELM_GRAPH_MODE_PARAMS);

private:
    struct Trace;
    void drawTraces(QPainter* context, const QRectF& rectX, const Trace* traces, int count, int kDivisor,
                    int dDivisor, int LineX, float H, float W, float V, float F, const QColor& CursorC, char CursorON);

    QColor gridColor;
    float RawwaveH = 0.7f, RawwaveW = 1.0f, RawwaveV = 0, RawwaveF = 0;
    char gridONed = 1;
    float gridS = 20;
};

} // namespace studio
