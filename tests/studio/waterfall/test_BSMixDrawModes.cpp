// The five draw modes over known surfaces: primitives counted with
// GL_FEEDBACK, colours and sides checked by pixels, and a PNG of each mode
// over a ridge written for review (build/tests/bsmix-mode-*.png).
#include "studio/waterfall/NQ3DSpectrumDrawModes.h"

#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/MaterialPresets.h"
#include "studio/glkit/WaveMeshShading.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"
#include "studio/waterfall/StripWalk.h"

#include "BsmixGLTest.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using studio::NQ3DSpectrum;
using studio::NQ3DSpectrumMesh;

void setPosit(float v)
{
    NQ3DSpectrum::sharedNQ3DSpectrum().writeMesh([v](auto& posit, auto&, auto&) {
        for (auto& row : posit)
            for (float& h : row)
                h = v;
    });
}

class BSMixDrawModeTest : public bsmixtest::BsmixGLTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BsmixGLTest::SetUp());
        NQ3DSpectrum::sharedNQ3DSpectrum().initPosition();
        studio::reInitColorX();
        studio::grid = 64;
        studio::DrawBothside = 1;
        studio::setBSMaterialX = 3;
        NQ3DSpectrumMesh::shared().getTexCoords();
    }

    void normals(int s)
    {
        NQ3DSpectrumMesh::shared().getFaceNorms(s);
        NQ3DSpectrumMesh::shared().getVertNorms();
    }

    // Lit by light 0's ambient alone, so a lit pixel shows the material's
    // ambient colour.
    static void ambientOnlyLight()
    {
        const float none[4] = {0, 0, 0, 1}, full[4] = {1, 1, 1, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
        glLightfv(GL_LIGHT0, GL_AMBIENT, full);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, none);
        glLightfv(GL_LIGHT0, GL_SPECULAR, none);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
    }

    // Both passes of material preset 3, lit, depth test LEQUAL, culling on.
    static void litCulledBothPasses()
    {
        studio::DrawBothside = 1;
        studio::setBSMaterialX = 3;
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
    }

    // Surface 0 the plain way, as the smooth mode's arrays must draw it: both
    // passes, strip by strip, vertex by vertex, preset 5 on the last strip;
    // texture mode 0 colours by ramp 1 at the given offset.
    static void everyStrip(int textureMode, float offset)
    {
        const NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
        static studio::MeshHeights z;
        NQ3DSpectrumMesh::surfaceSnapshot(0, z);
        studio::setMaterial(studio::setBSMaterialX);
        for (int pass = 0; pass < 2; ++pass)
            for (int r = 0; r < 63; ++r) {
                if (pass == 1 && r == 62)
                    studio::setMaterial(5);
                glBegin(GL_TRIANGLE_STRIP);
                for (int c = 0; c < 64; ++c)
                    for (int row : {pass == 1 ? r + 1 : r, pass == 1 ? r : r + 1}) {
                        if (textureMode == 0)
                            studio::sirel_CtextureNX(static_cast<int>(10.0f * z[row][c] + offset), 1);
                        glNormal3fv(mesh.vertNorms[row][c]);
                        glVertex3f(static_cast<float>(row), static_cast<float>(c), z[row][c]);
                    }
                glEnd();
            }
        studio::setMaterial(studio::setBSMaterialX);
    }

    // The mesh point (row, column) in the top view's normalised coordinates.
    static QColor pixelAt(const QImage& img, float row, float column)
    {
        return at(img, (row + 1) / 66.0 * 2 - 1, (column + 1) / 66.0 * 2 - 1);
    }
};

TEST_F(BSMixDrawModeTest, SmoothDrawsSixtyThreeStripsWhateverTheGrid)
{
    normals(0);
    topView();
    for (int both : {0, 1})
        for (int g : {64, 16}) {
            studio::DrawBothside = both;
            studio::grid = g;
            const auto f = record([] { studio::drawSmoothShaded(0, 0, 0, 0, 1, 1); });
            EXPECT_EQ(f.polygons, (both ? 2 : 1) * 63 * 2 * (g - 1)) << both << " " << g;
        }
    // Surfaces beyond the table and negative numbers draw nothing.
    for (int s : {28, 29, -1})
        EXPECT_EQ(record([s] { studio::drawSmoothShaded(s, 0, 0, 0, 1, 1); }).polygons, 0) << s;
}

