// The cubic tunnel's OpenGL view: sets the mesh up at its first frame, then
// each redraw takes one mesh step, turns the camera by the rotation speeds and
// draws the tunnel frame. Drags turn, pan or move the camera in depth; the
// letter keys Y U I O P H J K L M lay out shapes 0..9 on press and release.
#pragma once

#include "platform/appkit/GLView.h"
#include "platform/appkit/Nib.h"

#include <QColor>

namespace studio {

// Alpha of the tunnel window at its next opening (1.0 at load).
extern float WnewaveAlphaValue;
// The view size the mesh was last reshaped to.
extern int wwdn, hhdn;

class NQnewaveGLView : public platform::appkit::GLView, public platform::appkit::NibObject {
public:
    explicit NQnewaveGLView(QWidget* parent = nullptr);

    // The window-less view the media browser talks to.
    static NQnewaveGLView& sharedNQnewaveGLView();

    void initGL();
    // One frame in the current context at a size (the widget's drawRect).
    void drawFrame(int width, int height);

    // Key code (US layout virtual code) pressed or released.
    void getKey(int code);

    void setDrawModeX(int m);
    void setTextureModeX(int t);
    void setDrawSurfaceLineX(int);
    void setDrawLargeGridX(int v);
    void setTextureEnvX(int v);
    void setReversedX(int);
    void setRunTextureX(int v) { RunTextureX = v; }
    void setRotateSpeedUpXX(float v);
    void setRotateSpeedDownXX(float v) { RotateSpeedDown_value = v; }
    void setRotateSpeedLeftXX(float v) { RotateSpeedLeft_value = v; }
    void setRotateSpeedRightXX(float v) { RotateSpeedRight_value = v; }
    void setMoveModeX(int m);
    void setAutoStopX(int);
    void setResetPositionX(int);
    void setimagePositionX(int v);
    void setDisplaydX(int m);
    void setLoadTextuerX(int);
    void setBackgroundColor(const QColor& c);
    void setColor(int) { update(); }
    void setPColor_value(float v) { PColor_value = v; }
    void setFColor_value(float v) { FColor_value = v; }
    void setColor_Map_value(float v) { Color_Map_value = v; }
    void setDynamic_Texture_value(float v) { Dynamic_Texture_value = v; }
    void setMaxImageN(int n) { maxImageNXopen = n; }

    // Drag state: the button held, the position (x, negated y) of the last
    // event, and events counted since the press.
    struct MouseState {
        int mouse_down = 0;
        float x = 0, y = 0;
        unsigned mouse_down_count = 0;
    };
    void mouseAt(float x, float negatedY, bool down);

    QColor backgroundColor{0, 0, 0, 0};
    int MoveModeX = 0;
    float sphi = 0, stheta = 0, Xposition = 0, Yposition = 0, sdepth = 0;
    int downX = 0, downY = 0;
    int displayUnnMode = 4;
    int textureMode = 2;
    int RunTextureX = 0;
    float RotateSpeedUp_value = 0, RotateSpeedDown_value = 0, RotateSpeedLeft_value = 0, RotateSpeedRight_value = 0;
    int EnvMode = 0, EnvModeChanged = 0;
    int ImageNXopen = 0;
    int maxImageNXopen = 1;
    float PColor_value = 1, FColor_value = 1, Color_Map_value = 0, Dynamic_Texture_value = 0;
    MouseState sys_infoNQnewave;

protected:
    void drawRect() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    bool processFunc = true; // initGL at the next frame
};

} // namespace studio
