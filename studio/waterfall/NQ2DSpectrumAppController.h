// The 3D waterfall window's controller (nib "NQ2DSpectrum", title
// "Waterfall Window"): opening and closing, the 1/30 s tick (time, frame
// rate, resolution and redraw), the display, speed and view pop-ups, the
// start frequency field and the coherence-high box.
//
// Threads: main thread only; the close notification may be posted on any
// thread and is handed to the main thread.
#pragma once

#include "platform/appkit/Nib.h"
#include "platform/appkit/Window.h"

#include <QObject>

#include <atomic>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace studio {

class NQ2DSpectrumGLView;

// Names of the display toggles 0..9 (check box "set" + name, action name + ":").
extern const char* const kWaterfallToggleNames[10];
// Toggle fields of the same names with X appended (0 at load).
extern int waterfallToggleX[10];

extern std::atomic<int> Open3DWaterFall;       // open 3D waterfall windows (0)
extern std::atomic<int> ShowWindow3DWaterFall; // some 3D waterfall window is open (0)
extern std::atomic<int> showNQ2DSpectrumFront; // raise the window to the status level (0)
extern std::atomic<int> selectXCHNXY, selectBXCHNXY; // saved display index and view choice (0)
extern std::atomic<float> W2DAlphaValue;       // window alpha (1.0)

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

    void closeXWindow();
    void windowWillClose();
    void setWindowAlphaValue(float v);

    void timerUpdateX();
    void selectX(int n);
    void selectX3(int n);
    void select2(int n);
    void setCoherenceHigh(int v);
    // Display toggle t (0..9, the order of kWaterfallToggleNames) of the shown display.
    void setToggle(int t, int v);
    void sendTextStartFrequencyField();

    NQ2DSpectrumGLView* shownView() const;

    QWidget* myParentWindow = nullptr;
    NQ2DSpectrumGLView* _glView = nullptr;
    NQ2DSpectrumGLView* _gl2View = nullptr;
    QComboBox *popup = nullptr, *popup2 = nullptr, *popup3 = nullptr;
    QLabel *displayHereploop = nullptr, *displayHereFPS = nullptr, *displayHereFez = nullptr,
           *displayHereFFTpoint = nullptr, *displayHereSampleSpeed = nullptr;
    QLineEdit* StartFrequencyField = nullptr;
    QAbstractButton* setCoherenceHighBox = nullptr;
    QAbstractButton* toggleBoxes[10] = {};
    int popupselectX = 0;
    int viewA2D = 0;

private:
    class Delegate;
    void stopObserving();
    QTimer* timer = nullptr;
    Delegate* delegate_ = nullptr;
    bool open_ = false;
    int id_ = 0;
};

} // namespace studio