TEST_F(BSMixDrawModeTest, SmoothColourComesFromTheRampAtOffsetLevel)
{
    setPosit(2.5f);
    normals(0);
    studio::setBSMaterialX = 1;
    studio::DrawBothside = 0;
    studio::ColorOffsetBSMixSliderX = 35.0f;
    topView();
    ambientOnlyLight();
    struct Case { float pcolor; int r, g, b; };
    // Level trunc(10 x 2.5 + 35) = 60 reads entry 61: ramp 1 (0, 24/57, 32/57),
    // ramp 2 (32/57, 24/57, 0).
    const Case cases[] = {{1.0f, 0, 107, 143}, {2.9f, 143, 107, 0}};
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        studio::drawSmoothShaded(0, 0, 0, 0, c.pcolor, 1);
        const QColor px = pixelAt(fbo->toImage(), 30, 30);
        EXPECT_TRUE(near(px, c.r, c.g, c.b, 3)) << c.pcolor << " " << px.red() << "," << px.green() << "," << px.blue();
    }
}

// The smooth mode hands its vertices over as arrays: whatever preset and
// colouring, it leaves the current colour, the colour-material setting, the
// client arrays and a bound buffer object as it found them, and still draws
// its ramp colour with a buffer object bound.
TEST_F(BSMixDrawModeTest, SmoothModeLeavesTheColourStateAndBuffersAsFound)
{
    setPosit(2.5f);
    normals(0);
    studio::ColorOffsetBSMixSliderX = 35.0f;
    topView();
    ambientOnlyLight();
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    const GLfloat colour[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    for (int preset : {1, 3, 5})
        for (int textureMode : {0, 1, 2}) {
            studio::setBSMaterialX = preset;
            studio::setMaterial(5); // as the last strip leaves the setting
            studio::setMaterial(preset);
            glColor4fv(colour);
            const GLboolean tracking = glIsEnabled(GL_COLOR_MATERIAL);
            GLint face = 0, parameter = 0;
            glGetIntegerv(GL_COLOR_MATERIAL_FACE, &face);
            glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &parameter);
            while (glGetError() != GL_NO_ERROR) {
            }
            glClear(GL_COLOR_BUFFER_BIT);
            studio::drawSmoothShaded(0, textureMode, 0, 0, 1, 1);
            const std::string where = "preset " + std::to_string(preset) + " mode " + std::to_string(textureMode);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << where;
            GLfloat now[4];
            glGetFloatv(GL_CURRENT_COLOR, now);
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(now[k], colour[k]) << where;
            EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL), tracking) << where;
            GLint nowFace = 0, nowParameter = 0, bound = 0;
            glGetIntegerv(GL_COLOR_MATERIAL_FACE, &nowFace);
            glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &nowParameter);
            glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
            EXPECT_EQ(nowFace, face) << where;
            EXPECT_EQ(nowParameter, parameter) << where;
            EXPECT_EQ(bound, static_cast<GLint>(buffer)) << where;
            for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY})
                EXPECT_FALSE(glIsEnabled(array)) << where;
            if (preset == 1 && textureMode == 0) {
                // Ramp 1, entry 61 (as above).
                const QColor px = pixelAt(fbo->toImage(), 30, 30);
                EXPECT_TRUE(near(px, 0, 107, 143, 3)) << px.red() << "," << px.green() << "," << px.blue();
            }
        }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
}

TEST_F(BSMixDrawModeTest, PresetFiveMarksTheLastStripOfTheLastPass)
{
    setPosit(0.0f);
    normals(0);
    topView();
    ambientOnlyLight();
    glEnable(GL_CULL_FACE);
    glColor3f(1, 0, 0); // the glow's ambient follows the current colour
    for (int both : {0, 1}) {
        studio::DrawBothside = both;
        glClear(GL_COLOR_BUFFER_BIT);
        studio::drawSmoothShaded(0, 2, 0, 0, 1, 1);
        const QImage img = fbo->toImage();
        const bool marked = pixelAt(img, 62.5f, 30) != pixelAt(img, 30.5f, 30);
        // Seen from above, the back pass is culled.
        EXPECT_EQ(marked, both == 0) << both;
    }
}

