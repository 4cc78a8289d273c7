// The underwater scene: the GL view of the movement-command window. A wave
// mesh sea floor (UnderwaterWaveMesh) under caustics, a light whose path and
// colour follow the current direction, one object whose shape follows it,
// and a still overlay of the band peaks of CH1 and CH2, the six direction
// states and the numbers the movement output computed. Each redisplay draws
// one frame and steps the floor once; the mouse turns the scene.
//
// The scene's variables are process-wide, as the window's controller and
// other views of the scene share them; they live in studio::underwater.
#pragma once

#include "platform/appkit/GLView.h"
#include "studio/graphs/UnderwaterTextures.h"

#include <array>
#include <string>

namespace studio {

namespace underwater {

extern int currentCaustic;       // caustic frame 0..31
extern int causticIncrement;     // frames advanced per drawing (2 after set-up)
extern float lightPosition[4];
extern float lightAngle;
extern float lightHeight;        // 20
extern int directionalLight;     // 1 until the first light marker
extern float lightDiffuseColor[4];
extern int wwun, hhun, nextX, nextY;
extern int firsttimeInitUnderwater;

// RGB of the directions by moveModeSelect 0..5 (Fly, Left, Front, Right, Back, none).
extern const float kDirectionColours[6][3];
// RGB of the band spheres: eye, delta, theta, alpha, low, mid, high beta, gamma, AC.
extern const float kBandColours[9][3];

// A display number as the overlay shows it ("%02.2f").
std::string numberText(float v);
// A band peak as drawn: at most 1, at least 0.0001.
float dataCut(float peak);
// One step of the light's path for a direction (mode) with step s; the
// light position it gives (x, y, z).
void moveLight(int mode, float s);

} // namespace underwater

class NQunderwaterGLView : public platform::appkit::GLView {
public:
    explicit NQunderwaterGLView(QWidget* parent = nullptr);

    // Scene turn in degrees about y and x (-220 and 30 after the set-up).
    float angle = 0.0f, angle2 = 0.0f;
    const UnderwaterTextures& textures() const { return textures_; }
    // A key of the view, by virtual key code, on key-down only (no auto-repeat).
    // It is logged; the arrows, comma and period press the direction buttons
    // of the movement window's controller once that controller exists.
    void getKey(int keyCode);

protected:
    void prepareOpenGL() override;
    void reshape(int width, int height) override;
    void drawRect() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void displayUnun(float a, float a2);
    void drawSceneun(int pass);
    void drawObject(int pass);
    void drawLightLocation();
    void drawLightA();

    UnderwaterTextures textures_;
    bool mouseDown_ = false;
    unsigned mouseDownCount_ = 0;
    float mouseX_ = 0, mouseY_ = 0;
    int startx_ = 0, starty_ = 0;
};

// Registers "NQunderwaterGLView" with the nib loader.
void registerUnderwaterNibClasses();

} // namespace studio
