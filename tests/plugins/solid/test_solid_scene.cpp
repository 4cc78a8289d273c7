// The three-mesh scene: the channel table, and frames rendered offscreen into
// a compatibility-profile context and read back.
#include "plugins/solid/SolidScene.h"

#include "FakeFeedEngine.h"

#include "tests/support/OffscreenGL.h"

#include <gtest/gtest.h>

#include <QImage>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <tuple>

using namespace velmsolid;

namespace {

// One expected row of the channel table. `first` holds x and y alone, since the loop checks that
// the third component is zero for each row.
struct PlanCase {
    unsigned channel;
    std::vector<int> channels;
    int coherence;
    float first[2];
    std::vector<int> meshes;
};

TEST(ChannelPlan, EachChannelAnalysesMovesAndDraws)
{
    const PlanCase cases[] = {
        {0, {0}, 0, {-30.45f, 0}, {0}},
        {1, {1}, 0, {-30.45f, 0}, {0}},
        {2, {2}, 0, {-30.45f, 0}, {0}},
        {3, {3}, 0, {-30.45f, 0}, {0}},
        {4, {0, 1}, 0, {-30.45f, 26.47f}, {0, 1}},
        {5, {2, 3}, 0, {-30.45f, 26.47f}, {0, 1}},
        {6, {0, 1}, 1, {-30.45f, 0}, {2}},
        {7, {2, 3}, 1, {-30.45f, 0}, {2}},
        {8, {0, 1}, 0, {-30.45f, 26.47f}, {0, 1, 2}},
        {9, {2, 3}, 0, {-30.45f, 26.47f}, {0, 1, 2}},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.channel);
        const ChannelPlan* p = channelPlan(c.channel);
        ASSERT_NE(p, nullptr);
        // Building the vector from pointer and count compares length and order together, and
        // leaves table entries beyond the count out of the comparison.
        EXPECT_EQ(std::vector<int>(p->channels, p->channels + p->channelCount), c.channels);
        EXPECT_EQ(p->coherenceFlag, c.coherence);
        EXPECT_EQ(p->first[0], c.first[0]);
        EXPECT_EQ(p->first[1], c.first[1]);
        EXPECT_EQ(p->first[2], 0.0f);
        EXPECT_EQ(std::vector<int>(p->meshes, p->meshes + p->meshCount), c.meshes);
        // The moves add up from mesh to mesh. In channel 4 the first mesh sits at y 26.47, so the
        // second lands at 26.47 - 75.5 = -49.03.
        if (p->meshCount > 1) {
            EXPECT_EQ(p->between[0][1], -75.5f);
            EXPECT_EQ(p->between[0][0], 0.0f);
        }
        if (p->meshCount > 2) {
            EXPECT_EQ(p->between[1][0], -80.45f);
            EXPECT_EQ(p->between[1][1], 35.0f);
        }
    }
    // Channel 10 lies one past the last plan. The null result is what callers must test for before
    // they read a plan.
    EXPECT_EQ(channelPlan(10), nullptr);
    // The step scales grid units to screen units: at 0.0075 the 63 cells of a 64 grid span 0.4725.
    // An index outside the table, such as 9, gives the same 0.02 as index 2.
    EXPECT_EQ(solidScaleStep(3), 0.0075f);
    EXPECT_EQ(solidScaleStep(0), 0.04f);
    EXPECT_EQ(solidScaleStep(1), 0.03f);
    EXPECT_EQ(solidScaleStep(2), 0.02f);
    EXPECT_EQ(solidScaleStep(9), 0.02f);
}

