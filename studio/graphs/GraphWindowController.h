// The shared design of the bar-graph and raw-wave window controllers: a 10 ms
// tick per instance that applies pending requests, animates the window alpha
// and refreshes the read-outs; the view and alpha list; the slider
// arithmetic; the opening and closing of a window. Each controller exists as
// a nib object of its window and as one window-less shared instance, which
// ticks for the life of the process and only consumes requests.
//
// Threads: everything runs on the thread that runs the windows; requests from
// elsewhere travel in the process-wide variables of GraphWindowState.h.
#pragma once

#include "platform/appkit/Nib.h"
#include "platform/appkit/Window.h"
#include "studio/graphs/GraphViewControls.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QRect>
#include <QSize>

#include <atomic>
#include <utility>
#include <vector>

class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QLabel;
class QTimer;

namespace platform::appkit {
class ColorWell;
}

namespace studio {

// The process-wide variables and constants of one kind of graph window.
struct GraphWindowKind {
    const char* nib;
    const char* closeNotification;
    const char* normalViewName; // outlets of the two views
    const char* fullViewName;
    const char* sliderPrefix;   // "DBar": DBarHSlider, changeDBarHSlider ...
    const char* openTrace; // printf format with the open count
    int requestCount;      // ticks a channel or view/alpha request is re-applied
    float startMaxF;
    std::atomic<float>& gain;
    std::atomic<float>& alpha;
    std::atomic<float>& delta;
    std::atomic<int>&chanValue, &chanCount, &viewValue, &viewCount;
    std::atomic<int>&colourFlag, &colourCount, &dropFlag, &colourAtOpening;
    QColor& requestedColour; // what the colour request of this kind applies
    QColor& bkColor;
    std::atomic<int>& bkFlag;
    std::atomic<int>& openCount;
    std::atomic<int>& shown;
    platform::appkit::Rect& frame;
    std::atomic<int>& frameFlag;
    std::atomic<int>& viewMode;
    std::atomic<int>& channelChoice;
    std::atomic<int>& alphaChoice;
    std::atomic<int>& firstTime;
    platform::appkit::Rect& bounds;
    std::atomic<int>& front;
    float* gridColour;
    std::atomic<double>& fps;
};

// 1 / the input gain factor of channel 0..3 (an index outside 0..8 counts
// as factor 1).
float gainScaleOfChannel(int channel);
// "%02d:%02d:%02d.%03d" of a sample index at a sampling rate.
QString timeStamp(long index, int sampleSpeed);

class GraphWindowController : public platform::appkit::WindowControllerBase, public platform::appkit::NibObject {
public:
    // The view and alpha list of popup2.
    static const QStringList& viewAndAlphaTitles();

    GraphWindowController(const GraphWindowKind& kind, bool shared, QObject* parent);
    ~GraphWindowController() override;

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    // ---- requests (on the shared instance) ----
    void setWframe(const platform::appkit::Rect& r);
    void setWindowAlphaValue(float a);
    void setWindowColorValue(const QColor& c);
    void setViewMode(int m) { kind_.viewMode = m; }
    int getViewMode() const { return kind_.viewMode; }
    void setBackgroundColorWellA(const QColor& c);
    void setDemoNumberAtoC(int n); // setDemoNumberAto2DC: / setDemoNumberAtoRawC:
    void setDemoNumberBtoC(int n); // setDemoNumberBto2DC: / setDemoNumberBtoRawC:

    // ---- actions ----
    void select(QObject* sender);
    void runAgain(QObject* sender);
    void select2(QObject* sender);
    void changeLineColor(QObject* sender);
    void changeBackgroundColor(QObject* sender);
    void changeCursorColor(QObject* sender);
    void changeColorStyleType(QObject* sender);
    void changeLineStyleType(QObject* sender);
    void changecursor(QObject* sender);
    void changeHSlider(QObject* sender);
    void changeWSlider(QObject* sender);
    void changeVSlider(QObject* sender);
    void changeFSlider(QObject* sender);

    // ---- internal operations ----
    virtual void selectX(int n) = 0;
    void selectX2(int n);
    void setDemoNumberA(int n) { selectX(n); }
    void setDemoNumberB(int n);
    void timerStamp(long index);
    void setGainValue(float v); // setWBarGainValue: / setWRawGainValue:
    void timerUpdate();

    // ---- window handling ----
    void showTheWindow(QWidget* window) override;
    void closeTheWindow(QWidget* window) override;
    void windowWillClose(QWidget* window) override;
    void windowDidMove(QWidget* window) override;
    void windowDidResize(QWidget* window) override;

