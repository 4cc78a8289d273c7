// The 3D waterfall window's GL view: display index, camera with its glide
// between presets, draw options, clear colour, row speed and the display
// toggles; each redraw hands them to the shared NQ2DSpectrum's frame.
#pragma once

#include "platform/appkit/GLView.h"
#include "platform/appkit/Nib.h"
#include "studio/glkit/FrameRateMeter.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <atomic>

namespace studio {

// Display toggles [display index][toggle], 1 = on (zeros at load).
extern int displayMode2DX[12][12];
// Clear colour components while colormodeX is 1.
extern float clear_rgbaA[4];
// Smoothed frame rate of the last 3D waterfall frame.
extern std::atomic<double> FPSXXnewwaveZ;
// Key code of the last key typed into the view.
extern int cInt;
// 0 until the first setDemoNumber after the window-less view was made.
extern int setdisplayStateFirstTime;
// Pending display index and preset request for the next frame of any view.
extern std::atomic<int> setDemoNumber2DA, setDemoNumber2DDidChanged, setDemoNumber2B, setDemoNumber2BDidChanged;

struct WaterfallCamera {
    float sphi = 0, stheta = 0, Xposition = 0, Yposition = 0, sdepth = 0;
};

// Preset p (0..3) of the pair group (display indexes 0, 1) or the single
// group; table B differs in x of preset 0 and the distance of pair preset 1.
WaterfallCamera waterfallPreset(bool pair, int p, bool tableB);

class NQ2DSpectrumGLView : public platform::appkit::GLView, public platform::appkit::NibObject {
public:
    explicit NQ2DSpectrumGLView(QWidget* parent = nullptr);

    // The window-less view: never shown, never drawn; requests of the rest
    // of the system reach the windows' views through it.
    static NQ2DSpectrumGLView& sharedNQ2DSpectrumGLView();
    static void setviewA2D(int v);
    static int viewA2D();

    // Takes the keyboard focus of its window (typed keys mark the recording).
    void awakeFromNib() override;

    // Start-up defaults: toggles 0, 1, 4, 5, 9 in every row, the default
    // clear colour (which also goes to the next window's colour well).
    static void initDisplay();
    static float getBackgroundColor(int c);
    // Component c (0..3) of the clear colour; the fourth call of a group
    // builds the colour when it is for component 0.
    static void setBackgroundColorA(int c, float v);
    void setBackgroundColor(const QColor& c);

    void setDemoNumber(int n);
    // Row n (0..11) of displayMode2DX to the window-less controller's toggles 0..9.
    static void setdisplayState(int n);
    // Display index for the next frame of any view (applied there, then
    // asked of the window-less controller too).
    static void setDemoNumberA(int n);
    // Preset request: 0..3 a camera preset, 10 and above a view choice n - 10.
    void setDemoNumberB(int n);
    void setDemoNumber2(int n);
    void setMovieSpeed();
    void setPositionZ(int p);
    void setResetPositionX(int p);
    void didplayMode(int t, int s);
    void setDrawModeX(int m) { displayUnnMode = m; }
    void setTextureModeX(int m);
    // The view taking over from the window's other one draws in its modes,
    // also past its own first-frame set-up.
    void takeDrawModes(const NQ2DSpectrumGLView& from);
    void setDrawLargeGridX(int v);
    // Flips the model's face-normal line option, whatever the value.
    void setDrawSurfaceLineX(int);
    // Camera moves of arrow key `code` under modifier index m (TypedMarkers.h).
    void getKey(int code, int m);
    // A typed key: the camera, the marker at the current sample, the
    // character to the output port.
    void typeKey(int code, int m);

    // The frame, callable without a window (tests, bench) with a context current.
    void frame(int w, int h);

    // Two images held for the view's owner (not drawn). A different image
    // replaces the held one and redraws the dirty rectangle, the whole view
    // for a null one.
    QImage image() const { return image_; }
    QImage imageB() const { return imageB_; }
    void setImage(const QImage& img, const QRect& dirty = QRect());
    void setImageB(const QImage& img, const QRect& dirty = QRect());

    WaterfallCamera camera, target;
    bool gliding = false;
    int oneBrainwave = 1, shapeChange = 0, num = 0, num2 = 0, positionZX = 1, viewModeX = 0;
    int displayUnnMode = 3, textureMode = 0, drawSW = 0, RunTextureX = 0, Chigh = 0;
    int StartFrequencyXX = 0, colormodeX = 1, RunbyBrainswX = 0;
    float PColor_value = 1.0f, FColor_value = 1.0f, Viwe_Angle_value = 0.0f, Viwe_Mode_value = 0.0f;
    bool needsInit = true;

protected:
    void prepareOpenGL() override {}
    void drawRect() override;
    void drawBackground() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    // Tab is a typed key here, not a focus move.
    bool focusNextPrevChild(bool) override { return false; }

private:
    void initGL();
    bool drawModesGiven_ = false;
    int mouseDown_ = 0, mouseDownCount_ = 0;
    bool motionPending_ = false, releasePending_ = false;
    float mouseX_ = 0, mouseY_ = 0;
    int downX_ = 0, downY_ = 0;
    QColor background_;
    QImage image_, imageB_;
    void holdImage(QImage& held, const QImage& img, const QRect& dirty);
};

} // namespace studio
