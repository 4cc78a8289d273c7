// Offscreen GL for the benchmarks that draw: the process's GUI application, a
// compatibility-profile 2.1 context current on an offscreen surface and, where
// a size is given, a bound FBO to draw into. Made once and never destroyed, so
// the context stays current for every case of the run.
#pragma once

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSize>
#include <QSurfaceFormat>

#include <GL/freeglut_std.h>

#include <memory>

namespace velm4bench {

struct OffscreenGL {
    enum class Depth { None, Buffer };

    // programName must outlive the process (a string literal): Qt keeps argv.
    // An empty fboSize leaves the surface's own framebuffer bound.
    OffscreenGL(const char* programName, QSize fboSize = {}, Depth depth = Depth::None)
        : app(makeApp(programName))
    {
        QSurfaceFormat fmt;
        fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
        fmt.setVersion(2, 1);
        if (depth == Depth::Buffer)
            fmt.setDepthBufferSize(24);
        ctx.setFormat(fmt);
        ctx.create();
        surface.setFormat(ctx.format());
        surface.create();
        ctx.makeCurrent(&surface);
        if (fboSize.isEmpty())
            return;
        QOpenGLFramebufferObjectFormat ff;
        if (depth == Depth::Buffer)
            ff.setAttachment(QOpenGLFramebufferObject::Depth);
        fbo = std::make_unique<QOpenGLFramebufferObject>(fboSize, ff);
        fbo->bind();
    }

    std::unique_ptr<QGuiApplication> app; // before any GL object
    QOpenGLContext ctx;
    QOffscreenSurface surface;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;

private:
    static std::unique_ptr<QGuiApplication> makeApp(const char* programName)
    {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(programName), nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }
};

// GLUT for the scenes that draw its shapes and bitmap text; after the context.
inline void initGlut(const char* programName)
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programName), nullptr};
    glutInit(&argc, argv);
}

} // namespace velm4bench
