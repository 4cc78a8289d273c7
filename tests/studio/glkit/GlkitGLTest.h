// Offscreen compatibility context for the kit tests, with helpers that read
// material and matrix state back.
#pragma once

#include "tests/support/OffscreenGL.h"

#include <GL/gl.h>

#include <array>

namespace glkittest {

class GlkitGLTest : public velm4test::OffscreenGLTest {
protected:
    void SetUp() override
    {
        velm4test::startGuiApp("glkit_test");
        ASSERT_NO_FATAL_FAILURE(OffscreenGLTest::SetUp());
    }

    static std::array<float, 4> material(GLenum face, GLenum what)
    {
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

    static int modelViewDepth()
    {
        GLint d = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &d);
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
