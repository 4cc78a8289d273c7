// The underwater floor's wave mesh: its starting state, the button resets
// and the sphere-mapping toggle, in an offscreen GL context.
#include "studio/graphs/UnderwaterWaveMesh.h"

#include "../../support/OffscreenGL.h"

#include <GL/gl.h>

#include <cmath>

using namespace studio;

using UnderwaterWaveMeshTest = velm4test::OffscreenGLTest;

TEST_F(UnderwaterWaveMeshTest, FirstResetLaysTheWedge)
{
    // Before any set-up or reset the current shape is 7.
    EXPECT_EQ(meshW.grid, 17);
    setdSizeW(2);
    resetdW(0);
    for (int i = 1; i < 41; ++i)
        for (int j = 1; j < 41; ++j)
            ASSERT_FLOAT_EQ(meshW.posit[i][j], i + j >= 40 ? 7.0f : 0.0f) << i << "," << j;
}

TEST_F(UnderwaterWaveMeshTest, SetUpButtonsAndSphereMapping)
{
    ASSERT_EQ(mainNewaveW(), 0);
    EXPECT_EQ(meshW.grid, 42);
    EXPECT_FLOAT_EQ(meshW.dt, 0.008f);
    EXPECT_FALSE(meshW.waving);
    for (int i = 0; i < 42; ++i)
        for (int j = 0; j < 42; ++j) {
            const bool border = i == 0 || j == 0 || i == 41 || j == 41;
            const double h = border ? 0.0 : (std::sin(2 * M_PI * i / 42) + std::sin(2 * M_PI * j / 42)) * 7;
            ASSERT_NEAR(meshW.posit[i][j], h, 1e-4) << i << "," << j;
        }
    // The first set-up turned sphere mapping on; the toggle turns it off.
    GLint mode = 0;
    EXPECT_EQ(envMapdW, 1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_DECAL);
    setOtherW(3);
    EXPECT_EQ(envMapdW, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);

    // Fly's spike, then the wave: its neighbours rise.
    resetdW(2);
    EXPECT_FLOAT_EQ(meshW.posit[21][21], 63.0f);
    godW();
    wavedW();
    EXPECT_GT(meshW.posit[20][21], 0.0f);
    EXPECT_GT(meshW.posit[22][22], 0.0f);
    // An unknown shape keeps the heights, stops the motion, zeroes the border.
    const float kept = meshW.posit[21][21];
    meshW.posit[0][7] = 1.0f;
    resetdW(12);
    EXPECT_FLOAT_EQ(meshW.posit[21][21], kept);
    EXPECT_FLOAT_EQ(meshW.veloc[20][21], 0.0f);
    EXPECT_FLOAT_EQ(meshW.posit[0][7], 0.0f);
    EXPECT_FALSE(meshW.waving);

    // One textured pass covers the view seen from above.
    glViewport(0, 0, kSize, kSize);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 41, 0, 41, -200, 200);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    resetdW(1);
    getFaceNormsW();
    getVertNormsW();
    drawTexturedW();
    glFinish();
    const QImage frame = fbo->toImage();
    EXPECT_TRUE(near(at(frame, 0.0, 0.0), 255, 255, 255));
}
