// Base of every OpenGL view: a compatibility-profile, double-buffered context
// with a 24-bit depth buffer, so the fixed-function pipeline, GLU and the GLUT
// fonts and solids work. Subclasses override prepareOpenGL, reshape and
// drawRect. Redisplay requests (what glutPostRedisplay would do) go to the
// view and may come from any thread.
#pragma once

#include <QOpenGLWidget>
#include <QSurfaceFormat>

namespace platform::appkit {

class GLView : public QOpenGLWidget {
public:
    explicit GLView(QWidget* parent = nullptr);
    ~GLView() override;

    static QSurfaceFormat pixelFormat();

    // Asks for one more frame; thread-safe.
    void postRedisplay();

    // The view whose context is current on the main thread (during its
    // prepare, reshape and draw calls), or null.
    static GLView* currentView();

    // While one lives (main thread), views made then start their GL and draw
    // their first picture in separate turns of the event loop: the first
    // paints until the window is on screen clear to the background only,
    // and the full drawing follows a frame later. A start that restores windows
    // uses it so that no one turn holds the window thread for a window's
    // whole first showing.
    class FirstDrawLater {
    public:
        FirstDrawLater();
        ~FirstDrawLater();
        FirstDrawLater(const FirstDrawLater&) = delete;
        FirstDrawLater& operator=(const FirstDrawLater&) = delete;
    };

protected:
    virtual void prepareOpenGL() {}
    virtual void reshape(int width, int height);
    virtual void drawRect() {}
    // The plain picture of a first paint that waits: the view's background.
    virtual void drawBackground();

    void initializeGL() final;
    void resizeGL(int w, int h) final;
    void paintGL() final;

private:
    bool firstDrawWaits_ = false;
    bool waitEnds_ = false; // the end of the wait is asked for
};

// Redisplay of the current view (the stand-in for glutPostRedisplay); does
// nothing when no view is current.
void postRedisplay();

} // namespace platform::appkit
