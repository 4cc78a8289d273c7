// The smooth-shaded and textured meshes drawn from vertex arrays against the
// same strips drawn vertex by vertex with a per-vertex material, forward and
// reversed: the pixels and the colour, material and normal left behind must be
// the same, also where the forward strips are left out as hidden.
#include "plugins/solid/MeshDraw.h"
#include "plugins/solid/MeshStrips.h"

#include "tests/support/OffscreenGL.h"

#include <gtest/gtest.h>

#include <QImage>

#include <GL/gl.h>

#include <cmath>
#include <memory>

using namespace velmsolid;

namespace {

struct DrawCase {
    const char* name;
    int mode;          // 3 smooth, 4 textured
    double colourMode; // 0..5 power, 6.. frequency
    bool lit;
    bool portColours;
    int grid;
    bool depthTest;    // off: the drawing order decides
    double tilt;       // degrees about x
    bool forwardHidden;
    float spike = 0.0f; // a flat mesh with one vertex raised this high; 0: rolling hills
};

const DrawCase kCases[] = {
    {"PowerLit", 3, 1.0, true, false, 64, true, 55, false},
    {"PowerUnlit", 3, 2.0, false, false, 64, true, 55, false},
    {"PortColourUnlit", 3, 0.0, false, true, 64, true, 55, false},
    {"PortColourLit", 3, 0.0, true, true, 42, true, 55, false},
    {"FrequencyLit", 3, 7.0, true, false, 32, true, 55, false},
    {"FrequencyPortUnlit", 3, 6.0, false, true, 64, true, 55, false},
    {"TexturedLit", 4, 1.0, true, false, 64, true, 55, false},
    // Without a depth test the reversed strips paint over the forward ones.
    {"FacingNoDepth", 3, 1.0, false, false, 64, false, 0, true},
    {"TiltedNoDepth", 3, 6.0, true, false, 64, false, 35, true},
    {"TexturedNoDepth", 4, 1.0, false, false, 42, false, 30, true},
    // Seen at a slant, hills fold over the valleys behind them and some cells
    // are no longer convex on the screen: both directions drawn.
    {"FoldedNoDepth", 3, 1.0, false, false, 64, false, 55, false},
    {"SteepNoDepth", 4, 1.0, true, false, 64, false, 65, false},
    // One raised vertex on the edge thrown over its neighbours: cells that are
    // not convex, where the forward strips show beside the reversed ones.
    {"SpikeNoDepth", 3, 1.0, false, false, 16, false, 60, false, 12.0f},
};

class MeshDrawTest : public velm4test::OffscreenGLTest, public ::testing::WithParamInterface<DrawCase> {
protected:
    static void SetUpTestSuite() { velm4test::startGuiApp("velmsolid_draw_test"); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OffscreenGLTest::SetUp());
        griddb = GetParam().grid;
        reInitColorXZNb();
        surface = std::make_unique<MeshSurface>(MeshSurface::Edition::Solid, 1);
        surface->getTexCoordsdb();
        SpringMesh& m = surface->mesh(0);
        for (int i = 0; i < kMaxGrid; ++i)
            for (int j = 0; j < kMaxGrid; ++j)
                m.positdb[i][j] =
                    GetParam().spike > 0.0f ? 0.0f : 6.0f * std::sin(i * 0.21f) * std::cos(j * 0.17f);
        m.positdb[7][GetParam().grid - 1] += GetParam().spike;
        colours.powerColor1 = Rgba{{1.0f, 0.5f, 0.0f, 0.7f}};
        colours.frequencyColor1 = Rgba{{0.0f, 1.0f, 0.5f, 1.0f}};
        if (!GetParam().portColours)
            colours = DrawColours{};
        // A 4 x 4 checker texture for the textured mode.
        const unsigned char texels[16][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0},
                                             {0, 255, 255}, {255, 0, 255}, {90, 90, 90}, {255, 255, 255},
                                             {10, 200, 60}, {200, 10, 60}, {60, 10, 200}, {0, 0, 0},
                                             {128, 64, 32}, {32, 64, 128}, {64, 128, 32}, {250, 250, 10}};
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    }

    void TearDown() override
    {
        glDeleteTextures(1, &texture);
        griddb = 64;
        OffscreenGLTest::TearDown();
    }

    void begin()
    {
        clearFrame();
        if (GetParam().depthTest)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL); // the reversed strips show where they meet the forward ones
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotated(GetParam().tilt, 1, 0, 0);
        glRotated(25, 0, 1, 0);
        const double k = 1.2 / griddb;
        glScaled(k, k, k);
        glTranslated(-griddb / 2.0, -griddb / 2.0, 0);
        setDisplaydb(*surface, GetParam().mode);
        if (GetParam().lit) {
            glEnable(GL_LIGHT0);
            const GLfloat position[4] = {0.3f, 0.5f, 1.0f, 0.0f};
            const GLfloat diffuse[4] = {0.6f, 0.5f, 0.4f, 1.0f};
            glLightfv(GL_LIGHT0, GL_POSITION, position);
            glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        } else {
            glDisable(GL_LIGHTING);
        }
        // A known state before each draw, so what the draw leaves shows.
        glColor4f(0.3f, 0.3f, 0.3f, 1.0f);
        glNormal3f(0.0f, 0.0f, 1.0f);
        glTexCoord2f(0.0f, 0.0f);
        const GLfloat grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, grey);
    }

    // What one draw leaves: the picture, then the state a later draw meets.
    struct Result {
        QImage image;
        GLfloat colour[4], diffuse[4], ambient[4], backDiffuse[4], normal[4], texCoord[4];
        GLboolean colourMaterial;
    };

    Result end()
    {
        Result r;
        glGetFloatv(GL_CURRENT_COLOR, r.colour);
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, r.diffuse);
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, r.ambient);
        glGetMaterialfv(GL_BACK, GL_DIFFUSE, r.backDiffuse);
        glGetFloatv(GL_CURRENT_NORMAL, r.normal);
        r.normal[3] = 0;
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, r.texCoord);
        r.colourMaterial = glIsEnabled(GL_COLOR_MATERIAL);
        glDisable(GL_LIGHT0);
        glFinish();
        r.image = fbo->toImage().convertToFormat(QImage::Format_ARGB32);
        return r;
    }

    // The strips vertex by vertex, each vertex with its colouring's colour and
    // material, as a fixed-function program draws them.
    void drawReference()
    {
        const SpringMesh& m = surface->mesh(0);
        const DrawCase& p = GetParam();
        const int g = griddb;
        const SmoothColouring sc = smoothColouring(p.colourMode);
        auto vertex = [&](int i, int j) {
            if (p.mode == 3) {
                const double h = m.positdb[i][j];
                applyVertexColour(sc.selector == 0
                                      ? powerColouring(static_cast<int>(h * 10.0 + 50.0),
                                                       static_cast<int>(sc.pColor), &colours.powerColor1)
                                      : frequencyColouring(8 * j, 100 - static_cast<int>(h * 10.0),
                                                           static_cast<int>(sc.fColor), &colours.frequencyColor1));
            } else {
                glTexCoord2fv(m.texCoordsdb[i][j]);
            }
            glNormal3fv(m.vertNormsdb[i][j]);
            glVertex3f(static_cast<float>(i), static_cast<float>(j), m.positdb[i][j]);
        };
        getFaceNormsdb(surface->mesh(0));
        getVertNormsdb(surface->mesh(0));
        if (p.mode == 4) {
            glColor4f(1, 1, 1, 1);
            glEnable(GL_TEXTURE_2D);
        }
        for (bool reversed : {false, true})
            for (int i = 0; i < g - 1; ++i) {
                glBegin(GL_TRIANGLE_STRIP);
                for (int j = 0; j < g; ++j) {
                    vertex(reversed ? i + 1 : i, j);
                    vertex(reversed ? i : i + 1, j);
                }
                glEnd();
            }
        glDisable(GL_TEXTURE_2D);
    }

    std::unique_ptr<MeshSurface> surface;
    DrawColours colours;
    GLuint texture = 0;
};

