/*
 * Paints live spectra as vertical bars, one to four channels at a time, and keeps the colours,
 * peaks and hold levels that go with them. A repaint takes pending requests, publishes each
 * channel's peak for the window's read-outs, draws background and grid, then calls the drawing
 * method for the current mode. Those methods only describe strips; drawStrips does the scaling,
 * the hold marks and the cursor lines for them all. Settings, ramps and hold levels are
 * process-wide, so views share them. The coordinates here grow upwards, unlike those of the
 * compact graphs.
 */
#include "studio/graphs/NQ2DBarGraphView.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"
#include "studio/graphs/GraphColorRamps.h"
#include "studio/graphs/GraphStrokes.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/shell/SetDisplay.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace studio {

// Indexed by position along the axis, level and RGBA component; entries stay zero until
// resetBColor2DBar fills them.
float difmatFA2DBar[256][101][4];
float clear_rgba2D[4];
int Win2DColor = 0;
// Requests travel as a number plus a changed flag, and the number has to be written before its
// flag.
std::atomic<int> setDemoNumberBarA{0}, setDemoNumberBarDidChanged{0};
std::atomic<int> setDemoNumberBarB{0}, setDemoNumberBarBDidChanged{0};
// Written in drawRect and read by the window's read-outs; atomics keep each single value whole,
// but not a value and its frequency as a pair.
std::atomic<float> peakFFTX[4];
std::atomic<float> peakFFTY[4];
float barGain = 10.0f;

namespace {

// Hold levels and running sums per channel slot and bin, frame counts per slot.
double peakHold[4][kFFTBins];
double peakHoldZ[4][kFFTBins];
int PeakHoldModeZ[4];

// H + 0.3 of 0 (the gain argument 10.3, not exact in floats) would divide
// by zero: such a divisor draws height 0.
float scaleOver(float H) { return std::abs(H + 0.3f) < 1e-5f ? 0.0f : 1.0f / (H + 0.3f); }

void setWidth(QPainter* context, double width)
{
    // Starting from the painter's current pen keeps its colour, just as setColour keeps the width.
    QPen pen = context->pen();
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    context->setPen(pen);
}

void setColour(QPainter* context, const QColor& c)
{
    QPen pen = context->pen();
    pen.setColor(c);
    context->setPen(pen);
}

// Channels 0 to 3 map to buffers 0, 1, 3 and 4. The index is not checked, so the caller must stay
// within that range.
int analysisBuffer(int channel)
{
    static const int buffers[4] = {0, 1, 3, 4};
    return buffers[channel];
}

} // namespace

float displayGain(int channel)
{
    const float g = displayGainX[std::clamp(channel, 0, 3)].load();
    // Zero is replaced by 1 so that callers can divide by the result.
    return g == 0.0f ? 1.0f : g;
}

// An index out of range lands on the nearest edge entry, so writing through the reference changes
// that real bin.
double& peakHoldAt(int slot, int bin) { return peakHold[std::clamp(slot, 0, 3)][std::clamp(bin, 0, kFFTBins - 1)]; }

// Levels, sums and frame counts are cleared together; a count left over from earlier frames would
// end the next average too soon.
void clearPeakHold()
{
    std::fill(&peakHold[0][0], &peakHold[0][0] + 4 * kFFTBins, 0.0);
    std::fill(&peakHoldZ[0][0], &peakHoldZ[0][0] + 4 * kFFTBins, 0.0);
    std::fill(PeakHoldModeZ, PeakHoldModeZ + 4, 0);
}

void resetBColor2DBar()
{
    for (int i = 0; i < 256; ++i) {
        // Red is 0 up to entry 224, climbs to 17/18 at 242 and is 1 from 243 on, while green and
        // blue fall steadily to 0 at 255. Blue is 0.9 of green throughout.
        const float r = i <= 224 ? 0.0f : i <= 242 ? (i - 225) / 18.0f : 1.0f;
        const float g = (255 - i) * 0.00390625f;
        const float b = (255 - i) * 0.003515625f;
        for (int j = 0; j <= 100; ++j) {
            float* e = difmatFA2DBar[i][j];
            // Level 50 gives the ramp colour itself, 0 gives black and 100 doubles it. Values
            // above 1 are stored as they are (entry 0 has green 1.99 at level 100), so a reader
            // must clamp them.
            e[0] = r * j / 50;
            e[1] = g * j / 50;
            e[2] = b * j / 50;
            e[3] = 1.0f;
        }
    }
}