TEST(SolidSceneLogic, ImageOutputModeSwitchesBetweenFeedAndSprings)
{
    // The grid size is a global, not part of the scene, so a value left by an earlier test would
    // move the vertices checked below.
    griddb = 64;
    FakeFeedEngine eng;
    auto scene = std::make_unique<SolidScene>();
    SolidInputs in;
    in.imageOutput = 8; // HILL
    scene->firstStart(eng, in);
    EXPECT_EQ(griddb, 64);
    EXPECT_EQ(scene->inputDisplaySize, 3.0);
    // The hill is highest here, about (1 + 1) * 64 / 6 = 21.3. The loose bound just tells it from
    // a flat mesh.
    EXPECT_GT(scene->surface.mesh(0).positdb[32][32], 1.0f);
    // Choosing FLAT after HILL: a flat mesh A with a zero border.
    scene->imageOutputChanged(8);
    scene->imageOutputChanged(0);
    EXPECT_EQ(scene->surface.mesh(0).positdb[32][32], 0.0f);
    // 10 resets nothing; the wave step then feeds the waterfall.
    scene->surface.mesh(0).positdb[5][5] = 2.0f;
    scene->imageOutputChanged(10);
    EXPECT_EQ(scene->surface.mesh(0).positdb[5][5], 2.0f);
    eng.ploopValue = 40;
    // Row 0 is border, which the reset shapes hold at zero, so a height of 7 in column 56 must
    // come from the waterfall and not from the springs.
    scene->wavednb(eng, 0, in);
    EXPECT_EQ(scene->surface.mesh(0).positdb[0][63 - 7], 7.0f);
    EXPECT_EQ(scene->surface.wavingdb, 1);
}

class SolidSceneRender : public velm4test::OffscreenGLTest {
protected:
    static void SetUpTestSuite()
    {
        velm4test::startGuiApp("velmsolid_scene_test");
    }

    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns from that function alone. The macro makes
        // this one return too, so nothing goes on without a context.
        ASSERT_NO_FATAL_FAILURE(OffscreenGLTest::SetUp());
        griddb = 64;
    }

    // One frame as the patch draws it: projection selected, colour set.
    QImage frame(SolidScene& scene, const SolidInputs& in, bool shiftProjection = false)
    {
        clearFrame();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Leaves the projection matrix selected, the state in which drawGL is then called.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (shiftProjection)
            glTranslated(0.5, 0.0, 0.0); // the host's own projection
        // Compared exactly, element by element: the scene may multiply its own projection on, but
        // has to hand back the very matrix it was given.
        GLdouble before[16], after[16];
        glGetDoublev(GL_PROJECTION_MATRIX, before);
        glColor4f(in.color.c[0], in.color.c[1], in.color.c[2], in.color.c[3]);
        scene.drawGL(eng, in);
        glGetDoublev(GL_PROJECTION_MATRIX, after);
        for (int n = 0; n < 16; ++n)
            EXPECT_EQ(before[n], after[n]) << "projection not restored";
        glFinish();
        return fbo->toImage();
    }

    static int litPixels(const QImage& img)
    {
        // The grey value is a weighted integer mean, so a dim blue vanishes in it: blue 6 alone
        // gives 6 * 5 / 32 = 0. Testing blue separately still counts such pixels.
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) > 0 || qBlue(img.pixel(x, y)) > 0)
                    ++n;
        return n;
    }

    // googletest builds a new fixture for each test, so the call log starts empty every time.
    FakeFeedEngine eng;
};

TEST_F(SolidSceneRender, SmoothShadedFlatMeshShowsPowerColourMapOne)
{
    auto scene = std::make_unique<SolidScene>();
    SolidInputs in; // channel 0, smooth shaded, colour mode 1
    in.imageOutput = 0; // flat springs: every height 0, level 50
    scene->firstStart(eng, in);
    scene->imageOutputChanged(0);
    const QImage img = frame(*scene, in);
    // Mesh A spans x (-30.85 .. 32.15) and y (-0.4 .. 62.6) times 0.0075.
    // Lit head-on by light 0 plus the global ambient 0.2: 1.2 x ramp 1 at
    // level 51 (without the light only the ambient's 0, 13, 38 would show).
    const QColor c = at(img, 0.0, 0.2);
    // Ramp 1 at this level is about (0, 62.5, 187.5), and 1.2 times that is (0, 75, 225).
    EXPECT_TRUE(near(c, 0, 75, 225)) << c.red() << "," << c.green() << "," << c.blue();
    // Both probes lie just outside the mesh: its lower edge is at -0.4 * 0.0075 = -0.003 and its
    // right edge at 32.15 * 0.0075 = 0.241.
    EXPECT_TRUE(near(at(img, 0.0, -0.3), 0, 0, 0));
    EXPECT_TRUE(near(at(img, 0.6, 0.2), 0, 0, 0));
    EXPECT_EQ(eng.calls.front(), "ch0@0/0");
}

