/*
 * Draws sampled waves as coloured line traces. A redraw goes through drawRect: pending requests
 * are taken, four display arrays are refilled at one index, background and grid are painted, and
 * the mode's drawing method runs under rawwaveMutex(). The mode methods just list which array goes
 * at which height; drawTraces does the scaling, the strokes and the cursor lines. The setters
 * store values for the next redraw, and some also ask for one. The grid takes its colour from the
 * global GridColorY, not from the view's gridColor.
 */
#include "studio/graphs/NQRawwaveGraphView.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"
#include "studio/analysis/Rawwave.h"
#include "studio/graphs/GraphColorRamps.h"
#include "studio/graphs/GraphStrokes.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/shell/SetDisplay.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

namespace studio {

int32_t datarawF[8192];
float rawwaveGain = 2.0f;
float clear_rgbaRaw[4];
int WinRawColor = 0;
std::atomic<int> setDemoNumberRawA{0}, setDemoNumberRawDidChanged{0};
std::atomic<int> setDemoNumberRawB{0}, setDemoNumberRawBDidChanged{0};

namespace {

void setPen(QPainter* context, const QColor& c, double width)
{
    QPen pen(c);
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    // The views never scale their painter, so device-pixel widths are the
    // drawing's widths and the raster engine's fast line path applies.
    pen.setCosmetic(true);
    context->setPen(pen);
}

QColor gridColourY()
{
    auto c = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return QColor::fromRgbF(c(GridColorY[0]), c(GridColorY[1]), c(GridColorY[2]), c(GridColorY[3]));
}

} // namespace

void drawRawWaveGrid(QPainter* context, const QRectF& rect, int m, int enabled)
{
    if (enabled <= 0 || m <= 0 || !context)
        return;
    setPen(context, gridColourY(), 1.0);
    std::vector<QLineF> lines = graphGridLines(rect, m);
    strokeLines(context, lines);
}

namespace {
const GraphView::Globals rawGlobals{difambA[0], resetColor, clear_rgbaRaw, &WinRawColor, leaveRawBackgroundColor,
                                    &setDemoNumberRawA, &setDemoNumberRawDidChanged, leaveRawChannelRequest,
                                    &setDemoNumberRawB, &setDemoNumberRawBDidChanged};
} // namespace

NQRawwaveGraphView::NQRawwaveGraphView(QWidget* parent) : GraphView(parent, rawGlobals, 0)
{
    resetColor(1);
    setcursor(1);
    setgrid(1);
    SetDisplay::sharedSetDisplay()->set2Dcolor();
    setgridColor(QColor::fromRgbF(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1.0));
}

NQRawwaveGraphView::~NQRawwaveGraphView() = default;

NQRawwaveGraphView& NQRawwaveGraphView::sharedNQRawwaveGraphView() { return windowless<NQRawwaveGraphView>(); }

// Turns the gain round: drawTraces divides rawwaveGain by H + 0.3, so a larger argument, up to
// 10.3, draws taller. 9.3 is stored as 0.7 and gives 2.0 / 1.0 = 2; 0 gives 2.0 / 10.3, about
// 0.19.
void NQRawwaveGraphView::setRawwaveH(float a) { RawwaveH = 10.0f - a; }
// 0.25 is stored as 0.75, the share of the points that drawTraces shows; 1 or more stores 0 and
// draws no trace.
void NQRawwaveGraphView::setRawwaveW(float a) { RawwaveW = std::clamp(1.0f - a, 0.0f, 1.0f); }

void NQRawwaveGraphView::setRawwaveV(float v)
{
    RawwaveV = v;
    update();
}

void NQRawwaveGraphView::setRawwaveF(float f)
{
    RawwaveF = f;
    update();
}

void NQRawwaveGraphView::setgrid(int on)
{
    gridONed = static_cast<char>(on & 0xff);
    update();
}

void NQRawwaveGraphView::setgridSlider(float s)
{
    gridS = s;
    update();
}

void NQRawwaveGraphView::setgridColor(const QColor& c)
{
    if (c != gridColor)
        gridColor = c;
}

// Leaves the colours invalid; drawTraces then takes black for the cursor.
void NQRawwaveGraphView::releaseALL()
{
    lineColor = backgroundColor = cursorColor = gridColor = QColor();
}

void NQRawwaveGraphView::initDisplay()
{
    initBackground(0.821112f, 0.875f, 0.787908f);
}

void NQRawwaveGraphView::setDemoNumberB(int n)
{
    // The number goes in before the flag, so a reader that sees the flag set finds the new number.
    // Numbers above 9 are also passed on less 10: 12 calls leaveRawViewRequest(2).
    setDemoNumberRawB = n;
    setDemoNumberRawBDidChanged = 1;
    if (n > 9)
        leaveRawViewRequest(n - 10);
    std::printf("setDemoNumberRawB %d", n);
    std::fflush(stdout);
}

void NQRawwaveGraphView::drawRect(QPainter* context, const QRectF& r)
{
    if (!context)
        return;
    takeRequests();
    FPSXXRawwave = meter_.measure();
    // One index for the four refills, so the traces stay aligned even if ploop moves on meanwhile.
    const long index = ploop.load();
    getARawwave(index);
    getBRawwave(index);
    getDRawwave(index);
    getERawwave(index);

    context->setRenderHint(QPainter::Antialiasing, true);
    fillGraphBackground(context, r, QRectF(0, 0, width(), height()), backgroundColor);
    if (gridONed)
        drawRawWaveGrid(context, r, static_cast<int>(gridS), 1);

    // Indexed by the mode number, so the order matters; the 9 here and the one given to knownMode
    // must change together. An unknown mode leaves just background and grid.
    static const Member members[9] = {
        &NQRawwaveGraphView::drawRawwave1LR, &NQRawwaveGraphView::drawRawwave2LR, &NQRawwaveGraphView::drawRawwave1,
        &NQRawwaveGraphView::drawRawwave2,   &NQRawwaveGraphView::drawRawwave3,   &NQRawwaveGraphView::drawRawwave4,
        &NQRawwaveGraphView::drawRawwaveALL, &NQRawwaveGraphView::drawRawwave5,   &NQRawwaveGraphView::drawRawwave7};
    if (!knownMode(9))
        return;
    // Held until the traces are drawn, so another holder of the mutex can't change the arrays
    // halfway through a trace.
    std::lock_guard lock(rawwaveMutex());
    (this->*members[num])(context, r, lineStyleType, RawwaveH, RawwaveW, RawwaveV, RawwaveF, cursorColor,
                          cursorONedX);
}

// One trace: a display array drawn about centre numerator * h / denominator.
struct NQRawwaveGraphView::Trace {
    const int32_t* data;
    int numerator, denominator;
};

// Draws the traces one after another, then the cursor lines. The callers pass kDivisor as 200
// times the number of traces, so a value of 100 after gain reaches the edge of its band: with h
// 400 and two traces k is 1, and a trace centred at 300 peaks at 400.
void NQRawwaveGraphView::drawTraces(QPainter* context, const QRectF& rectX, const Trace* traces, int count,
                                    int kDivisor, int dDivisor, int LineX, float H, float W, float V, float F,
                                    const QColor& CursorC, char CursorON)
{
    if (!context)
        return;
    const int w = static_cast<int>(rectX.width()), h = static_cast<int>(rectX.height());
    // At least 1 keeps points - 1 a valid index; 8192 is the most entries read from a display
    // array.
    const int points = std::clamp(fftp.load(), 1, 8192);
    W = std::clamp(W, 0.0f, 1.0f);
    const int n = static_cast<int>(static_cast<float>(points) * W);
    // H + 0.3 of 0 (the gain argument 10.3) draws the trace flat.
    const float gain = std::abs(H + 0.3f) < 1e-5f ? 0.0f : rawwaveGain / (H + 0.3f);
    const double k = static_cast<double>(h) / kDivisor;
    std::vector<QPointF> path;
    path.reserve(256);
    QColor ramp[256];
    rampColours(difmatA, ramp);
    StrokeCanvas canvas(context);
    std::vector<int> centres(static_cast<std::size_t>(count));
    for (int t = 0; t < count; ++t) {
        // Multiplied before dividing: 3 * 400 / 4 is 300, whereas 3 / 4 alone would be 0 in whole
        // numbers.
        const int c = traces[t].numerator * h / traces[t].denominator;
        centres[t] = c;
        // The centre is stored first, so an empty trace still gets its cursor lines.
        if (n <= 0)
            continue;
        const int32_t* s = traces[t].data;
        // The last point reads the newest filled entry, never past the window.
        auto point = [&](int j) {
            // x runs from 2 at j = 0 to w at j = n: with w 802 and n 400 a step is 2 pixels.
            return QPointF(2.0 + j * static_cast<double>(w - 2) / n, c + (s[std::min(j, points - 1)] * gain) * k);
        };
        // Above two segments per pixel a step is under half a pixel, so x can't skip a column.
        // With w 802 the switch comes above n = 1600.
        if (n > 2 * (w - 2)) {
            // Several points per pixel column: each column is filled from the
            // lowest to the highest point of the segments that cross it (whole
            // pixels, in the colour of its last segment), the same picture as
            // thousands of strokes at a fraction of their cost.
            const double lw = LineX + 1;
            QPointF prev = point(0);
            int col = static_cast<int>(std::floor(prev.x()));
            double lo = prev.y(), hi = prev.y();
            int entry = 0;
            for (int i = 0; i < n; ++i) {
                const QPointF p = point(i + 1);
                const int x = static_cast<int>(std::floor(p.x()));
                if (x != col) {
                    // Centred on the column and grown by half the line width above and below, so a
                    // flat stretch keeps the line's thickness. With LineX 1, column 10 spans x 9.5
                    // to 11.5.
                    canvas.fill(QRectF(col + 0.5 - lw / 2, lo - lw / 2, lw, hi - lo + lw), ramp[entry]);
                    col = x;
                    // Starting from prev as well as p carries the crossing segment into the new
                    // column, so a steep step leaves no gap.
                    lo = std::min(prev.y(), p.y());
                    hi = std::max(prev.y(), p.y());
                } else {
                    lo = std::min(lo, p.y());
                    hi = std::max(hi, p.y());
                }
                entry = rampEntry(i, n);
                prev = p;
            }
            // The loop fills a column when the next one starts, so the last one is still open
            // here.
            canvas.fill(QRectF(col + 0.5 - lw / 2, lo - lw / 2, lw, hi - lo + lw), ramp[entry]);
            continue;
        }
        // Consecutive segments of one ramp entry go out as one polyline.
        int group = -1;
        QPointF from = point(0);
        path.assign(1, from);
        for (int i = 0; i < n; ++i) {
            const int e = rampEntry(i, n);
            if (e != group) {
                if (group >= 0) {
                    sirel_CtextureN(group, 1, context);
                    strokePolyline(context, path);
                    // Starts the next polyline at the point where this one ended, so a colour
                    // change leaves no gap.
                    path.assign(1, from);
                } else {
                    setPen(context, Qt::black, LineX + 1);
                }
                group = e;
            }
            from = point(i + 1);
            path.push_back(from);
        }
        sirel_CtextureN(group, 1, context);
        strokePolyline(context, path);
    }
    canvas.finish();
    if (CursorON == 0)
        return;
    const QColor cursor = CursorC.isValid() ? CursorC : QColor(Qt::black);
    setPen(context, cursor, 1.0);
    const double cx = 2 + (w - 2) * F / 100;
    // The pair lies evenly about c - 1, d + 1 away on both sides. With h 402, V 100 and dDivisor
    // 200, d is 200; the modes with several traces pass 400, which halves it.
    const double d = (h - 2) * V / dDivisor;
    std::vector<QLineF> lines{QLineF(cx, 2, cx, h - 2)};
    for (int c : centres) {
        lines.emplace_back(2, c + d, w - 2, c + d);
        lines.emplace_back(2, c - 2 - d, w - 2, c - 2 - d);
    }
    strokeLines(context, lines);
    setPen(context, Qt::black, 1.0);
    for (int c : centres)
        lines.emplace_back(2, c - 1, w - 2, c - 1);
    strokeLines(context, lines);
}

void NQRawwaveGraphView::drawRawwave1LR(VELM_GRAPH_MODE_PARAMS)
{
    const Trace t[] = {{datarawA, 3, 4}, {datarawB, 1, 4}};
    drawTraces(context, rectX, t, 2, 400, 400, VELM_GRAPH_MODE_PASS);
}

void NQRawwaveGraphView::drawRawwave2LR(VELM_GRAPH_MODE_PARAMS)
{
    const Trace t[] = {{datarawD, 3, 4}, {datarawE, 1, 4}};
    drawTraces(context, rectX, t, 2, 400, 400, VELM_GRAPH_MODE_PASS);
}

void NQRawwaveGraphView::drawRawwave1(VELM_GRAPH_MODE_PARAMS)
{
    const Trace t[] = {{datarawA, 1, 2}};
    drawTraces(context, rectX, t, 1, 200, 200, VELM_GRAPH_MODE_PASS);
}

void NQRawwaveGraphView::drawRawwave2(VELM_GRAPH_MODE_PARAMS)
{
    const Trace t[] = {{datarawB, 1, 2}};
    drawTraces(context, rectX, t, 1, 200, 200, VELM_GRAPH_MODE_PASS);
}

void NQRawwaveGraphView::drawRawwave3(VELM_GRAPH_MODE_PARAMS)
{
    const Trace t[] = {{datarawD, 1, 2}};
    drawTraces(context, rectX, t, 1, 200, 200, VELM_GRAPH_MODE_PASS);
}

void NQRawwaveGraphView::drawRawwave4(VELM_GRAPH_MODE_PARAMS)
{
    const Trace t[] = {{datarawE, 1, 2}};
    drawTraces(context, rectX, t, 1, 200, 200, VELM_GRAPH_MODE_PASS);
}

void NQRawwaveGraphView::drawRawwaveALL(VELM_GRAPH_MODE_PARAMS)
{
    const Trace t[] = {{datarawA, 7, 8}, {datarawB, 5, 8}, {datarawD, 3, 8}, {datarawE, 1, 8}};
    drawTraces(context, rectX, t, 4, 800, 400, VELM_GRAPH_MODE_PASS);
}

void NQRawwaveGraphView::drawRawwave5(VELM_GRAPH_MODE_PARAMS)
{
    const Trace t[] = {{datarawF, 1, 2}};
    drawTraces(context, rectX, t, 1, 200, 200, VELM_GRAPH_MODE_PASS);
}

// Five bands of h / 5, centred at odd tenths; 1 / 2 stands for 5 / 10, the middle one.
void NQRawwaveGraphView::drawRawwave7(VELM_GRAPH_MODE_PARAMS)
{
    const Trace t[] = {{datarawF, 9, 10}, {datarawA, 7, 10}, {datarawB, 1, 2}, {datarawD, 3, 10}, {datarawE, 1, 10}};
    drawTraces(context, rectX, t, 5, 1000, 400, VELM_GRAPH_MODE_PASS);
}

} // namespace studio
