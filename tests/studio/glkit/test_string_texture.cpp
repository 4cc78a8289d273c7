// String textures: rendered images, their upload into the current context,
// the quad they draw and the life of their texture.
#include "studio/glkit/StringTexture.h"

#include "GlkitGLTest.h"

#include <gtest/gtest.h>

#include <QOffscreenSurface>

namespace {

#ifndef GL_TEXTURE_RECTANGLE
#define GL_TEXTURE_RECTANGLE 0x84F5
#endif

using studio::StringTexture;
using studio::TextAttributes;

// The base fixture supplies the context `gl` with its `surface` and the framebuffer `fbo`. A test
// that takes `gl` away makes it current again before it ends.
class StringTextureTest : public glkittest::GlkitGLTest {
protected:
    static TextAttributes font() { return TextAttributes{QStringLiteral("Helvetica"), 12, false, {}}; }

    // Counts every pixel with an alpha above 0, so the faint edge pixels of smoothed text count as
    // well; the comparison adds 0 or 1.
    static int opaquePixels(const QImage& img)
    {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y).alpha() > 0;
        return n;
    }
};

TEST_F(StringTextureTest, BoxAndBorderShowOnlyWithAlpha)
{
    StringTexture plain(QStringLiteral("Hello"), font());
    const QImage a = plain.renderImage();
    EXPECT_EQ(a.pixelColor(0, 0).alpha(), 0);             // no border
    EXPECT_EQ(a.pixelColor(2, a.height() / 2).alpha(), 0); // no box in the margin
    EXPECT_GT(opaquePixels(a), 10);                        // the text

    // A box alpha of 0.01 is about 2.55 of 255: hardly visible, yet it must still leave a non-zero
    // alpha in the margin.
    StringTexture boxed(QStringLiteral("Hello"), font(), Qt::white, QColor::fromRgbF(1, 0, 0, 0.01f),
                        QColor::fromRgbF(0, 0, 1, 0));
    const QImage b = boxed.renderImage();
    EXPECT_GT(b.pixelColor(2, b.height() / 2).alpha(), 0);

    // The opposite case: a clear box inside an opaque border. Both outer corners are read, so a
    // border that misses the last column or row is noticed.
    StringTexture framed(QStringLiteral("Hello"), font(), Qt::white, QColor::fromRgbF(1, 0, 0, 0),
                         QColor::fromRgbF(0, 0, 1, 1));
    const QImage c = framed.renderImage();
    EXPECT_EQ(c.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(c.pixelColor(c.width() - 1, c.height() - 1), QColor(0, 0, 255));
    EXPECT_EQ(c.pixelColor(2, c.height() / 2).alpha(), 0);
}

TEST_F(StringTextureTest, FrameFollowsTheTextUnlessStatic)
{
    // With no text the frame does not shrink to nothing; the space around the text remains.
    StringTexture empty(QString(), font());
    EXPECT_EQ(empty.frameSize(), QSizeF(8, 4));

    StringTexture t(QStringLiteral("A rather long line of text"), font());
    const QSizeF dynamic = t.frameSize();
    EXPECT_GT(dynamic.width(), 60);
    t.useStaticFrame(QSizeF(20, 10));
    // texSize() belongs to the texture, which is built on drawing, so it is read only after a
    // draw.
    t.drawAtPoint(0, 0);
    EXPECT_EQ(t.texSize(), QSizeF(20, 10)); // the text is clipped to the frame
    t.setString(QStringLiteral("other"), font());
    EXPECT_EQ(t.frameSize(), QSizeF(20, 10));
    t.setMargins(QSizeF(1, 1));
    EXPECT_EQ(t.frameSize(), QSizeF(20, 10));
    // Measures the current string again, "other", with the margins of 1 set above, not the long
    // first line.
    t.useDynamicFrame();
    EXPECT_LT(t.frameSize().width(), dynamic.width());
}

TEST_F(StringTextureTest, TextureLivesUntilSomethingChanges)
{
    StringTexture t(QStringLiteral("Switch 1"), font());
    t.drawAtPoint(0, 0);
    const GLuint name = t.texName();
    ASSERT_NE(name, 0u);
    // The object remembers the context its texture was made in, because the name means nothing
    // elsewhere.
    EXPECT_EQ(t.cgl_ctx(), gl.get());
    const QSizeF frame = t.frameSize();
    t.useDynamicFrame(); // already dynamic: keeps the texture
    EXPECT_EQ(t.texName(), name);
    t.drawAtPoint(0, 0);
    EXPECT_EQ(t.texName(), name);

    t.setTextColor(Qt::red);
    // A change of colour deletes the texture at once instead of waiting for the next draw.
    EXPECT_EQ(t.texName(), 0u);
    EXPECT_FALSE(glIsTexture(name));
    t.drawAtPoint(0, 0);
    // GL may hand out the freed name again, so the new name is only compared with 0, not with the
    // old one.
    EXPECT_NE(t.texName(), 0u);
    // Colour does not affect the measured size.
    EXPECT_EQ(t.frameSize(), frame);
    GLint w = 0;
    glBindTexture(GL_TEXTURE_RECTANGLE, t.texName());
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, static_cast<int>(t.texSize().width()));
}

