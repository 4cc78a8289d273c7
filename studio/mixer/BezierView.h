// The brain-switch mixer: one window (nib "MainMenuBezierPath") that shows the
// eight switch counts of one data source in level indicators, edits that
// source's record of the brain-switch table, drives the media player from the
// counts of all ten sources, and paints a decorative path behind its controls.
//
// Threads: the view, its timer and its actions live on the main thread. The
// close notification may be posted on any thread; the view hands the close to
// the main thread. The shared instance never shows a window: its reload only
// changes the process-wide settings (and asks an open mixer to reload).
#pragma once

#include "platform/appkit/Nib.h"
#include "platform/appkit/Window.h"
#include "studio/analysis/BezierActions.h"
#include "studio/analysis/BSrectangle.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QPainter;
class QLineEdit;
class QTimer;

namespace platform::appkit {
class ColorWell;
}

namespace studio {

class LevelIndicator;

// ---- mixer window state (value at load in brackets) --------------------------
extern std::atomic<int> ShowWindowBSmixer;      // 1 while a mixer window is open (0)
extern std::atomic<int> setWframeCotrolBSmixer; // BSMixerX holds a frame for the next opening (0)
extern platform::appkit::Rect BSMixerX;         // main thread only
extern platform::appkit::Rect boundsBSMixer;    // last frame of the window; main thread only
extern std::atomic<int> thisIsMainWindow;       // 1 after the mixer became main (0)
extern std::atomic<bool> needsUpdateX;          // reload the mixer at its next update (false)
extern std::atomic<int> BrainCHBSmixerX, XpositionBSmixerX, YpositionBSmixerX, WsizeBSmixerX, HsizeBSmixerX;

// The runner a new mixer sends its player scripts to (SimpleRunAppleScript).
BrainSwitchPlayer::Runner& mixerScriptRunner();

// Makes "BezierView" and "LevelIndicator" known to the nib loader.
void registerMixerNibClasses();

class BezierView : public QWidget, public platform::appkit::NibObject {
public:
    enum ValueKind { PLValue = 0, PHValue = 1, FLValue = 2, FHValue = 3 };

    explicit BezierView(QWidget* parent = nullptr);
    ~BezierView() override;

    // The window-less instance (created on first call; main thread).
    static BezierView& sharedBezierView();
    // Loads the mixer nib with `owner` as File's Owner and returns its window
    // (null when the nib does not load). Each call opens another mixer.
    static QWidget* openMixerWindow(platform::appkit::NibObject* owner = nullptr);
    // The mixer views whose windows are open now (main thread).
    static std::vector<BezierView*> openMixers();

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    // ---- window life ----
    void showBSWindow();
    void showTheWindow(QWidget* window);
    void setTheXWindow(QWidget* window, int SW);
    void setWframe(const platform::appkit::Rect& r);
    void closeXWindow();
    void closeTheWindow(QWidget* window);
    void BSMixerWindowX();
    void windowWillClose();
    void windowDidMove();
    void windowDidResize();
    void windowDidBecomeKey();
    void windowDidBecomeMain();
    void windowDidUpdate();
    void BrainCHX(int v) { BrainCHBSmixerX = v; }
    void XpositionX(int v) { XpositionBSmixerX = v; }
    void YpositionX(int v) { YpositionBSmixerX = v; }
    void WsizeX(int v) { WsizeBSmixerX = v; }
    void HsizeX(int v) { HsizeBSmixerX = v; }

    // ---- timer and player ----
    void timerUpdate();
    void setLevelIndicator();
    void PlayiTune() { player_.PlayiTune(); }
    void PauseiTune() { player_.PauseiTune(); }
    void NextTrackiTune() { player_.NextTrackiTune(); }
    void PreviousTrackiTune() { player_.PreviousTrackiTune(); }
    void BackTrackiTune() { player_.BackTrackiTune(); }
    const BrainSwitchPlayer& player() const { return player_; }
    bool timerRunning() const;

    // ---- editing ----
    void setBrainChannel(int n);
    void setBS(int k, int action); // setBS1: .. setBS8:
    void setBSMAxTotalCount(int index);
    void setPeakAVCoherenceBandOffset(int index);
    void setBSMaxVslider(int index);
    void setBSMaxFsliderpopup(int index);
    // setPL1SliderX: .. setFH8SliderX: (k = 1..8)
    void setValueSliderX(ValueKind kind, int k, float v);
    // setPL1Slider: .. setFH8Slider: with the slider's value.
    void valueSliderMoved(ValueKind kind, int k);
    void setBSSliderX(int k, float v); // warning value of BSk
    void sendTextFrequencyField();
    void sendTextLevelField();
    void setSlider();
    void updateWaterfallBSGraph();
    void setReloadSW(int unused = 1);
    void SetDefaultThisChannel(int unused = 0);
    void SetDefaultAllChannel(int unused = 0);
    void SetReloadSWfromInspector(int unused = 0);

