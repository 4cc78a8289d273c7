// The window controller of the BS mix window (nib "NQ3DSpectrum", title
// "WaterfallBS Window"): opening and closing, the 1/30 s tick, the requests
// other subsystems queue through the window-less shared instance, and the
// window's controls (display, speed and view pop-ups, switch show buttons,
// display toggles, sliders, start frequency).
//
// Threads: everything runs on the main thread; the close notification may
// be posted on any thread and is handed to the main thread.
#pragma once

#include "studio/mediastate/MediaBrowserTextures.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/Window.h"

#include <QSize>
#include <QColor>
#include <QObject>
#include <QPointer>

#include <array>
#include <atomic>

class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace platform::appkit {
class ColorWell;
}

namespace studio {

class NQ3DSpectrumController;
class NQ3DSpectrumGLView;
class NQ3DSpectrumGLWidget;

// ---- window state (value at load in brackets) -------------------------------
extern std::atomic<int> Open3DWaterFallBS;          // open BS mix windows (0)
extern platform::appkit::Rect NQ3DSpectrumX;        // frame for the next window
extern std::atomic<int> setWframeCotrol3D;          // (0)
extern platform::appkit::Rect boundsWaterFallBS;    // current window frame
extern std::atomic<float> W3DAlphaValue;            // window alpha (1.0)
extern float delta3D;                               // alpha animation step (0.01)
extern std::atomic<int> windowColor3DChangedX, setDemoNumber3DCCount; // (0, 3)
extern std::atomic<int> windowColor3DDidChanged, windowColor3DNOX;
extern QColor bkColorD;
extern std::atomic<int> needUpdateColorD;
extern std::atomic<int> setDemoNumber3DBSCA, setDemoNumber3DBSACount, setDemoNumber3DBSCADidChanged; // (0, 5, 0)
extern std::atomic<int> setDemoNumber3DBSCB, setDemoNumber3DBSBCount, setDemoNumber3DBSCBDidChanged; // (0, 5, 0)
extern std::atomic<int> selectBXCHNX, selectX3CHNX, viewA3DXX, viewA3DX, reloadTexture;
extern std::atomic<int> ColorGainBSMixSliderXUp, ColorOffsetBSMixSliderXUp; // (1, 1)
// Raise the window to the status level when it opens (a shell flag).
extern std::atomic<int> showFFTPanelFront;
// The media browser's texture-load state (MaxTextureDN, LoadTextuerF) is in
// NQDrawerSound/MediaBrowserTextures.h.

// Stored by BrainCHX: .. inputRZ: (nothing reads them).
extern std::atomic<int> BrainCHBSX, XpositionBSX, YpositionBSX, WsizeBSX, HsizeBSX;
extern std::atomic<double> inputRBSX, inputRBSY, inputRBSZ;

// The display pop-up's titles for a device configuration (0..3; others the
// four-channel list).
QStringList displayListFor(int deviceConfig);
// FFT bin of a start frequency v Hz and the frequency the field then shows.
struct StartBin {
    int bin;
    int shownHz;
};
StartBin startFrequencyBin(float v, int fftp, int sampleSpeed);

// Hands the BS mix window to the shell: opener, window flags, frame setter,
// the evaluation request, the start-up defaults and the alpha link.
void wireBSMixWindow();

class NQ3DSpectrumAppController : public QObject, public platform::appkit::NibObject {
public:
    explicit NQ3DSpectrumAppController(QObject* parent = nullptr);
    ~NQ3DSpectrumAppController() override;

    static NQ3DSpectrumAppController& sharedNQ3DSpectrumAppController();
    // Makes the nib's classes known to the loader; loads the window.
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
    void setWindowAlphaValue(float v) { W3DAlphaValue = v; }
    void setWindowColorValue(const QColor& c);
    void setBackgroundColorWellA(const QColor& c);
    void setViewMode(int v) { viewA3DXX = v; }
    int getViewMode() const { return viewA3DXX; }
    void setDemoNumberAto3DBSC(int n);
    void setDemoNumberBto3DBSC(int n);