void draw2DBarGrid(QPainter* context, const QRectF& rect, int m, int show)
{
    if (show <= 0 || m <= 0 || !context)
        return;
    setWidth(context, 1.0);
    sirel_CtextureN2DBar(0, 3, context);
    std::vector<QLineF> lines = graphGridLines(rect, m);
    strokeLines(context, lines);
}

namespace {
// Hands the shared GraphView code this graph's own ramp, background and request variables, matched
// by position.
const GraphView::Globals barGlobals{difambA2DBar[0], resetColor2DBar, clear_rgba2D, &Win2DColor,
                                    leaveBarBackgroundColor, &setDemoNumberBarA, &setDemoNumberBarDidChanged,
                                    leaveBarChannelRequest, &setDemoNumberBarB, &setDemoNumberBarBDidChanged};
} // namespace

NQ2DBarGraphView::NQ2DBarGraphView(QWidget* parent) : GraphView(parent, barGlobals, 1)
{
    resetColor2DBar(1);
    setcursor(1);
    SetDisplay::sharedSetDisplay()->set2Dcolor();
    // The grid starts shown (its variable's initial value); a view made after
    // a load keeps the loaded switch.
}

NQ2DBarGraphView::~NQ2DBarGraphView() = default;

NQ2DBarGraphView& NQ2DBarGraphView::sharedNQ2DBarGraphView() { return windowless<NQ2DBarGraphView>(); }

void NQ2DBarGraphView::setDBarH(float g)
{
    // Stored inverted: a larger gain means a smaller H and, through scaleOver, taller bars. A gain
    // of 9 gives H = 1 and a factor of 1 / 1.3.
    DBarH = 10.0f - g;
    update();
}

void NQ2DBarGraphView::setDBarW(float w)
{
    // The kept share of the spectrum: w = 0 shows all bins, 0.75 the lowest quarter and 1 none.
    DBarW = std::clamp(1.0f - w, 0.0f, 1.0f);
    update();
}

void NQ2DBarGraphView::setDBarV(float v)
{
    DBarV = v;
    update();
}

void NQ2DBarGraphView::setDBarF(float f)
{
    DBarF = f;
    update();
}

void NQ2DBarGraphView::initDisplay()
{
    initBackground(0.867824f, 0.759038f, 0.869565f);
}

void NQ2DBarGraphView::setDemoNumberB(int n)
{
    // The number goes in before the flag, so that code which sees the flag set finds the new
    // number.
    setDemoNumberBarB = n;
    setDemoNumberBarBDidChanged = 1;
    // Numbers from 10 up are also applied at once and passed on less 10, so 12 leaves view request
    // 2. Smaller ones only leave the request.
    if (n > 9) {
        setDemoNumber2(n);
        update();
        leaveBarViewRequest(n - 10);
    }
    std::printf("setResetPositionX %d", n);
    std::fflush(stdout);
}

void NQ2DBarGraphView::drawRect(QPainter* context, const QRectF& r)
{
    if (!context)
        return;
    FPSXX = meter_.measure();
    // Requests are taken before anything is painted, so a changed mode or colour already counts in
    // this frame.
    takeRequests();
    // All four channels are published whatever the mode, so a change of pair in the window finds
    // current peaks.
    for (int k = 0; k < 4; ++k) {
        const PeakPair p = NQFFT::sharedNQFFT().peaks(k)[0];
        peakFFTY[k] = p.frequency;
        peakFFTX[k] = p.value / displayGain(k);
    }
    context->setRenderHint(QPainter::Antialiasing, true);
    fillGraphBackground(context, r, QRectF(0, 0, width(), height()), backgroundColor);
    draw2DBarGrid(context, r, GridSize2DBarX, ShowGrid2DBarX);

    // The order is the mode number and must match the controller's channelTitles.
    static const Member members[10] = {
        &NQ2DBarGraphView::draw2DBar1LR, &NQ2DBarGraphView::draw2DBarMirror1LR, &NQ2DBarGraphView::draw2DBar2LR,
        &NQ2DBarGraphView::draw2DBarMirror2LR, &NQ2DBarGraphView::draw2DBar1, &NQ2DBarGraphView::draw2DBar2,
        &NQ2DBarGraphView::draw2DBar3, &NQ2DBarGraphView::draw2DBar4, &NQ2DBarGraphView::draw2DBarALL,
        &NQ2DBarGraphView::draw2DBar3MirrorALL};
    // Has to come before members is indexed with num.
    if (!knownMode(10))
        return;
    (this->*members[num])(context, r, lineStyleType, DBarH, DBarW, DBarV, DBarF, cursorColor, cursorONedX);
}

