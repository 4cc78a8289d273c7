#include "platform/appkit/GLView.h"

#include "platform/appkit/MainThread.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>

namespace platform::appkit {
namespace {

GLView* current = nullptr; // main thread only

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
}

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

void GLView::paintGL()
{
    CurrentScope scope(this);
    drawRect();
}

void postRedisplay()
{
    if (GLView* v = GLView::currentView())
        v->postRedisplay();
}

} // namespace platform::appkit