    // ---- tick ----
    // One tick; `whole` runs the once-per-1/30 s animations whatever ran them
    // last (a "WaterfallBSupdate" request).
    void timerUpdateX(bool whole = false);
    // The window's least size grows where the overlays' face needs more room
    // for the switch columns than the window file gives.
    void followOverlayFace();
    void setDemoNumberA(int n);
    void setDemoNumberB(int n);
    void setMaxTextuerSlider(int n);
    void timerStamp(int n);
    // The play-position field of every open window takes this background.
    static void setPloopFieldBackground(const QColor& c);
    // The media browser's image count for the texture sliders of the next tick.
    void setGetMaxOpen();

    // ---- controls ----
    void select(QObject* sender);
    void selectX(int n);
    void setBSButtonFromBSarray();
    // Writes the show states into the displayed source's record (record 0
    // for the combined displays).
    void setBSButton();
    void setshowDisplayall(int r);
    void setAllBSButton(int s);
    void setshowBSall(int v);
    void setshowBS(int k, int v); // k 1..8
    void setshowBSinfo(int v);
    void setToggle(int t, int v); // the twelve toggle setters, t 0..11
    // Shows a display's own toggle in its box, writing nothing back: the
    // table's other displays keep theirs.
    void showToggle(int t, int v);
    void select2(QObject* sender);
    void setSpeedPopupMenu(int item);
    void select3(QObject* sender);
    void selectX3(int n);
    void AutoStopX(QObject* sender);
    void button(int tag);
    // The texture reload; false when the media browser could not be loaded.
    bool LoadTextuerX(int v);
    void changeBackgroundColor();
    void sendTextStartFrequencyField(QObject* sender);

    // ---- others ----
    void copy() {}
    // The short system sound.
    void playTsound();
    void BrainCHX(int v) { BrainCHBSX = v; }
    void XpositionX(int v) { XpositionBSX = v; }
    void YpositionX(int v) { YpositionBSX = v; }
    void WsizeX(int v) { WsizeBSX = v; }
    void HsizeX(int v) { HsizeBSX = v; }
    void inputRX(double v) { inputRBSX = v; }
    void inputRY(double v) { inputRBSY = v; }
    void inputRZ(double v) { inputRBSZ = v; }

    // The view whose frames the window shows (the window-less shared view
    // for the shared controller).
    NQ3DSpectrumGLView& shownView();
    QWidget* window() const { return myParentWindow; }

    int popupselectX = 0, popup3selectX = 0, viewA3D = 0, AlphaAnime3D = 0, alphaZ = 0;
    int maxImageNXopen = 0, maxImageNZ = 0;
    std::array<int, 9> setshowBSX{}; // 0 all, 1..8 BS1..BS8
    std::array<int, 12> toggleX{};

private:
    void stopObserving();
    void applyViewMode();

    NQ3DSpectrumController* drawers_ = nullptr;
    const void* leastFor_ = nullptr; // the overlays the least size was taken for
    QSize nibLeast_;
    NQ3DSpectrumGLWidget* _glView = nullptr;
    NQ3DSpectrumGLWidget* _gl3View = nullptr;
    QComboBox *popup = nullptr, *popup2 = nullptr, *popup3 = nullptr;
    platform::appkit::ColorWell* backgroundColorWell = nullptr;
    QWidget* myParentWindow = nullptr;
    QLabel *displayHereTextureNumber = nullptr, *displayHereploop = nullptr, *displayHereFPS = nullptr,
           *displayHereFez = nullptr, *displayHereFFTpoint = nullptr, *displayHereSampleSpeed = nullptr;
    QLineEdit* StartFrequencyField = nullptr;
    QWidget *DrawModeX = nullptr, *TextureModeX = nullptr;
    QAbstractSlider *setViewAngleXX = nullptr, *setViewAngleXX1 = nullptr, *setViewAngleXX2 = nullptr,
                    *setRotateSpeedUpXX = nullptr, *setRotateSpeedDownXX = nullptr, *setRotateSpeedLeftXX = nullptr,
                    *setRotateSpeedRightXX = nullptr, *setColorMapXX = nullptr, *setDynamicTextureXX = nullptr;
    std::array<QAbstractButton*, 9> showButtons{}; // setshowBSall, setshowBS1..8
    QAbstractButton* setshowBSinfoBox = nullptr;
    std::array<QAbstractButton*, 12> toggleBoxes{};
    QAbstractButton* setFFT512Band = nullptr;
    QTimer* timer = nullptr;
    platform::appkit::WindowControllerBase* delegate_ = nullptr;
    int id_ = 0;
    bool open_ = false;
};

} // namespace studio
