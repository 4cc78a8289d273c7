// The view of the BS mix waterfall window: its display selection, scene
// settings, camera, input and the order of one frame. A window shows it
// through NQ3DSpectrumGLWidget (the GL surface, which owns one of these).
//
// The window-less shared instance never draws and touches no GL context; it
// takes the start-up defaults (initDisplay) and carries the brain-switch
// evaluation request that every consumer of switch results sends: a request
// for a data source advances that source's history by one row and refreshes
// its result block, unless a BS mix window is shown (its own frame evaluates
// then) or the transport is paused.
#pragma once

#include "studio/mediastate/MediaBrowserTextures.h"
#include "studio/glkit/FrameRateMeter.h"
#include "studio/waterfall/TextPlaces.h"

#include <QColor>
#include <QPointer>
#include <QSurfaceFormat>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <QRectF>

class QAction;

namespace platform::appkit {
class GLView;
}

namespace studio {

class NQ3DSpectrumOverlays;

// 1 while a BS mix window is shown (written by its window controller).
extern std::atomic<int> ShowWindow3DWaterFallBS;
// Samples per waterfall row in record mode (4).
extern std::atomic<int> tploop;
// Last background components (red, green, blue, alpha) and their counter.
extern float clear_rgbaB[4];
extern int WinBSColor;
// Display and camera requests queued for the next frame.
extern std::atomic<int> setDemoNumberA, setDemoNumberDidChanged;
extern std::atomic<int> setDemoNumber3B, setDemoNumber3BDidChanged;
extern std::atomic<int> setdisplayStateFirstTimeBS;
// Step of the camera glide, 0..10.
extern std::atomic<int> smozeloopBS;
// Smoothed frame rate of the last drawn BS mix frame.
extern std::atomic<double> FPSXXnewwave;
// Phone steering (written by the phone link): 2 or 4 steer the camera.
extern std::atomic<int> XYZiPhoneX, ABCiPhoneX;
extern std::atomic<float> XSlider_valueX, YSlider_valueX, EyedeltaLSlider_valueX, EyedeltaHSlider_valueX,
    ThetaLSlider_valueX;

// The row gate of the BS mix history: in record mode a row is due every
// tploop samples (taken only with port 1 open and not paused, tploopBB
// following ploop either way); in play mode every call while not paused.
void takeRowWhenDue(int oneBrain, int towBrain, int shapeC, int startFrequency);

// Label sphere under (x, y) (view coordinates, y up) of a w x h view: 0..5.
int labelSphereAt(int x, int y, int w, int h);

// Row step of speed index v at `rate` samples per second (0 for v outside 0..9).
int rowStepOfSpeed(int v, int rate);

// Start of a right (pan) or other (dolly) button drag, view coordinates with
// y measured from the top.
extern float gDollyPanStartPoint[2];

// Error lines of the overlays: "Error: TEXT (at time: S secs)." on the
// system log (standard error), S the seconds since 1 January 2001 GMT.
void reportError(const char* text);
// Reports the pending GL error, if any; returns its code (0 when none).
unsigned glReportError();

// Modifier keys of a key event, as the key handlers report them.
enum KeyMask : int {
    NSShiftKeyMask = 1 << 17,
    NSControlKeyMask = 1 << 18,
    NSAlternateKeyMask = 1 << 19,
    NSCommandKeyMask = 1 << 20,
};
// Prints the line of each modifier in `mods` (command, control, option,
// shift) and returns the one found last, 0 when none.
int reportKeyMask(int mods);

class NQ3DSpectrumGLView {
public:
    // The window-less shared view; it never gets a window and never draws.
    static NQ3DSpectrumGLView& sharedNQ3DSpectrumGLView();

    // The evaluation request for data source m (0..9); callable from any
    // thread. Does nothing while a BS mix window is shown, while paused, or
    // for another m. Read the result with NQ3DSpectrum::resultBlock(m).
    void waven3DBSQC(int m);
    // The same evaluation for the view's own display, gated by the row clock.
    void waven3DBS();

    // ---- life cycle and frame (GL context current) ----
    // One frame of a w x h view.
    void drawRect(int w, int h);
    void clearToBackground();
    void drawContent();
    void initGL();
    // Start-up defaults of the toggles and the background.
    void initDisplay();
    // Overlay GL state and the view size (context current; nothing on the
    // window-less view).
    void drawText();
    // The same; nothing calls it.
    void drawTextBig();
    // Overlay GL state (context current).
    void prepareOpenGL(int);
    // Follows the surface's size into the camera record and the viewport.
    void resizeGL();
    void setupDrawText();
    bool initGLPending() const { return processFunc_; }

