// The 3D waterfall window's controller (nib "NQ2DSpectrum", title
// "Waterfall Window"): opening and closing, the 1/30 s tick (time, frame
// rate, resolution, peaks, redraw, transparency and colour animations, the
// requests left by others), the display, speed and view pop-ups, the
// display toggles, the view options, the colour well and the start
// frequency field. The window-less shared instance takes requests from the
// rest of the system and leaves them in the variables below; its own timer
// runs all the time and alone steps the process-wide colour animations.
//
// Threads: main thread only; the close notification may be posted on any
// thread and is handed to the main thread.
#pragma once

#include "platform/appkit/Nib.h"
#include "platform/appkit/Window.h"

#include <QColor>
#include <QObject>

#include <atomic>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace platform::appkit {
class ColorWell;
}

namespace studio {

class NQ2DSpectrumGLView;
class NQ3DSpectrumController;

// Names of the display toggles 0..9 (check box "set" + name, action name + ":").
extern const char* const kWaterfallToggleNames[10];
// Toggle fields of the same names with X appended (0 at load).
extern int waterfallToggleX[10];

extern std::atomic<int> Open3DWaterFall;       // open 3D waterfall windows (0)
extern std::atomic<int> ShowWindow3DWaterFall; // some 3D waterfall window is open (0)
extern std::atomic<int> showNQ2DSpectrumFront; // raise the window to the status level (0)
extern std::atomic<int> selectXCHNXY, selectBXCHNXY; // saved display index and view choice (0)
extern std::atomic<float> W2DAlphaValue;       // window alpha (1.0)
extern float delta2D;                          // alpha animation step (0.01)
extern std::atomic<int> viewA2DX;              // view mode: 0 normal, 1 full (0)
extern platform::appkit::Rect NQ2DSpectrumX;   // frame for the next window
extern std::atomic<int> setWframeCotrol2D;     // take NQ2DSpectrumX at the next opening (0)
extern platform::appkit::Rect boundsWaterFall; // current window frame
// Colour-well colour left by the window-less instance for the next opening.
extern QColor bkColorC;
extern std::atomic<int> needUpdateColorC;        // (0)
extern std::atomic<int> windowColor2DDidChanged; // take windowColor2DRequested at the next opening (0)
// Requests: apply windowColor2DRequested / a display index / a view choice on
// the next three ticks; windowColor2DNOX 1 drops them at the next tick.
extern std::atomic<int> windowColor2DChangedX, setDemoNumber2DCCount;                 // (0, 3)
extern std::atomic<int> setDemoNumber3DCA, setDemoNumber3DCADidChanged, setDemoNumber3DACount; // (0, 0, 3)
extern std::atomic<int> setDemoNumber3DCB, setDemoNumber3DCBDidChanged, setDemoNumber3DBCount; // (0, 0, 3)
extern std::atomic<int> windowColor2DNOX;                                             // (0)
extern std::atomic<int> ColorGainSliderXUp, ColorOffsetSliderXUp;                     // (1, 1)

// The display pop-up's titles for a device configuration (0..2; others the
// four-channel list).
QStringList waterfallDisplayListFor(int deviceConfig);

// Text of the time field for sample p at rate r: "%02d:%02d:%02d.%03d".
QString waterfallTimeText(long p, int rate);

// Start bin of a start frequency f Hz and the frequency the field then
// shows (declared with the BS mix window's StartBin).
struct StartBin;
StartBin waterfallStartBin(float f, int fftp, int sampleSpeed);

// Hands the 3D waterfall window to the shell: opener, flags, the clears of
// its history, the start-up defaults and the alpha link.
void wireWaterfallWindow();

class NQ2DSpectrumAppController : public QObject, public platform::appkit::NibObject {
public:
    explicit NQ2DSpectrumAppController(QObject* parent = nullptr);
    ~NQ2DSpectrumAppController() override;

    static NQ2DSpectrumAppController& sharedNQ2DSpectrumAppController();
    static void registerNibClasses();
    static QWidget* openWindow(platform::appkit::NibObject* owner);

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    // ---- window controller ----
    void showTheWindow(QWidget* window);
    void closeXWindow();
    void windowWillClose();
    void windowDidMove();
    void windowDidResize();
    void setWframe(const platform::appkit::Rect& r);

    // ---- setters of the shared instance ----
    void setWindowAlphaValue(float v);
    void setWindowColorValue(const QColor& c);
    void setBackgroundColorWellA(const QColor& c);
    void setViewMode(int v) { viewA2DX = v; }
    int getViewMode() const { return viewA2DX; }
    void setDemoNumberAto3DC(int n);
    void setDemoNumberBto3DC(int n);

    // ---- tick ----
    void timerUpdateX();
    void setDemoNumberA(int n);
    void setDemoNumberB(int n);
    void setSpeedPopupMenu(int item);

    // ---- controls ----
    void select(int n); // the display pop-up: selectX, then that display's toggles
    void selectX(int n);
    void selectX3(int n);
    void select2(int n);
    void setCoherenceHigh(int v);
    // Display toggle t (0..9, the order of kWaterfallToggleNames) of the shown display.
    void setToggle(int t, int v);
    void setshowDisplayall(int n);
    void sendTextStartFrequencyField();
    void changeBackgroundColor();
    void button(int tag);

    bool isShared() const;
    NQ2DSpectrumGLView* shownView() const;

    QWidget* myParentWindow = nullptr;
    NQ2DSpectrumGLView* _glView = nullptr;
    NQ2DSpectrumGLView* _gl2View = nullptr;
    QComboBox *popup = nullptr, *popup2 = nullptr, *popup3 = nullptr;
    QWidget *DrawModeX = nullptr, *TextureModeX = nullptr;
    QLabel *displayHereploop = nullptr, *displayHereFPS = nullptr, *displayHereFez = nullptr,
           *displayHereFFTpoint = nullptr, *displayHereSampleSpeed = nullptr;
    // Peak value and frequency fields, left and right, and their captions.
    QLabel *displayHerepeakLV = nullptr, *displayHerepeakLF = nullptr, *displayHerepeakRV = nullptr,
           *displayHerepeakRF = nullptr;
    QWidget *peakLText = nullptr, *microVLText = nullptr, *HzLText = nullptr, *peakRText = nullptr,
            *microVRText = nullptr, *HzRText = nullptr;
    QWidget* infoStrip = nullptr; // the fields under the view, hidden in the full view
    QLineEdit* StartFrequencyField = nullptr;
    QAbstractButton* setCoherenceHighBox = nullptr;
    QAbstractButton* setFFT512Band = nullptr;
    QAbstractButton* toggleBoxes[10] = {};
    platform::appkit::ColorWell* backgroundColorWell = nullptr;
    NQ3DSpectrumController* drawers = nullptr;
    int popupselectX = 0;
    int viewA2D = 0;
    int AlphaAnime2D = 0;
    int alphaZ = 0;

private:
    void stopObserving();
    void applyViewMode();
    void showPeaks();
    QTimer* timer = nullptr;
    platform::appkit::WindowControllerBase* delegate_ = nullptr;
    bool open_ = false;
    int id_ = 0;
};

} // namespace studio
