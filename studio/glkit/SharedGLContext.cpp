/*
 * Borrows a context for GL work done while no view is drawing, and gives back what it made
 * current. Both the scope object and deleteTextureIn fall back on one offscreen surface, which is
 * why they first check for the GUI thread: Qt expects a QOffscreenSurface to be created there.
 */
#include "studio/glkit/SharedGLContext.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>

namespace studio {

namespace {

bool onGuiThread()
{
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

QOffscreenSurface* kitSurface(const QSurfaceFormat& format)
{
    static QOffscreenSurface* surface = nullptr; // lives for the process
    if (!surface) {
        surface = new QOffscreenSurface();
        // Only the first caller's format counts; later calls get the same surface whatever format
        // they pass.
        surface->setFormat(format);
        surface->create();
    }
    return surface;
}

} // namespace

SharedGLContext::SharedGLContext()
{
    context_ = QOpenGLContext::currentContext();
    if (context_)
        return;
    QOpenGLContext* share = QOpenGLContext::globalShareContext();
    if (!share || !onGuiThread())
        return;
    if (share->makeCurrent(kitSurface(share->format()))) {
        context_ = share;
        madeCurrent_ = true;
    }
}

SharedGLContext::~SharedGLContext()
{
    if (madeCurrent_)
        context_->doneCurrent();
}

void deleteTextureIn(QOpenGLContext* ctx, GLuint name)
{
    if (!ctx || name == 0)
        return;
    QOpenGLContext* previous = QOpenGLContext::currentContext();
    if (previous == ctx) {
        glDeleteTextures(1, &name);
        return;
    }
    if (!onGuiThread())
        return;
    // Noted before the switch, since making previous current again needs its surface.
    QSurface* previousSurface = previous ? previous->surface() : nullptr;
    if (ctx->makeCurrent(kitSurface(ctx->format()))) {
        glDeleteTextures(1, &name);
        ctx->doneCurrent();
    }
    if (previous && previousSurface)
        previous->makeCurrent(previousSurface);
}

} // namespace studio
