// The underwater textures, loaded offscreen from the scene's pictures and
// drawn back.
#include "studio/graphs/UnderwaterTextures.h"

#include "studio/graphs/SGIImage.h"
#include "studio/graphs/UnderwaterPictures.h"

#include "../../support/OffscreenGL.h"

#include <GL/gl.h>

#include <set>

using namespace studio;

namespace {

// Loads the scene's pictures into OpenGL textures offscreen and checks their names, their pixels
// and what a failed picture leaves behind. load() prints one path per picture and fills the
// caustic frames and the floor, and release() gives the names up. drawn() puts a texture over the
// whole framebuffer and returns it as an image, so that pixels can be compared with rows read
// straight from the file. All of it needs the fixture's current context.
class UnderwaterTexturesTest : public velm4test::OffscreenGLTest {
protected:
    // A full-view quad with the texture, texture (0, 0) at the lower left.
    QImage drawn(unsigned name)
    {
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        // Replacing, not modulating, shows the texels themselves whatever the current colour is.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glBindTexture(GL_TEXTURE_2D, name);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0); glVertex2f(-1, -1);
        glTexCoord2f(1, 0); glVertex2f(1, -1);
        glTexCoord2f(1, 1); glVertex2f(1, 1);
        glTexCoord2f(0, 1); glVertex2f(-1, 1);
        glEnd();
        glDisable(GL_TEXTURE_2D);
        glFinish();
        return fbo->toImage();
    }
};

} // namespace

TEST_F(UnderwaterTexturesTest, PicturesBecomeTexturesOfTheirOwnNames)
{
    UnderwaterTextures a, b;
    testing::internal::CaptureStdout();
    a.load();
    const std::string out = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    for (size_t at = 0; (at = out.find("filePath: ", at)) != std::string::npos; ++at)
        ++lines;
    // 32 caustic frames and one floor.
    EXPECT_EQ(lines, 33u);
    EXPECT_NE(out.find("filePath: :/velmstudio/caust31.bw\nfilePath: :/velmstudio/spheremap.rgb\n"), std::string::npos);
    testing::internal::CaptureStdout();
    b.load();
    testing::internal::GetCapturedStdout();
    std::set<unsigned> names;
    for (const UnderwaterTextures* t : {&a, &b}) {
        ASSERT_NE(t->floor(), 0u);
        EXPECT_TRUE(glIsTexture(t->floor()));
        names.insert(t->floor());
        for (int k = 0; k < kCausticFrames; ++k) {
            ASSERT_NE(t->caustic(k), 0u) << k;
            names.insert(t->caustic(k));
        }
    }
    // Both sets are loaded at the same time, so 2 * 33 names must all differ. A set drops
    // duplicates, and any shared name would lower the count.
    EXPECT_EQ(names.size(), 66u);  // no two views share a name
    // Frames run from 0 to 31; an index past the end gives 0, the name of no texture.
    EXPECT_EQ(a.caustic(32), 0u);

    // A caustic frame shows its picture: the first row's first pixel.
    auto image = ImageOpen(causticPicturePath(0).c_str());
    ASSERT_TRUE(image);
    std::vector<uint8_t> row(image->width);
    ASSERT_TRUE(ImageGetRow(*image, row.data(), 0, 0));
    const QImage frame = drawn(a.caustic(0));
    // QImage counts rows from the top, so the lower left corner, texture (0, 0), is in row kSize -
    // 1. It shows the file's first row.
    const QColor c = frame.pixelColor(0, kSize - 1);
    EXPECT_NEAR(c.red(), row[0], 24);
    // Equal red and blue mark the one-channel picture as grey.
    EXPECT_EQ(c.red(), c.blue());
    // The floor is coloured, bluish like the picture.
    const QColor f = drawn(a.floor()).pixelColor(kSize / 2, kSize / 2);
    EXPECT_GT(f.blue(), f.red());
    a.release();
    EXPECT_EQ(a.floor(), 0u);
    b.release();
}

TEST_F(UnderwaterTexturesTest, AnUnreadableFloorLeavesItUntextured)
{
    UnderwaterTextures t;
    t.floorPath = "/nonexistent/spheremap.rgb";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    t.load();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "/nonexistent/spheremap.rgb: could not load image file\n");
    EXPECT_EQ(t.floor(), 0u);
    // The missing floor does not stop the caustic frames from loading.
    EXPECT_NE(t.caustic(5), 0u);
    t.release();
}