// One strip: a channel's bars from a base, growing up (+1) or down (-1); its
// value-cursor line sits at base + offset + direction * d.
struct NQ2DBarGraphView::Strip {
    // Selects the analysis buffer through analysisBuffer and also serves as the row in the
    // peak-hold tables.
    int channel;
    int base;
    int direction;
    int cursorOffset;
};

void NQ2DBarGraphView::drawStrips(QPainter* context, const QRectF& rectX, const Strip* strips, int count,
                                  bool halfValue, float kDivisor, bool widerBars, const float* cursorDivisor,
                                  int LineX, float H, float W, float V, float F, const QColor& CursorC, char CursorON)
{
    const int w = static_cast<int>(rectX.width()), h = static_cast<int>(rectX.height());
    W = std::clamp(W, 0.0f, 1.0f);
    // n keeps its fraction so that spacing and colours change smoothly with W; only the loop count
    // is cut to an integer. The limit of kFFTBins protects the peak-hold tables, which have that
    // many columns.
    const float n = static_cast<float>(fftp.load() / 2) * W;
    const int bins = std::clamp(static_cast<int>(n), 0, kFFTBins);
    // With barGain 10, H 0.7 and no halving the factor is 10: a bin of 5 becomes 50, and in a view
    // 800 high with kDivisor 400 it is drawn 100 high.
    const float scale = barGain * (halfValue ? 0.5f : 1.0f) * scaleOver(H);
    const float spacing = bins > 0 ? (w - 2) / n : 0.0f;
    // The extra 1.0 makes neighbouring bars overlap a little, so no gaps show between them.
    const double width = LineX == 0 ? 1.0 : spacing + (widerBars ? 1.0 : 0.0);
    const bool hold = ShowPeakHoldX != 0;
    const double markHeight = PeakHoldSizeX == 0 ? 2.0 : PeakHoldSize2DBarX;
    const int holdMode = PeakHoldModeX;

    std::vector<ComplexBin> values(static_cast<std::size_t>(std::max(bins, 1)));
    // The pen colours of the ramp and of the hold marks, taken once a frame.
    QColor ramp[256];
    rampColours(difmatA2DBar, ramp);
    const QColor holdColour = rampColour(PeakHoldColorX);
    StrokeCanvas canvas(context);
    for (int s = 0; s < count; ++s) {
        const Strip& strip = strips[s];
        const int slot = strip.channel;
        // The sign of direction goes into k, so bars and hold marks grow downwards without a
        // separate branch.
        const float k = strip.direction * h / kDivisor;
        if (bins < 1)
            continue;
        if (!NQFFT::sharedNQFFT().copyBuffer(analysisBuffer(strip.channel), 0, bins, values.data()))
            std::fill(values.begin(), values.end(), ComplexBin{0, 0});
        for (int i = 0; i < bins; ++i) {
            const int e = rampEntryF(static_cast<float>(i), n);
            const float v = scale * static_cast<float>(values[i].x);
            const double x = 2.0 + i * spacing;
            canvas.fill(verticalStroke(x, strip.base, strip.base + v * k, width), ramp[e]);
            if (hold) {
                double& level = peakHold[slot][i];
                // In mode 0 the mark sits on top of the bar in each frame. A positive mode leaves
                // the level alone here and changes it only when the average is ready; a negative
                // one leaves it as it is.
                if (holdMode == 0)
                    level = v;
                // Unless a fixed colour is chosen, the mark is 56 ramp entries away from its bar,
                // wrapping at 256: entry 199 gives 255 and entry 200 gives 0.
                const QColor& mark = UsePeakHoldColorX != 0 ? holdColour : ramp[e + 56 > 255 ? e - 200 : e + 56];
                canvas.fill(verticalStroke(x, strip.base + k * (level - markHeight), strip.base + k * level, width),
                            mark);
                if (holdMode > 0)
                    peakHoldZ[slot][i] += v;
            }
        }
        // The held level is a mean over holdMode frames, not a maximum: with mode 2, frames of 10
        // and 30 set it to 20. The sums and the count then start again from zero.
        if (hold && holdMode > 0 && ++PeakHoldModeZ[slot] >= holdMode) {
            for (int i = 0; i < bins; ++i) {
                peakHold[slot][i] = peakHoldZ[slot][i] / holdMode;
                peakHoldZ[slot][i] = 0.0;
            }
            PeakHoldModeZ[slot] = 0;
        }
    }
    // The canvas is finished before the cursor lines go through context, so these are drawn over
    // the bars. They appear even when there are no bins.
    canvas.finish();
    if (CursorON == 0)
        return;
    setWidth(context, 1.0);
    setColour(context, CursorC.isValid() ? CursorC : QColor(Qt::black));
    // F is a percentage of the width: in a view 402 wide, 50 puts the line at 2 + 200 = 202.
    const double cx = 2 + (w - 2) / 100.0f * F;
    std::vector<QLineF> lines{QLineF(cx, 2, cx, h - 2)};
    // The divisors 100, 200 and 400 go with one, two and four strips, so V = 100 spans one strip's
    // share: at h 402 that is 400, 200 or 100.
    const float d = (h - 2) * V / *cursorDivisor;
    for (int s = 0; s < count; ++s) {
        const double y = strips[s].base + strips[s].cursorOffset + strips[s].direction * d;
        lines.emplace_back(2, y, w - 2, y);
    }
    strokeLines(context, lines);
}