TEST_F(StringTextureTest, DrawsItsQuadAtThePointInPixels)
{
    // An empty string in a static frame leaves nothing but the solid box, so single pixels have
    // known colours.
    StringTexture t(QString(), font(), Qt::white, QColor::fromRgbF(1, 0, 0, 1), QColor::fromRgbF(0, 0, 0, 0));
    t.useStaticFrame(QSizeF(40, 20));
    overlaySpace();
    t.drawAtPoint(100, 50);
    const QImage frame = fbo->toImage(); // top row first, as the overlay's y
    // The quad covers x 100 to 140 and y 50 to 70: (120, 60) is its middle, x = 95 lies 5 pixels
    // to its left and y = 75 lies 5 pixels below it.
    EXPECT_EQ(frame.pixelColor(120, 60), QColor(255, 0, 0));
    EXPECT_EQ(frame.pixelColor(95, 60), QColor(0, 0, 0));
    EXPECT_EQ(frame.pixelColor(120, 75), QColor(0, 0, 0));
    // The bounds reach x = 80 and y = 240. At its own 40 x 20 size the texture would end at (40,
    // 220), so red at (75, 235) shows the stretch.
    t.drawWithBounds(0, 200, 80, 40); // stretched
    EXPECT_EQ(fbo->toImage().pixelColor(75, 235), QColor(255, 0, 0));
}

TEST_F(StringTextureTest, NoCurrentContextLogsAndDrawsNothing)
{
    StringTexture t(QStringLiteral("x"), font());
    gl->doneCurrent();
    testing::internal::CaptureStderr();
    t.drawAtPoint(0, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("StringTexture -genTexture: Failure to get current OpenGL context"), std::string::npos);
    EXPECT_EQ(t.texName(), 0u);
    // Current again for what runs after the body, the destructor of `t` included.
    ASSERT_TRUE(gl->makeCurrent(surface.get()));
}

TEST_F(StringTextureTest, TextureGoesWithItsContextAndIsDeletedOnlyThere)
{
    // Declared outside the block so that it outlives the context its texture is made in.
    StringTexture t(QStringLiteral("other context"), font());
    {
        // No share context is set, so both contexts number their textures separately and the same
        // name can exist in each.
        QOpenGLContext other;
        other.setFormat(gl->format());
        ASSERT_TRUE(other.create());
        QOffscreenSurface s;
        s.setFormat(other.format());
        s.create();
        ASSERT_TRUE(other.makeCurrent(&s));
        t.drawAtPoint(0, 0);
        ASSERT_NE(t.texName(), 0u);
        EXPECT_EQ(t.cgl_ctx(), &other);
        // Our own texture of the same name in the test's context must survive
        // the other's deletion.
        ASSERT_TRUE(gl->makeCurrent(surface.get()));
        GLuint mine = 0;
        glGenTextures(1, &mine);
        // A generated name becomes a texture only when first bound; without this glIsTexture would
        // be false below.
        glBindTexture(GL_TEXTURE_2D, mine);
        // `gl` is current here, so the setter has to switch to `other` for the deletion and then
        // switch back.
        t.setTextColor(Qt::green); // deletes in the other context
        EXPECT_EQ(QOpenGLContext::currentContext(), gl.get());
        EXPECT_TRUE(glIsTexture(mine));
        ASSERT_TRUE(other.makeCurrent(&s));
        // Gives `t` a live texture again, so the end of the context has something to take away.
        t.drawAtPoint(0, 0);
        ASSERT_NE(t.texName(), 0u);
        other.doneCurrent();
    } // the other context ends here
    // `t` was not called in between: the end of the context itself clears the name and the
    // pointer, which would otherwise dangle.
    EXPECT_EQ(t.texName(), 0u);
    EXPECT_EQ(t.cgl_ctx(), nullptr);
    ASSERT_TRUE(gl->makeCurrent(surface.get()));
}

TEST_F(StringTextureTest, ImageUploadRestoresUnpackState)
{
    // Both values differ from GL's defaults, 0 and 4, so restoring the caller's state can be told
    // from resetting it. A row length of 7 would also skew a 5 pixel wide upload if left in force.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    QImage img(5, 3, QImage::Format_ARGB32);
    img.fill(Qt::yellow);
    GLuint name = 0;
    StringTexture::textureFromImage(img, &name);
    EXPECT_NE(name, 0u);
    GLint w = 0, rowLength = 0, alignment = 0;
    // Reads whatever is bound to the rectangle target, so this relies on the upload leaving its
    // texture bound.
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH, &w);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(rowLength, 7);
    EXPECT_EQ(alignment, 2);
    // Back to GL's defaults, so later uploads in this context are read correctly.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

} // namespace