// With faces culled the smooth mode leaves out what GL would cull anyway:
// the picture stays the one every strip drawn vertex by vertex gives, seen
// from above, from below, edge-on and from within the mesh (corners behind
// the eye), coloured by power and plain, whichever vertex provokes.
TEST_F(BSMixDrawModeTest, SmoothModeWithCullingDrawsWhatEveryStripDraws)
{
    // Rough ground with folds: ridges, a cliff and a pit.
    NQ3DSpectrum::sharedNQ3DSpectrum().writeMesh([](auto& posit, auto&, auto&) {
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 64; ++j)
                posit[i][j] = 4.0f * std::sin(0.7f * static_cast<float>(i)) * std::cos(0.45f * static_cast<float>(j)) +
                              (i > 40 && j < 20 ? 12.0f : 0.0f) - (std::abs(i - 20) + std::abs(j - 44) < 5 ? 9.0f : 0.0f);
    });
    normals(0);
    studio::ColorOffsetBSMixSliderX = 20.0f;
    litCulledBothPasses();
    struct View { const char* what; float distance, tilt, turn; };
    const View views[] = {{"above", 110, 55, 20}, {"below", 110, 125, 200}, {"edge-on", 110, 89.7f, 0},
                          {"grazing", 110, 86, 35}, {"within", 6, 80, 45}};
    // Either provoking-vertex convention: each splits strips its own way.
    for (GLenum convention : {GL_LAST_VERTEX_CONVENTION, GL_FIRST_VERTEX_CONVENTION})
        for (const View& v : views)
            for (int textureMode : {0, 2}) {
                glProvokingVertex(convention);
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glFrustum(-0.5, 0.5, -0.5, 0.5, 1.0, 400.0);
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
                glTranslatef(0, 0, -v.distance);
                glRotatef(-v.tilt, 1, 0, 0);
                glRotatef(v.turn, 0, 0, 1);
                glTranslatef(-32, -32, 0);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                studio::drawSmoothShaded(0, textureMode, 0, 0, 1, 1);
                const QImage drawn = fbo->toImage();
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                everyStrip(textureMode, 20.0f);
                const QImage plain = fbo->toImage();
                EXPECT_TRUE(drawn == plain) << v.what << ", texture mode " << textureMode << ", convention "
                                            << (convention == GL_FIRST_VERTEX_CONVENTION ? "first" : "last");
                int lit = 0;
                for (int y = 0; y < kSize; y += 2)
                    for (int x = 0; x < kSize; x += 2)
                        lit += qAlpha(plain.pixel(x, y)) > 0;
                EXPECT_GT(lit, 200) << v.what << " shows the surface";
            }
    glProvokingVertex(GL_LAST_VERTEX_CONVENTION);
    glDisable(GL_CULL_FACE);
}

// Where the mesh leaves the view the driver clips, and a draw holding a
// strip it clips culls edge-on triangles by the clipper's own arithmetic:
// seen straight down on spikes that cross the view's side, in a full-size
// window, the picture stays the one every strip drawn vertex by vertex gives.
TEST_F(BSMixDrawModeTest, SmoothModeKeepsStripsTheDriverClipsApart)
{
    NQ3DSpectrum::sharedNQ3DSpectrum().writeMesh([](auto& posit, auto&, auto&) {
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 64; ++j)
                posit[i][j] = (i * 7 + j * 3) % 11 == 0 ? 30.0f : 0.0f;
    });
    normals(0);
    studio::ColorOffsetBSMixSliderX = 0.0f;
    litCulledBothPasses();
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    QOpenGLFramebufferObject window(1280, 800, format);
    ASSERT_TRUE(window.bind());
    glViewport(0, 0, 1280, 800);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double t = std::tan(25.0 * M_PI / 180.0);
    glFrustum(-1.6 * t, 1.6 * t, -t, t, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -90);
    glRotatef(20, 0, 0, 1);
    glTranslatef(-32, -32, 0);
    for (int textureMode : {0, 2}) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        studio::drawSmoothShaded(0, textureMode, 0, 0, 1, 1);
        const QImage drawn = window.toImage();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        everyStrip(textureMode, 0.0f);
        EXPECT_TRUE(drawn == window.toImage()) << "texture mode " << textureMode;
    }
    glDisable(GL_CULL_FACE);
    ASSERT_TRUE(fbo->bind());
}

TEST_F(BSMixDrawModeTest, PercentRules)
{
    struct Case { int s, towBrain, shapeC; float H; int pct; };
    const Case cases[] = {
        {1, 0, 0, 3.0f, 70},   {2, 0, 0, 3.0f, 60},   {1, 0, 0, 12.0f, -20}, {2, 0, 0, 12.0f, 240},
        {0, 0, 6, 3.0f, 60},   {0, 0, 7, 3.0f, 60},   {0, 0, 8, 3.0f, 70},   {20, 0, 6, 3.0f, 60},
        {12, 0, 6, 3.0f, 60},  {12, 1, 8, 3.0f, 60},  {3, 1, 0, 3.0f, 70},   {3, 0, 0, 3.0f, 60},
        {13, 0, 0, 3.0f, 70},  {13, 1, 0, 3.0f, 70},  {15, 1, 0, 3.0f, 60},  {15, 0, 0, 3.0f, 70},
        {25, 1, 0, 3.0f, 60},  {23, 1, 0, 3.0f, 70},
    };
    for (const Case& c : cases)
        EXPECT_EQ(studio::smoothShadedPercent(c.s, c.towBrain, c.shapeC, c.H), c.pct)
            << c.s << " " << c.towBrain << " " << c.shapeC << " " << c.H;
}