    // ---- display selection and settings ----
    void setDemoNumber(int d);
    void setViewX(int v);
    void setdisplayState(int d);
    void didplayMode(int t, int s);
    void queueDemoNumberA(int d);
    void setDemoNumber2(int v);
    void setMovieSpeed();
    void setVELMchBS(int b, int f);
    void setDrawModeX(int m);
    void setTextureModeX(int t);
    // The draw and texture modes of the window's other view, kept through
    // this view's first-frame set-up.
    void takeDrawModes(const NQ3DSpectrumGLView& from);
    void setDrawSurfaceLineX(int);
    void setDrawLargeGridX(int v);
    // Loads the media browser; false when its nib is missing.
    bool setLoadTextuerX(int);
    void setBackgroundColor(const QColor& c);
    void setBackgroundColorA(float a, int k);
    float getBackgroundColor(int k) const { return k >= 0 && k < 4 ? clear_rgbaB[k] : 0.0f; }
    void setMoveModeX(int m)
    {
        if (m >= 0 && m <= 2)
            MoveModeX = m;
    }
    void setviewA3D(int v) { viewA3D = v; }
    // Scene options: stored here, read by the scene every frame.
    void setViewShowBrainSWX(int v) { drawSW = v; }
    void setViewShowMainX(int v) { drawSWMain = v; }
    void setRunTextureX(int v) { RunTextureX = v; }
    void setRunbyBrainswX(int v) { RunbyBrainswX = v; }
    // The scene applies a new texture environment once.
    void setTextureEnvX(int v)
    {
        EnvMode = v;
        EnvModeChanged = 1;
    }
    void setPColor_value(float v) { PColor_value = v; }
    void setFColor_value(float v) { FColor_value = v; }
    void setColor_Map_value(float v) { Color_Map_value = v; }
    void setDynamic_Texture_value(float v) { Dynamic_Texture_value = v; }
    void setViewAngleXX(float v) { Viwe_Angle_value = v; }
    void setViewAngleXX1(float v) { Viwe_Angle1_value = v; }
    void setViewAngleXX2(float v) { Viwe_Angle2_value = v; }
    void setViewModeXX(float v) { Viwe_Mode_value = v; }
    void setRotateSpeedUpXX(float v) { RotateSpeedUp_value = v; }
    void setRotateSpeedDownXX(float v) { RotateSpeedDown_value = v; }
    void setRotateSpeedLeftXX(float v) { RotateSpeedLeft_value = v; }
    void setRotateSpeedRightXX(float v) { RotateSpeedRight_value = v; }
    // First of the 64 FFT bins the waterfall rows show.
    void StartFrequecy(int bin) { StartFrequencyXX = bin; }
    void setBSinfo(int v) { setshowBSinfoX = v; }
    void setimagePositionX(int v);
    // Mesh draw mode (4 = textured), set directly.
    void setDisplaynX(int mode);
    // Clear with entry `index` of a small colour table through clear_rgbaB.
    void setColor(int index);
    const float* clearColorEntry = nullptr;

    // ---- camera and input ----
    void setResetPositionX(int p);
    void setDemoNumberB(int v);
    void setAutoUpX(int);
    void setAutoDownX(int);
    void setAutoLeftX(int);
    void setAutoRightX(int);
    void setAutoStopX(int);
    // Left button at (x, y) in view coordinates with y up.
    void mouseDown(float x, float y);
    void mouseDragged(float x, float y);
    void mouseUp();
    void scrollWheel(float delta);
    // Virtual key code with the modifier found last (0 none, or "shift").
    void getKey(int code, bool shift);
    // The key handlers: `mods` holds the modifiers of the event (KeyMask).
    void keyDown(int code, int mods);
    void keyUp(int mods);
    // Right and other buttons only note where a pan or dolly would start;
    // their drags and releases count as the left button's.
    void rightMouseDown(float x, float y);
    void otherMouseDown(float x, float y);
    void updateProjection();
    void updateModelView();
    // The look-at camera of the overlay frame (no button drives these).
    void resetCamera();
    void mousePan(float x, float y);
    void mouseDolly(float x, float y);
    void animationTimer();
    void updateObjectRotationForTimeDelta(double dt);
    void animate();
    void info();
    QPointer<QAction> animateMenuItem, infoMenuItem;
    // Window, double buffer, depth 16.
    static QSurfaceFormat basicPixelFormat();