    // ---- state (tests, read-outs) ----
    bool isShared() const { return shared_; }
    bool timerRunning() const;
    QWidget* graphWindow() const { return window; }
    GraphViewControls* visibleView() const;
    int animationMode() const { return alphaAnime_; }
    int viewMode() const { return viewA_; }
    float maxV() const { return maxVX; }
    float maxF() const { return maxFX; }
    QString readout(const QString& name) const; // text of displayHere<name>

    // ---- layout ----
    // The read-outs in reading order: caption and value field of each.
    std::vector<std::pair<QLabel*, QLabel*>> readoutFields() const;
    // Where the read-outs and the normal view go in a window of a size:
    // beside the controls as many whole columns as fit, the rest in rows
    // under the controls or in columns beside the bars, whichever leaves
    // the bars more room; a smaller text only where the usual one leaves
    // them too little.
    struct ReadoutPlan {
        std::vector<QRect> captions, values;
        QRect view;
        qreal textScale = 1.0;
        bool roomy = false; // the bars have their least room
    };
    ReadoutPlan planReadouts(QSize size) const;
    // Every control and read-out whole, and room for the bars.
    QSize leastSize() const;

protected:
    // Per window.
    virtual QStringList channelTitles(int deviceConfig) const = 0;
    virtual int oneChannelMode() const = 0;
    virtual int restoredChannel() const { return kind_.channelChoice; }
    virtual int gainChannel() const { return CHmode; }
    virtual void pushExtras() {}
    virtual void afterFrame() {}
    virtual void refreshGains() {}
    virtual void windowReadouts() {}
    virtual void afterFrameRate() {}
    virtual bool logValueScale() { return false; }
    virtual float maxFrequencyOrTime(float W) const = 0;
    virtual float cursorValueText(float v) const { return v * maxVX / 100; }
    virtual void closingSteps(QWidget*) {}
    virtual void viewModeApplied() {}
    virtual void viewChoiceMade(int) {}
    // Caption and value field names of the read-outs, in reading order.
    virtual std::vector<std::pair<const char*, const char*>> readoutNames() const;

    void setReadout(QLabel* field, double v);
    void setReadoutText(QLabel* field, const QString& text);
    void setShown(QWidget* w, bool shown);
    void selectChannelItem(int n); // item n of popup, when it exists
    void showViewsByMode();
    void pushControls();
    void endController();
    double maxValue(float k) const;
    void layOutWindow(QSize size);

    const GraphWindowKind& kind_;
    bool shared_;
    QTimer* timer_ = nullptr;
    bool ended_ = false;
    int observer_ = 0;

    // Outlets.
    QWidget* window = nullptr;
    QComboBox *popup = nullptr, *popup2 = nullptr;
    QWidget *normalView = nullptr, *fullView = nullptr;
    platform::appkit::ColorWell *lineColorWell = nullptr, *backgroundColorWell = nullptr, *cursorColorWell = nullptr;
    QWidget *colorStyleMatrix = nullptr, *lineStyleMatrix = nullptr;
    QAbstractButton* cursorON = nullptr;
    QAbstractSlider *HSlider = nullptr, *WSlider = nullptr, *VSlider = nullptr, *FSlider = nullptr, *V2Slider = nullptr;
    QWidget *displayLtext = nullptr, *displayRtext = nullptr, *displayL2text = nullptr, *displayR2text = nullptr;
    QWidget *currentVXField = nullptr, *currentV2Field = nullptr, *currentV2XField = nullptr;
    QWidget* BackField = nullptr;
    QLabel *displayHeremaxV = nullptr, *displayHeremaxF = nullptr, *displayHerecurrentV = nullptr,
           *displayHerecurrentF = nullptr, *displayHereploop = nullptr, *displayHereFPS = nullptr,
           *displayHereFFTpoint = nullptr, *displayHereSampleSpeed = nullptr;

    float maxVX = 20, currentVX = 50, maxFX = 0, currentFX = 50;
    float HX = 0, WX = 0;
    int CHmode = 0;
    int popupselectX = 0;
    int alphaAnime_ = 0;
    int viewA_ = 0; // this window: 0 normal view, 1 full view

private:
    // What the layout keeps from the nib, taken before it moves anything.
    struct NibLayout {
        bool taken = false;
        int readoutsTop = 0;  // first caption
        int controlsRight = 0, controlsBottom = 0;
        QFont captionFont, valueFont;
    };
    const NibLayout& nibLayout() const;
    void packTopRow();
    void layOutAtOpening();

    mutable NibLayout nib_;
};

} // namespace studio