TEST_F(BSMixDrawModeTest, WireframeDrawsEveryRowAndColumn)
{
    studio::grid = 16;
    topView();
    for (int s : {3, 8, 9, 18}) {
        const auto f = record([s] { studio::drawWireframe(s); });
        // 16 row lines and 16 column lines of 15 segments each.
        EXPECT_EQ(f.lines, 32 * 15) << s;
    }
    for (int s : {20, 30, -1})
        EXPECT_EQ(record([s] { studio::drawWireframe(s); }).lines, 0) << s;
    float c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[1], 1.0f);
}

TEST_F(BSMixDrawModeTest, FlatModeShadesEachTriangleWithOneColour)
{
    // Rough ground: neighbouring vertex normals differ a lot.
    NQ3DSpectrum::sharedNQ3DSpectrum().writeMesh([](auto& posit, auto&, auto&) {
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 64; ++j)
                posit[i][j] = static_cast<float>((i * 7 + j * 13) % 5) * 0.4f;
    });
    normals(0);
    // Zoom onto cell (20, 20); triangle 0 is its lower-left half.
    orthoView(20, 21, 20, 21, -200, 200);
    const float none[4] = {0, 0, 0, 1}, full[4] = {1, 1, 1, 1}, dir[4] = {0.3f, 0.5f, 1, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, full);
    glLightfv(GL_LIGHT0, GL_POSITION, dir);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    studio::setMaterial(1);
    const auto sameInTriangle = [this] {
        const QImage img = fbo->toImage();
        return at(img, -0.8, -0.8) == at(img, 0.1, -0.7) && at(img, -0.8, -0.8) == at(img, -0.7, 0.1);
    };
    glShadeModel(GL_SMOOTH);
    glClear(GL_COLOR_BUFFER_BIT);
    studio::drawTextured(0); // smooth, with vertex normals: the colour varies
    EXPECT_FALSE(sameInTriangle());
    glClear(GL_COLOR_BUFFER_BIT);
    studio::drawFlatShaded(0);
    EXPECT_TRUE(sameInTriangle());

    topView();
    EXPECT_EQ(record([] { studio::drawFlatShaded(0); }).polygons, 63 * 126);
    GLint shade = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(shade, GL_SMOOTH);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(BSMixDrawModeTest, HiddenLineDrawsItsMeshInTheFillPass)
{
    studio::grid = 16;
    topView();
    const auto f = record([] { studio::drawHiddenLine(0); });
    EXPECT_EQ(f.polygons, 15 * 30);
    EXPECT_EQ(f.lines, 0) << "the mesh comes from the fill's fragments";
    EXPECT_EQ(record([] { studio::drawHiddenLine(25); }).polygons, 0);
    // A line mode left by earlier drawing neither shows nor stays.
    studio::grid = 64;
    clearFrame();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    studio::drawHiddenLine(0);
    GLint mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    EXPECT_EQ(mode[1], GL_FILL);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    // Pixels (x, y from the bottom left) at 66/256 mesh units each: white
    // within half a pixel of an edge, the fill colour elsewhere.
    struct Case {
        int x, y;
        bool mesh;
        const char* where;
    };
    const Case cases[] = {{59, 63, false, "inside a cell"},
                          {27, 63, true, "0.35 px from row 6"},
                          {59, 27, true, "0.35 px from column 6"},
                          {60, 67, true, "on the diagonal row + column = 31"}};
    const QImage img = fbo->toImage();
    for (const Case& c : cases) {
        const QColor p = img.pixelColor(c.x, kSize - 1 - c.y);
        EXPECT_TRUE(c.mesh ? near(p, 255, 255, 255, 2) : near(p, 204, 51, 204, 2))
            << c.where << ": " << p.name().toStdString();
    }
}