namespace {
int half(const QRectF& r) { return static_cast<int>(r.height()) >> 1; }
int quarter(const QRectF& r) { return static_cast<int>(r.height()) >> 2; }
// Multiplies before shifting, so less is lost than with three times quarter(): a height of 402
// gives 301, not 300.
int threeQuarters(const QRectF& r) { return (3 * static_cast<int>(r.height())) >> 2; }
} // namespace

void NQ2DBarGraphView::draw2DBar1LR(VELM_GRAPH_MODE_PARAMS)
{
    // Channel 0 takes the upper half and channel 1 the lower, both growing up. A scaled value of
    // 200 over the divisor 400 fills one half.
    const Strip s[] = {{0, half(rectX), 1, 0}, {1, 2, 1, 0}};
    const float d = 200;
    drawStrips(context, rectX, s, 2, false, 400, false, &d, VELM_GRAPH_MODE_PASS);
}

void NQ2DBarGraphView::draw2DBarMirror1LR(VELM_GRAPH_MODE_PARAMS)
{
    // Both channels start at the middle and grow apart; the second base is 2 lower, so the two
    // rows do not meet.
    const Strip s[] = {{0, half(rectX), 1, 0}, {1, half(rectX) - 2, -1, 0}};
    const float d = 200;
    drawStrips(context, rectX, s, 2, false, 400, false, &d, VELM_GRAPH_MODE_PASS);
}

void NQ2DBarGraphView::draw2DBar2LR(VELM_GRAPH_MODE_PARAMS)
{
    const Strip s[] = {{2, half(rectX), 1, 0}, {3, 2, 1, 0}};
    const float d = 200;
    drawStrips(context, rectX, s, 2, false, 400, false, &d, VELM_GRAPH_MODE_PASS);
}

void NQ2DBarGraphView::draw2DBarMirror2LR(VELM_GRAPH_MODE_PARAMS)
{
    const Strip s[] = {{2, half(rectX), 1, 0}, {3, half(rectX) - 2, -1, 0}};
    const float d = 200;
    drawStrips(context, rectX, s, 2, false, 400, false, &d, VELM_GRAPH_MODE_PASS);
}

