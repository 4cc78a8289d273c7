/*
 * Holds the state and painting frame common to the graph views. Colour and style setters keep a
 * value in the view and pass it on to the process-wide state named by Globals, which views of the
 * same kind share. Mode and view requests are left there as a number with a flag, and takeRequests
 * applies them to the view that calls it.
 */
#include "studio/graphs/GraphView.h"

#include "studio/graphs/GraphWindowState.h"

#include <QPainter>

#include <cstdio>

namespace studio {

std::vector<QLineF> graphGridLines(const QRectF& rect, int m)
{
    std::vector<QLineF> lines;
    if (m <= 0)
        return lines;
    const int x0 = static_cast<int>(rect.x()), y0 = static_cast<int>(rect.y());
    const int w = static_cast<int>(rect.width()), h = static_cast<int>(rect.height());
    lines.reserve(2 * m);
    for (int i = 0; i < m; ++i) {
        // Multiplying before dividing keeps rounding from adding up: width 200 with m 3 gives 0,
        // 66 and 133, where a rounded step of 66 would end at 132.
        const int x = x0 + i * (w - x0) / m;
        const int y = y0 + i * (h - y0) / m;
        lines.emplace_back(x, h, x, 0);
        lines.emplace_back(w, y, 0, y);
    }
    return lines;
}

namespace {
void storeComponents(float* rgba, const QColor& c)
{
    rgba[0] = static_cast<float>(c.redF());
    rgba[1] = static_cast<float>(c.greenF());
    rgba[2] = static_cast<float>(c.blueF());
    rgba[3] = static_cast<float>(c.alphaF());
}
} // namespace

GraphView::GraphView(QWidget* parent, const Globals& globals, int lineStyle)
    : QWidget(parent), lineStyleType(lineStyle), globals_(globals)
{
}

void GraphView::setLineColor(const QColor& c)
{
    if (c == lineColor)
        return;
    lineColor = c;
    // The entry must be stored before the reset, since style 5 fills the whole ramp from it.
    storeComponents(globals_.lineEntry, c);
    globals_.resetRamp(5);
}

void GraphView::setBackgroundColor(const QColor& c)
{
    if (c == backgroundColor)
        return;
    backgroundColor = c;
    storeComponents(globals_.background, c);
}

void GraphView::setCursorColor(const QColor& c)
{
    if (c != cursorColor)
        cursorColor = c;
}

void GraphView::setColorStyleType(int s)
{
    colorStyleType = s;
    // Style types count from 0 and ramp styles from 1, so type 0 selects ramp style 1.
    globals_.resetRamp(s + 1);
    update();
}

void GraphView::setLineStyleType(int t)
{
    lineStyleType = t;
    update();
}

void GraphView::setcursor(int on)
{
    cursorONedX = static_cast<char>(on & 0xff);
    update();
}

void GraphView::setBackgroundColorA(int c, float v)
{
    float* b = globals_.background;
    // The colour is rebuilt from all four shared components, and only on a call that
    // takeBackgroundComponent answers with true.
    if (takeBackgroundComponent(b, *globals_.backgroundCalls, c, v)) {
        backgroundColor = QColor::fromRgbF(b[0], b[1], b[2], b[3]);
        globals_.leaveBackground(backgroundColor);
    }
}

float GraphView::getBackgroundColor(int c) const { return c >= 0 && c <= 3 ? globals_.background[c] : 0.0f; }

void GraphView::initBackground(float red, float green, float blue)
{
    setBackgroundColorA(3, 1.0f);
    setBackgroundColorA(2, blue);
    setBackgroundColorA(1, green);
    setBackgroundColorA(0, red);
}

// The number is stored before the flag, so a reader that sees the flag set also finds the new
// number.
void GraphView::setDemoNumberA(int n)
{
    *globals_.mode = n;
    *globals_.modeChanged = 1;
}

void GraphView::takeRequests()
{
    if (globals_.modeChanged->load()) {
        const int n = globals_.mode->load();
        setDemoNumber(n);
        globals_.leaveChannel(n);
        *globals_.modeChanged = 0;
    }
    if (globals_.viewChanged->load()) {
        setDemoNumberB(globals_.view->load());
        *globals_.viewChanged = 0;
    }
}

bool GraphView::knownMode(int count) const
{
    if (num >= 0 && num < count)
        return true;
    std::printf("Invalid item\n");
    std::fflush(stdout);
    return false;
}

void GraphView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Translating before scaling by -1 maps y to height - y: in a view 100 high, y 0 lands on the
    // bottom edge and y 100 on the top.
    p.translate(0, height());
    p.scale(1, -1);
    drawRect(&p, QRectF(0, 0, width(), height()));
}

} // namespace studio
