// Offscreen compatibility context for the kit tests, with helpers that read
// material and matrix state back.
#pragma once

#include "tests/support/OffscreenGL.h"

#include <GL/gl.h>

#include <array>

namespace glkittest {

// Base for tests that draw or set state in a real context and read it back through the static
// helpers.
class GlkitGLTest : public velm4test::OffscreenGLTest {
protected:
    void SetUp() override
    {
        velm4test::startGuiApp("glkit_test");
        // A fatal failure inside the base SetUp returns only from that function; the macro makes
        // this one stop as well.
        ASSERT_NO_FATAL_FAILURE(OffscreenGLTest::SetUp());
    }

    static std::array<float, 4> material(GLenum face, GLenum what)
    {
        // A query that fails leaves the array untouched, so -9 in a result points to a bad face or
        // name.
        std::array<float, 4> v{-9, -9, -9, -9};
        glGetMaterialfv(face, what, v.data());
        return v;
    }

    static std::array<float, 4> currentColour()
    {
        std::array<float, 4> v{};
        glGetFloatv(GL_CURRENT_COLOR, v.data());
        return v;
    }

    // The overlay state: pixels, origin top left, y down.
    static void overlaySpace()
    {
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Bottom is kSize and top is 0, which turns y downwards.
        glOrtho(0, kSize, kSize, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        // Expects colours already multiplied by their alpha.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_RECTANGLE);
        glColor4f(1, 1, 1, 1);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    static int modelViewDepth()
    {
        GLint d = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &d);
        // The count includes the base matrix, so it is 1 when nothing has been pushed.
        return d;
    }
};

inline void expectRgba(const std::array<float, 4>& v, float r, float g, float b, float a,
                       float tol = 1e-3f)
{
    EXPECT_NEAR(v[0], r, tol);
    EXPECT_NEAR(v[1], g, tol);
    EXPECT_NEAR(v[2], b, tol);
    EXPECT_NEAR(v[3], a, tol);
}

} // namespace glkittest