TEST_F(SolidSceneRender, ProjectionIsMultipliedOntoTheHosts)
{
    auto scene = std::make_unique<SolidScene>();
    SolidInputs in;
    in.imageOutput = 0;
    scene->firstStart(eng, in);
    scene->imageOutputChanged(0);
    const QImage shifted = frame(*scene, in, true);
    // The shift moves the mesh from x -0.23 .. 0.24 to 0.27 .. 0.74. Had the scene replaced the
    // host's matrix, this point would be black and the next one, inside the unshifted mesh, lit.
    EXPECT_TRUE(near(at(shifted, 0.5, 0.2), 0, 75, 225));
    EXPECT_TRUE(near(at(shifted, -0.15, 0.2), 0, 0, 0));
}

TEST_F(SolidSceneRender, WireframeUsesTheColorPortAndTwoMeshesForChannel4)
{
    auto scene = std::make_unique<SolidScene>();
    SolidInputs in;
    in.wireFrame = 0;
    in.imageOutput = 0;
    // Pure red cannot be mistaken for the blue of the power colour map, so red lines prove that
    // the colour came from the port.
    in.color = Rgba{{1.0f, 0.0f, 0.0f, 1.0f}};
    in.setBrainChannel = 4;
    scene->firstStart(eng, in); // shading set-up: wireframe, no lighting
    scene->imageOutputChanged(0);
    const QImage img = frame(*scene, in);
    // Mesh A above (y 0.20 .. 0.67), mesh B below (y -0.37 .. 0.10); the
    // dense wireframe fills both boxes with red lines.
    auto redIn = [&](double y0, double y1) {
        int n = 0;
        // Probes a grid 0.01 apart, roughly 40 columns by 35 rows for the first box. Asking for
        // 100 hits allows for gaps between lines and for rasterising differences.
        for (double y = y0; y < y1; y += 0.01)
            for (double x = -0.2; x < 0.2; x += 0.01) {
                const QColor c = at(img, x, y);
                if (c.red() > 200 && c.green() < 30 && c.blue() < 30)
                    ++n;
            }
        return n;
    };
    EXPECT_GT(redIn(0.25, 0.6), 100);
    EXPECT_GT(redIn(-0.3, 0.05), 100);
    // This band lies wholly below mesh B, whose lower edge is at -0.37, so a third mesh or a wrong
    // offset would show up here.
    EXPECT_EQ(redIn(-0.9, -0.45), 0);
    EXPECT_EQ((std::vector<std::string>{"ch0@0/0", "ch1@0/0"}), eng.calls);
}

TEST_F(SolidSceneRender, ChannelTenAndUnknownModesDrawNothing)
{
    auto scene = std::make_unique<SolidScene>();
    SolidInputs in;
    in.imageOutput = 0;
    scene->firstStart(eng, in);
    // Without a plan for the channel, drawGL neither analyses nor draws, hence the empty call log.
    in.setBrainChannel = 10;
    EXPECT_EQ(litPixels(frame(*scene, in)), 0);
    EXPECT_TRUE(eng.calls.empty());
    in.setBrainChannel = 0;
    in.wireFrame = 5;
    EXPECT_EQ(litPixels(frame(*scene, in)), 0);
    // The log was empty after the first frame, so this single entry belongs to the frame with the
    // unknown wireframe mode.
    EXPECT_EQ(eng.calls.size(), 1u); // the analysis still runs
}