TEST_P(MeshDrawTest, ArraysDrawWhatPerVertexMaterialsDraw)
{
    begin();
    drawReference();
    const Result expected = end();

    begin();
    {
        const MeshStrips strips(surface->mesh(0), nullptr, false);
        EXPECT_EQ(strips.reversedHidesForward(), GetParam().forwardHidden);
    }
    drawMeshMode(*surface, 0, GetParam().mode, GetParam().colourMode, colours);
    const Result actual = end();

    int differing = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            differing += expected.image.pixel(x, y) != actual.image.pixel(x, y);
    EXPECT_EQ(differing, 0);
    int lit = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            lit += qGray(actual.image.pixel(x, y)) > 0;
    EXPECT_GT(lit, kSize * kSize / 8) << "the mesh must fill a good part of the frame";
    for (int n = 0; n < 4; ++n) {
        EXPECT_FLOAT_EQ(actual.colour[n], expected.colour[n]) << n;
        EXPECT_FLOAT_EQ(actual.diffuse[n], expected.diffuse[n]) << n;
        EXPECT_FLOAT_EQ(actual.ambient[n], expected.ambient[n]) << n;
        EXPECT_FLOAT_EQ(actual.backDiffuse[n], expected.backDiffuse[n]) << n;
        EXPECT_FLOAT_EQ(actual.normal[n], expected.normal[n]) << n;
        EXPECT_FLOAT_EQ(actual.texCoord[n], expected.texCoord[n]) << n;
    }
    EXPECT_EQ(actual.colourMaterial, GL_FALSE);
}

INSTANTIATE_TEST_SUITE_P(Modes, MeshDrawTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DrawCase>& i) { return std::string(i.param.name); });

} // namespace