    int brainChannel() const { return BrainChannel; }
    float lastSliderValue(ValueKind kind, int k) const;

    // ---- decorative path ----
    void setLineColor(const QColor& c);
    void setFillColor(const QColor& c);
    void setBackgroundColor(const QColor& c);
    void setPath(const QPainterPath& p);
    void setLineWidth(float w);
    void setAngle(float a);
    void setZoom(float z);
    void setPathType(int tag) { pathType = tag; update(); }
    void setCapStyle(int tag) { capStyle = tag; update(); }
    void setFilled(bool f) { filled = f; update(); }
    void changeLineType(int tag);
    QWidget* angleField() const { return displayHere; }
    QWidget* zoomField() const { return displayzoomHere; }
    QWidget* LineWidthField() const { return displayLineWidthHere; }

    // The path of a shape tag in bounds of size w x h, centred on (0, 0);
    // empty for an unknown tag.
    static QPainterPath shapePath(int pathType, double w, double h);
    float lineWidthValue() const { return lineWidth; }
    float angleValue() const { return angle; }
    float dashCountValue() const { return dashCount; }
    const float* dashPattern() const { return dashArray; }
    QColor lineColorValue() const { return lineColor; }
    QColor fillColorValue() const { return fillColor; }
    QColor backgroundColorValue() const { return backgroundColor; }
    // Whether a Back colour is dark enough to want light texts.
    static bool darkBack(const QColor& back);
    static inline const QColor kLightText{0xf4, 0xf4, 0xf4};
    const QPainterPath& pathValue() const { return path; }
    QSizeF boundsSize() const; // the drawing's own size (the frame divided by the zoom)
    // Where the texts of the controls stand, in the view's coordinates: the
    // patches of Back colour that keep the path out of them.
    QList<QRect> textPatches() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void drawPath(QPainter& p, const QSizeF& b);
    void backControls(QPainter& p) const;

private:
    class Delegate;
    void tearDown();
    QAbstractSlider* valueSlider(ValueKind kind, int k) const;
    QLineEdit* valueField(ValueKind kind, int k) const;
    void showValueInField(ValueKind kind, int k, float v);
    void moveBox(int k);
    void redraw() { if (owner) owner->update(); else update(); }

    // Decorative path.
    QColor lineColor, fillColor, backgroundColor;
    QPainterPath path;
    float lineWidth = 0, angle = 0, dashCount = 0;
    int pathType = 0, capStyle = 0;
    bool filled = false;
    float dashArray[3] = {0, 0, 0};
    float zoom_ = 1.0f;
    QSizeF bounds_;

    BezierView* owner = nullptr; // receives the redraw after a reload
    QWidget* BSWindow = nullptr;
    QAbstractButton *SetDefaultThisChannelButton = nullptr, *SetDefaultAllChannelButton = nullptr,
                    *SetReloadSWfromInspectorButton = nullptr;
    QWidget *displayHere = nullptr, *displayzoomHere = nullptr, *displayLineWidthHere = nullptr;
    QComboBox* BrainChannelpopup = nullptr;
    QComboBox* BSpopup[kBrainSwitches] = {};
    QLineEdit* field_[4][kBrainSwitches] = {};
    QAbstractSlider* slider_[4][kBrainSwitches] = {};
    QAbstractSlider* BSSlider[kBrainSwitches] = {};
    platform::appkit::ColorWell *lineColorWell = nullptr, *fillColorWell = nullptr, *backgroundColorWell = nullptr;
    QAbstractSlider *lineWidthSlider = nullptr, *angleSlider = nullptr, *zoomSlider = nullptr;
    QWidget *pathTypeMatrix = nullptr, *capStyleMatrix = nullptr, *lineTypeMatrix = nullptr;
    QAbstractButton* filledBox = nullptr;
    LevelIndicator* BScountLevel[kBrainSwitches] = {};
    QComboBox *BSMAxTotalCountpopup = nullptr, *PeakAVCoherenceBandOffsetpopup = nullptr, *BSMaxVsliderpopup = nullptr,
              *BSMaxFXsliderpopup = nullptr;

    int BrainChannel = 0;
    float sliderValue_[4][kBrainSwitches] = {};
    QTimer* timer = nullptr;
    BrainSwitchPlayer player_;
    Delegate* delegate_ = nullptr;
    int id_ = 0; // tells this mixer apart in work handed to the main thread
    bool tornDown_ = false;
};

} // namespace studio
