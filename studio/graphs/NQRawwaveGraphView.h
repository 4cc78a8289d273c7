// The raw-wave view: the newest fftp samples of up to four channels as line
// traces coloured along the raw-wave ramp, in nine display modes, with gain,
// width, cursor lines and a grid. Drawing uses y up (the widget flips its
// painter). Each redraw refills the display arrays at ploop. The window-less
// shared instance takes requests for the windows and draws the round
// overlay's wave.
#pragma once

#include "platform/appkit/Nib.h"
#include "studio/glkit/FrameRateMeter.h"
#include "studio/graphs/GraphViewControls.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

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

class NQRawwaveGraphView : public QWidget, public platform::appkit::NibObject, public GraphViewControls {
public:
    explicit NQRawwaveGraphView(QWidget* parent = nullptr);
    ~NQRawwaveGraphView() override;

    static NQRawwaveGraphView& sharedNQRawwaveGraphView();

    void setDemoNumber(int n) override { num = n; }
    void setDemoNumber2(int n) override { num2 = n; }
    QWidget* viewWidget() override { return this; }
    void setGainH(float v) override { setRawwaveH(v); }
    void setWidthW(float v) override { setRawwaveW(v); }
    void setCursorV(float v) override { setRawwaveV(v); }
    void setCursorF(float v) override { setRawwaveF(v); }
    void setRawwaveH(float a);
    void setRawwaveW(float a);
    void setRawwaveV(float v);
    void setRawwaveF(float f);
    void setLineStyleType(int t) override;
    void setColorStyleType(int t) override;
    void setcursor(int on) override;
    void setgrid(int on);
    void setgridSlider(float s);
    void setLineColor(const QColor& c) override;
    void setBackgroundColor(const QColor& c) override;
    void setCursorColor(const QColor& c) override;
    void setgridColor(const QColor& c);
    void releaseALL();
    void setBackgroundColorA(int component, float value);
    float getBackgroundColor(int component) const;
    void initDisplay();
    void setDemoNumberA(int n);
    void setDemoNumberB(int n);

    int demoNumber() const { return num; }
    int demoNumber2() const { return num2; }
    float RawwaveHValue() const { return RawwaveH; }
    float RawwaveWValue() const { return RawwaveW; }
    QColor backgroundColorValue() const { return backgroundColor; }
    QColor lineColorValue() const { return lineColor; }
    QColor cursorColorValue() const { return cursorColor; }
    QColor gridColorValue() const { return gridColor; }
    char cursorONValue() const { return cursorONedX; }
    char gridONValue() const { return gridONed; }
    float gridSValue() const { return gridS; }

    // One redraw into `context` (y up) over rect: requests, refill, drawing.
    void drawRect(QPainter* context, const QRectF& rect);

    // The trace drawings; they read the display arrays as they stand (hold
    // rawwaveMutex() around them).
    using Member = void (NQRawwaveGraphView::*)(QPainter*, const QRectF&, int, float, float, float, float,
                                                const QColor&, char);
#define VELM_RAW_MEMBER(name)                                                                             \
    void name(QPainter* context, const QRectF& rectX, int LineX, float SlideHX, float SlideWX, float SlideVX, \
              float SlideFX, const QColor& CursorC, char CursorON);
    VELM_RAW_MEMBER(drawRawwave1LR)
    VELM_RAW_MEMBER(drawRawwave2LR)
    VELM_RAW_MEMBER(drawRawwave1)
    VELM_RAW_MEMBER(drawRawwave2)
    VELM_RAW_MEMBER(drawRawwave3)
    VELM_RAW_MEMBER(drawRawwave4)
    VELM_RAW_MEMBER(drawRawwaveALL)
    VELM_RAW_MEMBER(drawRawwave5)
    VELM_RAW_MEMBER(drawRawwave7)
#undef VELM_RAW_MEMBER

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Trace;
    void drawTraces(QPainter* context, const QRectF& rectX, const Trace* traces, int count, int kDivisor,
                    int dDivisor, int LineX, float H, float W, float V, float F, const QColor& CursorC, char CursorON);

    int num = 0;
    int num2 = 0;
    QColor lineColor, backgroundColor, cursorColor, gridColor;
    float RawwaveH = 0.7f, RawwaveW = 1.0f, RawwaveV = 0, RawwaveF = 0;
    int lineStyleType = 0;
    int colorStyleType = 0;
    char cursorONedX = 1;
    char gridONed = 1;
    float gridS = 20;
    FrameRateMeter meter_;
};

} // namespace studio