// Close over a ridge with back faces culled: the picture of the other wave
// meshes' fill-then-edges passes, but for a few pixels where a 1-pixel line
// and the half-pixel rule round apart (the outline shows inside the fill).
// From below, a flat surface is culled whole, edges included.
TEST_F(BSMixDrawModeTest, HiddenLineLooksAsFillThenEdges)
{
    NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
    mesh.mainNewave();
    mesh.resetn(3);
    studio::MeshHeights z;
    const auto twoPasses = [&z] {
        studio::drawHiddenLinePasses([&z] {
            studio::stripWalk(63, 64, false, [&z](int, int row, int j) {
                glVertex3f(static_cast<float>(row), static_cast<float>(j), z[row][j]);
            });
        });
    };
    const auto frame = [this](bool below, const std::function<void()>& draw) {
        clearFrame();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-20, 20, -20, 20, -200, 200);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(below ? 120 : -60, 1, 0, 0);
        glRotatef(-30, 0, 0, 1);
        glTranslatef(-50, -32, 0);
        glScalef(1, 1, 2);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        draw();
        return fbo->toImage();
    };
    ASSERT_TRUE(NQ3DSpectrumMesh::surfaceSnapshot(0, z));
    const QImage one = frame(false, [] { studio::drawHiddenLine(0); });
    const QImage two = frame(false, twoPasses);
    one.save(QStringLiteral(VELM4_BINARY_DIR "/tests/bsmix-hidden-line.png"));
    int drawn = 0, differ = 0, whiteOne = 0, whiteTwo = 0, fillOne = 0, fillTwo = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const QColor a = one.pixelColor(x, y), b = two.pixelColor(x, y);
            drawn += a != Qt::black;
            differ += a != b;
            whiteOne += near(a, 255, 255, 255, 2);
            whiteTwo += near(b, 255, 255, 255, 2);
            fillOne += near(a, 204, 51, 204, 2);
            fillTwo += near(b, 204, 51, 204, 2);
        }
    ASSERT_GT(drawn, kSize * kSize / 2);
    EXPECT_EQ(whiteOne + fillOne, drawn);
    EXPECT_GT(fillOne, drawn / 3);
    EXPECT_LT(differ, drawn / 50);
    EXPECT_NEAR(whiteOne, whiteTwo, whiteTwo / 20);
    EXPECT_NEAR(fillOne, fillTwo, fillTwo / 20);

    setPosit(1.0f);
    ASSERT_TRUE(NQ3DSpectrumMesh::surfaceSnapshot(0, z));
    const std::function<void()> draws[] = {[] { studio::drawHiddenLine(0); }, twoPasses};
    for (const auto& draw : draws) {
        const QImage below = frame(true, draw);
        int shown = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                shown += below.pixelColor(x, y) != Qt::black;
        EXPECT_EQ(shown, 0) << "a culled triangle takes its edges with it";
    }
}

TEST_F(BSMixDrawModeTest, TexturedShowsTheImageFromAboveAndBelow)
{
    normals(0);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    const unsigned char red[4 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    topView();
    glEnable(GL_CULL_FACE);
    for (bool below : {false, true}) {
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        if (below) {
            glTranslatef(0, 64, 0);
            glRotatef(180, 1, 0, 0);
        }
        studio::drawTextured(0);
        EXPECT_TRUE(near(pixelAt(fbo->toImage(), 30, 30), 255, 0, 0)) << below;
    }
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glDeleteTextures(1, &tex);
}

TEST_F(BSMixDrawModeTest, PicturesOfEachModeOverARidge)
{
    NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
    mesh.mainNewave();
    mesh.resetn(3);
    normals(0);
    const QString dir = QStringLiteral(VELM4_BINARY_DIR "/tests");
    QDir().mkpath(dir);
    for (int mode = 0; mode <= 4; ++mode) {
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-50, 50, -50, 50, -200, 200);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(-60, 1, 0, 0);
        glRotatef(-30, 0, 0, 1);
        glTranslatef(-32, -32, 0);
        glScalef(1, 1, 2);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        studio::setDisplayn(mode);
        const float lightPos[4] = {0.3f, 0.4f, 1, 0}, dim[4] = {0.2f, 0.2f, 0.2f, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, lightPos);
        glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
        studio::setMaterial(studio::setBSMaterialX); // as the surface dispatch does
        switch (mode) {
        case 0: studio::drawWireframe(0); break;
        case 1: studio::drawHiddenLine(0); break;
        case 2: studio::drawFlatShaded(0); break;
        case 3: studio::drawSmoothShaded(0, 0, 0, 0, 1, 1); break;
        case 4: studio::drawTextured(0); break;
        }
        const QImage img = fbo->toImage();
        EXPECT_TRUE(img.save(dir + QStringLiteral("/bsmix-mode-%1.png").arg(mode)));
        int lit = 0;
        for (int y = 0; y < img.height(); y += 4)
            for (int x = 0; x < img.width(); x += 4)
                lit += img.pixelColor(x, y) != QColor(0, 0, 0);
        EXPECT_GT(lit, 50) << mode;
    }
}

} // namespace