TEST_F(SolidSceneRender, OptionTogglesFlagsLinesAndTheSphereMappedTexture)
{
    auto scene = std::make_unique<SolidScene>();
    SolidInputs in;
    scene->firstStart(eng, in);
    MeshSurface& s = scene->surface;
    EXPECT_EQ(texId1db, 0u); // nothing gives them a texture
    EXPECT_EQ(texId2db, 0u);
    struct Flags {
        int faceNorms, antialias, envMap;
        bool operator==(const Flags&) const = default;
    };
    // Captures the surface by reference, so each call reads the flags as they are at that moment.
    const auto flags = [&] { return Flags{s.drawFaceNormsdb, s.antialiasdb, s.envMapddb}; };
    const auto lines = [] {
        GLfloat width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        return std::tuple{bool(glIsEnabled(GL_BLEND)), bool(glIsEnabled(GL_LINE_SMOOTH)), width, src, dst};
    };
    // Reads the binding, the environment mode and the coordinate generation together, because
    // options 3 and 4 change them as a set.
    const auto texture = [] {
        GLint bound = 0, mode = 0, genS = 0, genT = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &genS);
        glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &genT);
        return std::tuple{bound, mode, genS, genT, bool(glIsEnabled(GL_TEXTURE_GEN_S)),
                          bool(glIsEnabled(GL_TEXTURE_GEN_T))};
    };

    // Other values change nothing.
    for (int option : {0, 5, -1}) {
        setOtherdb(s, option);
        EXPECT_EQ(flags(), (Flags{0, 0, 0})) << option;
    }
    setOtherdb(s, 1);
    EXPECT_EQ(flags(), (Flags{1, 0, 0}));
    setOtherdb(s, 1);
    EXPECT_EQ(flags(), (Flags{0, 0, 0}));

    setOtherdb(s, 2);
    EXPECT_EQ(flags(), (Flags{0, 1, 0}));
    EXPECT_EQ(lines(), std::tuple(true, true, 1.5f, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    setOtherdb(s, 2);
    EXPECT_EQ(flags(), (Flags{0, 0, 0}));
    // Switching off is checked by the two enables and the line width. The blend factors have no
    // effect while blending is disabled.
    EXPECT_EQ(std::get<0>(lines()), false);
    EXPECT_EQ(std::get<1>(lines()), false);
    EXPECT_EQ(std::get<2>(lines()), 1.0f);

    // Two distinct nonzero names are needed to tell which texture an option binds; with both
    // globals at 0 the two bindings would look alike.
    GLuint names[2] = {};
    glGenTextures(2, names);
    texId1db = names[0];
    texId2db = names[1];
    const GLint one = GLint(names[0]), two = GLint(names[1]);
    // 3 and 4 set and clear rather than toggle.
    for (int twice = 0; twice < 2; ++twice) {
        // The second pass would fail if option 3 toggled, since the flag would then fall back to
        // 0.
        setOtherdb(s, 3);
        EXPECT_EQ(flags(), (Flags{0, 0, 1}));
        EXPECT_EQ(texture(), std::tuple(two, GL_DECAL, GL_SPHERE_MAP, GL_SPHERE_MAP, true, true));
    }
    for (int twice = 0; twice < 2; ++twice) {
        setOtherdb(s, 4);
        EXPECT_EQ(flags(), (Flags{0, 0, 0}));
        const auto t = texture();
        EXPECT_EQ(std::get<0>(t), one);
        EXPECT_EQ(std::get<1>(t), GL_MODULATE);
        EXPECT_FALSE(std::get<4>(t));
        EXPECT_FALSE(std::get<5>(t));
    }
    // The texture names are globals that outlive this test, and its opening checks expect 0, so
    // they are cleared before the textures are deleted.
    texId1db = 0;
    texId2db = 0;
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(2, names);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