    // Asks the window's surface for a frame (nothing on the window-less view).
    void requestRedisplay();
    // The GL surface showing this view (null for the window-less one).
    QPointer<platform::appkit::GLView> surface;

    // Display fields.
    int num = 0, num2 = 2, viewModeX = 0;
    std::atomic<int> oneBrainwave{0};
    std::atomic<int> towBrainwave{0};
    std::atomic<int> shapeChange{0};
    std::atomic<int> StartFrequencyXX{0};
    // Scene parameters.
    float Viwe_Angle_value = 0, Viwe_Angle1_value = 0, Viwe_Angle2_value = 0, Viwe_Mode_value = 0;
    int drawSW = 0, drawSWMain = 0, displayUnnMode = 0, textureMode = 0, RunTextureX = 0, RunbyBrainswX = 0;
    int EnvMode = 0, EnvModeChanged = 0, ImageNXopen = 0, maxImageNXopen = 0, TopNO = 0;
    float PColor_value = 0, FColor_value = 0, Color_Map_value = 0, Dynamic_Texture_value = 0;
    int setshowBSinfoX = 0, viewA3D = 0;
    // Background.
    QColor backgroundColor;
    int colormodeX = 0;
    // Camera.
    float sphi = 0, stheta = 0, Xposition = 0, Yposition = 0, sdepth = 0;
    float sphiA = 0, sthetaA = 0, XpositionA = 0, YpositionA = 0, sdepthA = 0;
    bool gliding = false;
    float sthetaAuto = 0, sphiAuto = 0;
    float RotateSpeedUp_value = 0, RotateSpeedDown_value = 0, RotateSpeedLeft_value = 0, RotateSpeedRight_value = 0;
    int MoveModeX = 0;
    int mouse_down = 0;
    float mouse_pos[2] = {0, 0};
    unsigned mouse_down_count = 0;
    int downX = 0, downY = 0;
    // The look-at camera record (only the aperture and the size move in use).
    double viewPos[3] = {0, 0, 0}, viewDir[3] = {0, 0, 0}, viewUp[3] = {0, 0, 0}, rotPoint[3] = {0, 0, 0};
    double aperture = 0;
    int viewWidth = 0, viewHeight = 0;
    float worldRotation[4] = {0, 0, 0, 0}, objectRotation[4] = {0, 0, 0, 0};
    float rRot[3] = {0, 0, 0}, rVel[3] = {0, 0, 0}, rAccel[3] = {0, 0, 0};
    double time = 0; // seconds of the last animation tick
    float shapeSize = 0;
    bool fInfo = false, fDrawHelp = false, fAnimate = false, fGLInit = false;
    // Set when the window reopens for a texture load: the first frame keeps
    // the images the media browser puts into the sprite table meanwhile.
    bool keepSpriteImages = false;

    // The view's text slots (made at its first overlay pass).
    std::shared_ptr<NQ3DSpectrumOverlays> overlays;
    // Every text of the last frame, the scene's and the overlays', where it
    // stood: pixels from the view's top-left corner (nothing for a scene text
    // left out; `scene` says what a scene text labels, in window pixels, y up).
    struct LaidText {
        QRectF box;
        QString text;
        const studio::LaidText* scene = nullptr;
    };
    std::vector<LaidText> textLayout() const;

    // Camera values the scene gets this frame (the glide's step while one runs).
    struct Camera {
        float sphi, stheta, Xposition, Yposition, sdepth;
    };
    Camera frameCamera();

    // Smoothed frames per second, measured between this view's frames.
    double displayFPSnewwave() { return fpsMeter_.measure(); }

    NQ3DSpectrumGLView();
    NQ3DSpectrumGLView(const NQ3DSpectrumGLView&) = delete;
    NQ3DSpectrumGLView& operator=(const NQ3DSpectrumGLView&) = delete;

private:
    bool isShared() const { return this == &sharedNQ3DSpectrumGLView(); }
    void steerByMouse();
    void steerAndRotate();

    // The mesh draw mode's GL state (setDisplayn) in this view's context:
    // now in its frame, else at the next one; the window-less view hands it
    // to every window view.
    void meshDrawMode(int m);

    // A window rectangle (y up) in pixels from the view's top-left corner.
    QRectF fromWindow(const TextPlace& t) const;

    FrameRateMeter fpsMeter_;
    std::vector<studio::LaidText> sceneLayout_;
    bool processFunc_ = true;
    int pendingMeshMode_ = -1;
    bool drawModesGiven_ = false;
    unsigned meshModeRequestsSeen_ = 0;
};

} // namespace studio
