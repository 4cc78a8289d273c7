#include "platform/appkit/GLView.h"

#include "platform/appkit/MainThread.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace platform::appkit {
namespace {

GLView* current = nullptr; // main thread only
int firstDrawsLater = 0;    // main thread only: FirstDrawLater scopes alive
// The full first drawing comes a frame after the plain one.
constexpr int kFirstDrawGapMs = 16;
// How long a window waits for its first expose before it draws in full.
constexpr int kUnexposedWaitMs = 500;

struct CurrentScope {
    explicit CurrentScope(GLView* v)
        : previous(current)
    {
        current = v;
    }
    ~CurrentScope() { current = previous; }
    GLView* previous;
};

} // namespace

GLView::GLView(QWidget* parent)
    : QOpenGLWidget(parent)
{
    setFormat(pixelFormat());
    setFocusPolicy(Qt::StrongFocus);
    firstDrawWaits_ = isMainThread() && firstDrawsLater > 0;
}

GLView::FirstDrawLater::FirstDrawLater() { ++firstDrawsLater; }
GLView::FirstDrawLater::~FirstDrawLater() { --firstDrawsLater; }

GLView::~GLView()
{
    if (current == this)
        current = nullptr;
}

QSurfaceFormat GLView::pixelFormat()
{
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    f.setDepthBufferSize(24);
    return f;
}

void GLView::postRedisplay()
{
    if (isMainThread()) {
        update();
        return;
    }
    QPointer<GLView> self(this);
    runOnMainThread([self] {
        if (self)
            self->update();
    });
}

GLView* GLView::currentView()
{
    return isMainThread() ? current : nullptr;
}

void GLView::reshape(int width, int height)
{
    if (auto* ctx = QOpenGLContext::currentContext())
        ctx->functions()->glViewport(0, 0, width, height);
}

void GLView::initializeGL()
{
    CurrentScope scope(this);
    prepareOpenGL();
}

void GLView::resizeGL(int w, int h)
{
    CurrentScope scope(this);
    const qreal ratio = devicePixelRatioF();
    reshape(int(w * ratio), int(h * ratio));
}

void GLView::drawBackground()
{
    QOpenGLFunctions* f = context()->functions();
    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GLView::paintGL()
{
    CurrentScope scope(this);
    if (firstDrawWaits_) {
        // The window's first showing on screen (its expose) composes it for
        // the first time, slow in itself: the full drawing waits past it.
        // A window never shown on a screen (no expose to wait for) draws
        // in full half a second on all the same.
        drawBackground();
        const QWindow* shown = window()->windowHandle();
        const bool exposed = shown && shown->isExposed();
        if (exposed || !waitEnds_) {
            waitEnds_ = true;
            QTimer::singleShot(exposed ? kFirstDrawGapMs : kUnexposedWaitMs, this, [this] {
                if (!firstDrawWaits_)
                    return;
                firstDrawWaits_ = false;
                update();
            });
        }
        return;
    }
    drawRect();
}

void postRedisplay()
{
    if (GLView* v = GLView::currentView())
        v->postRedisplay();
}

} // namespace platform::appkit