void NQ2DBarGraphView::draw2DBar1(VELM_GRAPH_MODE_PARAMS)
{
    // Halving the value and dividing by 100 makes a bar twice as tall as in the two-strip modes,
    // to suit a strip with twice the room. The other single-channel modes differ only in the
    // channel.
    const Strip s[] = {{0, 2, 1, 0}};
    const float d = 100;
    drawStrips(context, rectX, s, 1, true, 100, true, &d, VELM_GRAPH_MODE_PASS);
}

void NQ2DBarGraphView::draw2DBar2(VELM_GRAPH_MODE_PARAMS)
{
    const Strip s[] = {{1, 2, 1, 0}};
    const float d = 100;
    drawStrips(context, rectX, s, 1, true, 100, true, &d, VELM_GRAPH_MODE_PASS);
}

void NQ2DBarGraphView::draw2DBar3(VELM_GRAPH_MODE_PARAMS)
{
    const Strip s[] = {{2, 2, 1, 0}};
    const float d = 100;
    drawStrips(context, rectX, s, 1, true, 100, true, &d, VELM_GRAPH_MODE_PASS);
}

void NQ2DBarGraphView::draw2DBar4(VELM_GRAPH_MODE_PARAMS)
{
    const Strip s[] = {{3, 2, 1, 0}};
    const float d = 100;
    drawStrips(context, rectX, s, 1, true, 100, true, &d, VELM_GRAPH_MODE_PASS);
}

void NQ2DBarGraphView::draw2DBarALL(VELM_GRAPH_MODE_PARAMS)
{
    // The cursors sit 1 above the upper bases and at 1 + d for the bottom strip.
    const Strip s[] = {{0, threeQuarters(rectX), 1, 1}, {1, half(rectX), 1, 1}, {2, quarter(rectX), 1, 1},
                       {3, 2, 1, -1}};
    const float d = 400;
    drawStrips(context, rectX, s, 4, false, 800, true, &d, VELM_GRAPH_MODE_PASS);
}

void NQ2DBarGraphView::draw2DBar3MirrorALL(VELM_GRAPH_MODE_PARAMS)
{
    // Two mirrored pairs, about the three-quarter line and the quarter line, each lower base 2
    // beneath its partner.
    const Strip s[] = {{0, threeQuarters(rectX), 1, 0}, {1, threeQuarters(rectX) - 2, -1, 0},
                       {2, quarter(rectX), 1, 0}, {3, quarter(rectX) - 2, -1, 0}};
    const float d = 400;
    drawStrips(context, rectX, s, 4, false, 800, true, &d, VELM_GRAPH_MODE_PASS);
}

// L is the border's pen width and c the ramp entry from which the guide colours are counted. S = 0
// draws the border alone.
void NQ2DBarGraphView::drawRectXY(QPainter* context, const QRectF& r, int L, int c, int S)
{
    if (!context)
        return;
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    setWidth(context, L);
    setColour(context, QColor::fromRgbF(1, 0, 0, 1));
    std::vector<QLineF> edges{QLineF(x, y, x + w, y), QLineF(x, y + h, x + w, y + h), QLineF(x, y, x, y + h),
                              QLineF(x + w, y, x + w, y + h)};
    strokeLines(context, edges);
    if (S == 0)
        return;
    setWidth(context, 1.0);
    struct Guide {
        QLineF line;
        int entry;
    };
    // Three horizontal guides at the quarters and two vertical ones at the thirds. With c = 30 the
    // horizontals use entries 80, 180 and 230, and both verticals use 80.
    const Guide guides[] = {{QLineF(x, y + h / 4, x + w, y + h / 4), c + 50},
                            {QLineF(x, y + h / 2, x + w, y + h / 2), c + 150},
                            {QLineF(x, y + 3 * h / 4, x + w, y + 3 * h / 4), c + 200},
                            {QLineF(x + w / 3, y, x + w / 3, y + h), c + 50},
                            {QLineF(x + 2 * w / 3, y, x + 2 * w / 3, y + h), c + 50}};
    for (const Guide& g : guides) {
        sirel_CtextureN(g.entry, 1, context);
        context->drawLine(g.line);
    }
}

} // namespace studio
