// What a graph window's controller sets on its views; the bar-graph and the
// raw-wave views answer with their own setters.
#pragma once

#include <QColor>

class QWidget;

namespace studio {

class GraphViewControls {
public:
    virtual ~GraphViewControls() = default;
    virtual QWidget* viewWidget() = 0;
    virtual void setDemoNumber(int n) = 0;
    virtual void setDemoNumber2(int n) = 0;
    virtual void setLineColor(const QColor& c) = 0;
    virtual void setBackgroundColor(const QColor& c) = 0;
    virtual void setCursorColor(const QColor& c) = 0;
    virtual void setColorStyleType(int s) = 0;
    virtual void setLineStyleType(int t) = 0;
    virtual void setcursor(int on) = 0;
    // setDBarH: .. setDBarF: / setRawwaveH: .. setRawwaveF:
    virtual void setGainH(float v) = 0;
    virtual void setWidthW(float v) = 0;
    virtual void setCursorV(float v) = 0;
    virtual void setCursorF(float v) = 0;
};

} // namespace studio
