// Offscreen GL for tests that draw: a compatibility-profile 2.1 context,
// current on an offscreen surface, drawing into a 256 x 256 FBO with depth.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <cstdlib>
#include <memory>

namespace velm4test {

// The process's GUI application, made on first use; it lives to the end.
inline QGuiApplication* startGuiApp(const char* programName)
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programName), nullptr};
    if (auto* app = qobject_cast<QGuiApplication*>(QGuiApplication::instance()))
        return app;
    return new QGuiApplication(argc, argv);
}

class OffscreenGLTest : public ::testing::Test {
protected:
    static constexpr int kSize = 256;

    void SetUp() override
    {
        QSurfaceFormat fmt;
        fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
        fmt.setVersion(2, 1);
        fmt.setDepthBufferSize(24);
        gl = std::make_unique<QOpenGLContext>();
        gl->setFormat(fmt);
        ASSERT_TRUE(gl->create());
        surface = std::make_unique<QOffscreenSurface>();
        surface->setFormat(gl->format());
        surface->create();
        ASSERT_TRUE(gl->makeCurrent(surface.get()));
        QOpenGLFramebufferObjectFormat ff;
        ff.setAttachment(QOpenGLFramebufferObject::Depth);
        fbo = std::make_unique<QOpenGLFramebufferObject>(kSize, kSize, ff);
        ASSERT_TRUE(fbo->bind());
    }

    void TearDown() override
    {
        fbo.reset();
        if (gl)
            gl->doneCurrent();
    }

    // A new frame over the whole FBO: opaque black, depth cleared.
    static void clearFrame()
    {
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Pixel of a frame read back from the FBO at normalised device
    // coordinates (x, y).
    static QColor at(const QImage& img, double x, double y)
    {
        const int px = static_cast<int>((x + 1.0) / 2.0 * kSize);
        const int py = kSize - 1 - static_cast<int>((y + 1.0) / 2.0 * kSize);
        return img.pixelColor(px, py);
    }

    static bool near(const QColor& c, int r, int g, int b, int tol = 4)
    {
        return std::abs(c.red() - r) <= tol && std::abs(c.green() - g) <= tol &&
               std::abs(c.blue() - b) <= tol;
    }

    std::unique_ptr<QOpenGLContext> gl;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
};

} // namespace velm4test
