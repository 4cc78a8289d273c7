// The scene's cubes, tori and bitmap texts come from display lists recorded
// once per context: the frames must be the very pixels freeglut draws
// directly, in every context, also when the caller is compiling a list.
#include "studio/waterfall/SolidLists.h"

#include "tests/support/OffscreenGL.h"

#include <GL/freeglut_std.h>
#include <GL/gl.h>

#include <functional>
#include <string>
#include <vector>

namespace studio {
namespace {

using Draw = std::function<void()>;

struct Case {
    std::string name;
    Draw listed;  // through the lists
    Draw direct;  // freeglut itself
};

void cubes(void (*cube)(double))
{
    // Several sizes and placements, as the posts and time cubes are drawn.
    for (double size : {0.5, 1.0, 7.25}) {
        glTranslatef(static_cast<float>(size) * 3.0f - 12.0f, 1.5f, 0.0f);
        cube(size);
        glTranslatef(-(static_cast<float>(size) * 3.0f - 12.0f), -1.5f, 0.0f);
    }
}

void solidCubeDirect(double size) { glutSolidCube(size); }

void text(void (*write)(void*, const char*))
{
    glRasterPos3f(-18.0f, -10.0f, 0.0f);
    write(GLUT_BITMAP_TIMES_ROMAN_24, "Left CH 1 & 30 Hz");
    glRasterPos3f(-18.0f, -14.0f, 2.0f);
    write(GLUT_BITMAP_HELVETICA_12, "10 microV");
    glRasterPos3f(-18.0f, -6.0f, 1.0f);
    write(GLUT_BITMAP_HELVETICA_18, "50 %");
    write(GLUT_BITMAP_HELVETICA_18, "AC");
}

// One-glyph texts (the axis digits and letters, the blank label) in every
// font the scene uses; the glyph after the blank shows its advance.
void glyphs(void (*write)(void*, const char*))
{
    float z = 0.0f;
    for (void* font : {GLUT_BITMAP_HELVETICA_10, GLUT_BITMAP_HELVETICA_12, GLUT_BITMAP_HELVETICA_18,
                       GLUT_BITMAP_TIMES_ROMAN_10, GLUT_BITMAP_TIMES_ROMAN_24}) {
        glRasterPos3f(-18.0f, -12.0f + 5.0f * z, z);
        for (const char* g : {"2", " ", "A", " ", " ", "H"})
            write(font, g);
        z += 1.0f;
    }
}

void textDirect(void* font, const char* s)
{
    for (; *s; ++s)
        glutBitmapCharacter(font, static_cast<unsigned char>(*s));
}

const Case kCases[] = {
    {"cubes", [] { cubes(solidCube); }, [] { cubes(solidCubeDirect); }},
    {"torus", [] { solidTorus(6.0, 3.0, 12, 12); }, [] { glutSolidTorus(6.0, 3.0, 12, 12); }},
    {"text", [] { text(bitmapText); }, [] { text(textDirect); }},
    {"glyphs", [] { glyphs(bitmapText); }, [] { glyphs(textDirect); }},
};

class BSMixSolidLists : public velm4test::OffscreenGLTest {
protected:
    // A lit, tilted perspective view, so rounding of the transforms shows.
    static QImage frame(const Draw& draw)
    {
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-1, 1, -1, 1, 2, 200);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.3f, -0.2f, -40.0f);
        glRotatef(33.0f, 1.0f, 0.7f, 0.2f);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const float diffuse[] = {0.9f, 0.6f, 0.2f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, diffuse);
        glColor3f(1.0f, 1.0f, 0.0f);
        draw();
        glFinish();
        glGetFloatv(GL_CURRENT_RASTER_POSITION, rasterAfter);
        return currentFbo->toImage();
    }

    static int lit(const QImage& img)
    {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qAlpha(img.pixel(x, y)) > 0;
        return n;
    }

    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        currentFbo = fbo.get();
    }

    static inline QOpenGLFramebufferObject* currentFbo = nullptr;
    // Where the last frame left the raster position (texts advance it).
    static inline float rasterAfter[4] = {};
};

TEST_F(BSMixSolidLists, DrawTheSamePixelsAsFreeglutFirstAndLaterFrames)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fbo->bind();
        const QImage direct = frame(c.direct);
        ASSERT_GT(lit(direct), 50);
        const std::vector<float> raster(rasterAfter, rasterAfter + 4);
        fbo->bind();
        EXPECT_TRUE(frame(c.listed) == direct) << "first frame (records the lists)";
        EXPECT_EQ(std::vector<float>(rasterAfter, rasterAfter + 4), raster);
        fbo->bind();
        EXPECT_TRUE(frame(c.listed) == direct) << "later frame (replays them)";
        EXPECT_EQ(std::vector<float>(rasterAfter, rasterAfter + 4), raster);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(BSMixSolidLists, EachContextDrawsFromItsOwnLists)
{
    for (const Case& c : kCases) {
        fbo->bind();
        frame(c.listed); // lists now exist in the first context
    }
    QOpenGLContext other; // shares nothing with the first
    other.setFormat(gl->format());
    ASSERT_TRUE(other.create());
    ASSERT_TRUE(other.makeCurrent(surface.get()));
    {
        QOpenGLFramebufferObjectFormat ff;
        ff.setAttachment(QOpenGLFramebufferObject::Depth);
        QOpenGLFramebufferObject otherFbo(kSize, kSize, ff);
        currentFbo = &otherFbo;
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            otherFbo.bind();
            const QImage direct = frame(c.direct);
            otherFbo.bind();
            EXPECT_TRUE(frame(c.listed) == direct);
        }
        currentFbo = fbo.get();
    }
    other.doneCurrent();
    ASSERT_TRUE(gl->makeCurrent(surface.get()));
}

TEST_F(BSMixSolidLists, CallersListKeepsTheSolidsAndTheListBase)
{
    // Sizes and fonts with lists already (1.0, Helvetica) and without (3.5,
    // Times): both must end up in the caller's list.
    fbo->bind();
    const QImage direct = frame([] {
        glutSolidCube(1.0);
        glutSolidCube(3.5);
        glRasterPos3f(-10.0f, -8.0f, 0.0f);
        textDirect(GLUT_BITMAP_HELVETICA_12, "10 microV");
        textDirect(GLUT_BITMAP_TIMES_ROMAN_10, "64 Hz");
    });
    fbo->bind();
    frame([] {
        solidCube(1.0);
        bitmapText(GLUT_BITMAP_HELVETICA_12, "x");
    });
    glListBase(7);
    const GLuint outer = glGenLists(1);
    glNewList(outer, GL_COMPILE);
    solidCube(1.0);
    solidCube(3.5);
    glRasterPos3f(-10.0f, -8.0f, 0.0f);
    bitmapText(GLUT_BITMAP_HELVETICA_12, "10 microV");
    bitmapText(GLUT_BITMAP_TIMES_ROMAN_10, "64 Hz");
    glEndList();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    fbo->bind();
    EXPECT_TRUE(frame([outer] { glCallList(outer); }) == direct);
    GLint base = 0;
    glGetIntegerv(GL_LIST_BASE, &base);
    EXPECT_EQ(base, 7);
    glListBase(0);
    glDeleteLists(outer, 1);
}

} // namespace
} // namespace studio
