// What the bar-graph and raw-wave views share: the display-mode numbers, the
// colours and styles a window's controller sets, the background colour taken
// by components, the requests other parts leave for the next redraw, and a
// paint that flips the painter so drawing uses y up. Each kind of view keeps
// its own process-wide state, named in a Globals.
#pragma once

#include "platform/appkit/Nib.h"
#include "studio/glkit/FrameRateMeter.h"
#include "studio/graphs/GraphViewControls.h"

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QWidget>

#include <atomic>
#include <vector>

class QPainter;

// The parameters every display mode of a graph view draws with, and the same
// names passed on.
#define VELM_GRAPH_MODE_PARAMS                                                                                    \
    QPainter *context, const QRectF &rectX, int LineX, float SlideHX, float SlideWX, float SlideVX, float SlideFX, \
        const QColor &CursorC, char CursorON
#define VELM_GRAPH_MODE_PASS LineX, SlideHX, SlideWX, SlideVX, SlideFX, CursorC, CursorON

namespace studio {

// The grid of a graph view: m lines each way from the left and bottom edges
// (none on the right and top).
std::vector<QLineF> graphGridLines(const QRectF& rect, int m);

class GraphView : public QWidget, public platform::appkit::NibObject, public GraphViewControls {
public:
    struct Globals {
        float* lineEntry;                   // ramp companion entry 0: the line colour
        void (*resetRamp)(int style);       // fills the ramp pair with a colour style
        float* background;                  // background components
        int* backgroundCalls;               // call counter of setBackgroundColorA
        void (*leaveBackground)(const QColor&);
        std::atomic<int>* mode;             // display-mode request and its flag
        std::atomic<int>* modeChanged;
        void (*leaveChannel)(int);
        std::atomic<int>* view;             // view request and its flag
        std::atomic<int>* viewChanged;
    };

    GraphView(QWidget* parent, const Globals& globals, int lineStyle);

    void setDemoNumber(int n) override { num = n; }
    void setDemoNumber2(int n) override { num2 = n; }
    QWidget* viewWidget() override { return this; }
    void setLineColor(const QColor& c) override;
    void setBackgroundColor(const QColor& c) override;
    void setCursorColor(const QColor& c) override;
    void setColorStyleType(int s) override;
    void setLineStyleType(int t) override;
    void setcursor(int on) override;
    void setBackgroundColorA(int component, float value);
    float getBackgroundColor(int component) const;
    void setDemoNumberA(int n);
    virtual void setDemoNumberB(int n) = 0;

    int demoNumber() const { return num; }
    int demoNumber2() const { return num2; }
    QColor backgroundColorValue() const { return backgroundColor; }
    QColor lineColorValue() const { return lineColor; }
    QColor cursorColorValue() const { return cursorColor; }
    int colorStyleTypeValue() const { return colorStyleType; }
    int lineStyleTypeValue() const { return lineStyleType; }
    char cursorONValue() const { return cursorONedX; }

    // One redraw into `context` (y up) over rect.
    virtual void drawRect(QPainter* context, const QRectF& rect) = 0;

protected:
    // The window-less instance of a kind of view, which takes requests for the
    // windows; never freed, as callers use it until the process ends.
    template <class View>
    static View& windowless()
    {
        static View* shared = [] {
            auto* v = new View(nullptr);
            v->resize(0, 0);
            return v;
        }();
        return *shared;
    }

    void paintEvent(QPaintEvent*) override;
    // The background by components, as the windows start with it.
    void initBackground(float red, float green, float blue);
    // Applies the display-mode and view requests left since the last redraw.
    void takeRequests();
    // False, with a trace, when the display mode is not one of `count`.
    bool knownMode(int count) const;

    int num = 0;
    int num2 = 0;
    QColor lineColor, backgroundColor, cursorColor;
    int lineStyleType;
    int colorStyleType = 0;
    char cursorONedX = 1;
    FrameRateMeter meter_;

private:
    const Globals globals_;
};

} // namespace studio
