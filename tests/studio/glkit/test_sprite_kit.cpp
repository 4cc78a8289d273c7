// The image-sprite kit: images written by the test are loaded into the BS mix
// table in an offscreen context, rendered and read back.
#include "studio/glkit/ShadowApp.h"

#include "studio/mediastate/MediaBrowserPaths.h"
#include "GlkitGLTest.h"

#include <cstdio>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <string>

namespace {

class SpriteKitTest : public glkittest::GlkitGLTest {
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns only from that function. This wrapper
        // stops here as well, so the kit is not initialised after a failed setup.
        ASSERT_NO_FATAL_FAILURE(GlkitGLTest::SetUp());
        ASSERT_TRUE(dir.isValid());
        studio::AppInitAX();
    }

    void TearDown() override
    {
        // The sprite table is global, so its slots are emptied after each test. This happens
        // before the base TearDown because releasing sprites deletes GL textures, and it lets the
        // next test count live buffers from zero.
        studio::textureInitXAX();
        GlkitGLTest::TearDown();
    }

    std::string write(const QString& name, const QImage& image, const char* format = "PNG")
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path.toStdString();
    }

    std::string writeBytes(const QString& name, const QByteArray& bytes)
    {
        // The file is closed and flushed when f goes out of scope on return, so the caller can
        // load it at once.
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName().toStdString();
    }

    static QImage solid(int w, int h, QColor c)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(c);
        return img;
    }

    // Pixel-unit projection over the FBO with the origin in the middle.
    static void pixelSpace()
    {
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit equals one pixel, which lets the tests state quad sizes directly in image
        // pixels.
        glOrtho(-kSize / 2, kSize / 2, -kSize / 2, kSize / 2, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Loads a path into AX slot i as the media browser does.
    static bool loadAX(int i, const std::string& path)
    {
        // Row i of the browser's path table feeds slot i, so i must be a valid row: the assignment
        // itself has no range check.
        studio::outCHARM[i] = path;
        return studio::shadow_appAX.InitAXMX(i);
    }

    // A bare BMP header claiming w x h pixels of 24 bits, with no pixels.
    static QByteArray bmpHeader(qint32 w, qint32 h)
    {
        // 54 bytes are the 14-byte file header plus the 40-byte info header, so the pixel offset
        // written below points to the very end of the data.
        QByteArray b(54, '\0');
        // Writes the lowest byte first, as BMP requires: 60000 is 0xEA60 and becomes 60 EA 00 00.
        const auto put = [&b](int at, qint32 v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        b[0] = 'B';
        b[1] = 'M';
        put(2, 54, 4);
        put(10, 54, 4);
        put(14, 40, 4);
        put(18, w, 4);
        put(22, h, 4);
        put(26, 1, 2);
        put(28, 24, 2);
        return b;
    }

    QTemporaryDir dir;
};

TEST_F(SpriteKitTest, BufferQuadAndMipLevelsFollowTheImageSize)
{
    struct Case { int w, h; int bw, bh; float sExtent, tExtent; int levels; };
    // The extents are image size over buffer size: 640 / 512 = 1.25 and 20 / 400 = 0.05. An image
    // may thus be larger than its buffer. The level count follows the longer side, halved down to
    // 1: 512 needs 10 levels and 256 needs 9.
    const Case cases[] = {
        {640, 480, 512, 512, 1.25f, 0.9375f, 10},
        {20, 30, 400, 512, 0.05f, 0.0586f, 10},
        {16, 16, 256, 256, 0.0625f, 0.0625f, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        ASSERT_TRUE(loadAX(3, write("img.png", solid(c.w, c.h, Qt::red))));
        studio::GLSprite* s = studio::shadow_appAX.sprite(3);
        ASSERT_NE(s, nullptr);
        const studio::GLBuffer& b = *s->buffer;
        EXPECT_EQ(b.bufferWidth, c.bw);
        EXPECT_EQ(b.bufferHeight, c.bh);
        EXPECT_EQ(s->info.width, c.w);  // the quad is the image size
        EXPECT_EQ(s->info.height, c.h);
        EXPECT_NEAR(s->info.width * b.sScale, c.sExtent, 1e-4);
        EXPECT_NEAR(s->info.height * b.tScale, c.tExtent, 1e-4);
        EXPECT_EQ(b.textureLevels, c.levels);
        glBindTexture(GL_TEXTURE_2D, b.textureName);
        GLint maxLevel = 0, wLast = 0, hLast = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
        // The last level must be 1 x 1 even for the 400 x 512 buffer, where the shorter side
        // reaches 1 earlier and stays there.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, c.levels - 1, GL_TEXTURE_WIDTH, &wLast);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, c.levels - 1, GL_TEXTURE_HEIGHT, &hLast);
        EXPECT_EQ(maxLevel, c.levels - 1);
        EXPECT_EQ(wLast, 1);
        EXPECT_EQ(hLast, 1);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

TEST_F(SpriteKitTest, RenderDrawsTheCentredQuadAndLeavesItsTextureBound)
{
    ASSERT_TRUE(loadAX(0, write("blue.png", solid(100, 60, QColor(0, 0, 255)))));
    pixelSpace();
    // Lighting is switched on so that the check below can show that rendering turns it off.
    glEnable(GL_LIGHTING);
    const int depth = modelViewDepth();
    studio::setRenderAX(0);
    const QImage frame = fbo->toImage();
    // 100 x 60 units around the origin: blue inside, black outside.
    EXPECT_TRUE(near(at(frame, 0.0, 0.0), 0, 0, 255));
    // The image coordinates run from -1 to 1 over 128 units each way. The quad reaches 50 units
    // sideways and 30 up or down, so (40, 20) is inside it, while 60 across and 40 up are outside.
    EXPECT_TRUE(near(at(frame, 40.0 / 128, 20.0 / 128), 0, 0, 255));
    EXPECT_TRUE(near(at(frame, 60.0 / 128, 0.0), 0, 0, 0));
    EXPECT_TRUE(near(at(frame, 0.0, 40.0 / 128), 0, 0, 0));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), studio::shadow_appAX.sprite(0)->buffer->textureName);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(modelViewDepth(), depth);
}

TEST_F(SpriteKitTest, SheetFrameChoosesTheCell)
{
    // 4 x 2 cells of 16 x 16, each its own colour.
    QImage sheet(64, 32, QImage::Format_RGB32);
    const QColor colours[8] = {Qt::red, Qt::green, Qt::blue, Qt::yellow,
                               Qt::cyan, Qt::magenta, Qt::white, Qt::gray};
    QPainter p(&sheet);
    for (int cell = 0; cell < 8; ++cell)
        p.fillRect((cell % 4) * 16, (cell / 4) * 16, 16, 16, colours[cell]);
    p.end();
    ASSERT_TRUE(loadAX(1, write("sheet.png", sheet)));
    studio::GLSprite& s = *studio::shadow_appAX.sprite(1);
    // Loading sets the quad to the whole 64 x 32 image; a sheet needs the size of a single cell
    // instead.
    s.info.width = 16;
    s.info.height = 16;
    s.info.columns = 4;
    s.info.rows = 2;
    s.info.textureMode = 2; // no mip blending across cells
    // Enlarges the 16-unit cell to 64 units around the origin, so the centre pixel read below is
    // well inside it.
    s.transform.scale = studio::Vec(4, 4, 1);
    // The fraction is dropped: frame 5 is column 5 % 4 = 1 and row 5 / 4 = 1, and entry 5 of the
    // colours is magenta.
    s.frame = 5.7f;
    float x = 0, y = 0;
    s.cellRect(x, y);
    EXPECT_EQ(x, 16.0f); // column 1
    EXPECT_EQ(y, 16.0f); // row 1
    pixelSpace();
    studio::setRenderAX(1);
    EXPECT_TRUE(near(at(fbo->toImage(), 0.0, 0.0), 255, 0, 255));
}

TEST_F(SpriteKitTest, TransparentColourDrawsNothingAndKeepsTheStack)
{
    ASSERT_TRUE(loadAX(2, write("w.png", solid(50, 50, Qt::white))));
    // With zero alpha nothing may be drawn, and the depth check catches a matrix pushed but not
    // popped on that path.
    studio::shadow_appAX.sprite(2)->info.render.colour.a = 0.0f;
    pixelSpace();
    const int depth = modelViewDepth();
    studio::setRenderAX(2);
    EXPECT_EQ(modelViewDepth(), depth);
    EXPECT_TRUE(near(at(fbo->toImage(), 0.0, 0.0), 0, 0, 0));
}

TEST_F(SpriteKitTest, RelativePathReadsTheBundleImages)
{
    // A bare file name is looked up among the bundle's images, where a.jpg is 40 x 20. A path that
    // is already absolute comes back unchanged, as the last check shows.
    std::snprintf(studio::outCHAR, sizeof studio::outCHAR, "%s", "a.jpg");
    studio::textureInitReadSAX();
    studio::GLSprite* s = studio::shadow_appAX.sprite(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->buffer->imageWidth, 40);
    EXPECT_EQ(s->buffer->imageHeight, 20);
    EXPECT_EQ(studio::GLBuffer::resolvePath("/tmp/a.jpg"), QStringLiteral("/tmp/a.jpg"));
}

TEST_F(SpriteKitTest, BadInputLogsAndLeavesTheSlotEmpty)
{
    QByteArray jpeg;
    {
        QImage img = solid(64, 64, Qt::red);
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(img.save(&buf, "JPEG"));
    }
    struct Case { const char* what; std::string path; int slot; };
    // The file cases all use slot 4, so only the file can be at fault; the two slot cases use a
    // good image, so only the slot can be. At 4 bytes a pixel, 60000 x 60000 would take 14.4 GB,
    // and the 300 x 200 header lacks 180000 bytes of pixels.
    const Case cases[] = {
        {"missing file", dir.filePath("none.png").toStdString(), 4},
        {"zero bytes", writeBytes("zero.jpg", QByteArray()), 4},
        {"truncated JPEG", writeBytes("cut.jpg", jpeg.left(jpeg.size() / 2)), 4},
        {"text file", writeBytes("t.jpg", "just some words\n"), 4},
        {"header claims 60000 x 60000", writeBytes("huge.bmp", bmpHeader(60000, 60000)), 4},
        {"header without its pixels", writeBytes("short.bmp", bmpHeader(300, 200)), 4},
        {"slot 1000", write("ok.png", solid(8, 8, Qt::red)), 1000},
        {"slot -1", write("ok.png", solid(8, 8, Qt::red)), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good image first, so an emptied slot shows.
        if (c.slot >= 0 && c.slot < 1000) {
            // This load goes through the browser's path table, while InitAXS below takes its path
            // from outCHAR, so the good path cannot stand in for the bad one.
            ASSERT_TRUE(loadAX(c.slot, write("good.png", solid(8, 8, Qt::green))));
        }
        testing::internal::CaptureStderr();
        std::snprintf(studio::outCHAR, sizeof studio::outCHAR, "%s", std::string(c.path).c_str());
        EXPECT_FALSE(studio::shadow_appAX.InitAXS(c.slot));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Log: "), std::string::npos) << err;
        // The failed load must also drop the good sprite loaded before it. For the two slots
        // outside the table, the lookup itself has to return null.
        EXPECT_EQ(studio::shadow_appAX.sprite(c.slot), nullptr);
    }
    // A row beyond the browser's table.
    testing::internal::CaptureStderr();
    // InitAXMX is called directly, because loadAX would first write to a row past the end of
    // outCHARM.
    EXPECT_FALSE(studio::shadow_appAX.InitAXMX(studio::kOutCHARMRows));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Log: "), std::string::npos);
    EXPECT_EQ(studio::shadow_appAX.sprite(studio::kOutCHARMRows), nullptr);

    // Rendering an empty slot draws nothing.
    pixelSpace();
    // Slot 4 is empty at this point because each of the file cases above failed in it.
    EXPECT_FALSE(studio::shadow_appAX.RenderSceneAX(4));
    EXPECT_TRUE(near(at(fbo->toImage(), 0.0, 0.0), 0, 0, 0));
}

TEST_F(SpriteKitTest, ReplacingAndEmptyingReleaseBuffersAndTextures)
{
    ASSERT_TRUE(loadAX(5, write("a.png", solid(30, 30, Qt::red))));
    const GLuint first = studio::shadow_appAX.sprite(5)->buffer->textureName;
    EXPECT_TRUE(glIsTexture(first));
    ASSERT_TRUE(loadAX(5, write("b.png", solid(30, 30, Qt::blue))));
    // Replacing the sprite must delete its old texture, and the count of 1 shows that the old
    // buffer went with it.
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_EQ(studio::blitterAX.liveBuffers(), 1);
    ASSERT_TRUE(loadAX(6, write("c.png", solid(30, 30, Qt::blue))));
    EXPECT_EQ(studio::blitterAX.liveBuffers(), 2);
    studio::textureInitXAX();
    // Slots 5 and 6 are both filled here, so a count of 0 means that the whole table was emptied
    // and not just one slot.
    EXPECT_EQ(studio::blitterAX.liveBuffers(), 0);
}

TEST_F(SpriteKitTest, SmallerImageShowsNoStalePixels)
{
    studio::GLBuffer b;
    ASSERT_TRUE(b.SetImage(write("big.png", solid(300, 300, Qt::red))));
    ASSERT_TRUE(b.LoadImage());
    // SetImage names the new file and LoadImage then fills the pixels, so both calls are needed
    // again for the same buffer object.
    ASSERT_TRUE(b.SetImage(write("small.png", solid(30, 30, Qt::blue))));
    ASSERT_TRUE(b.LoadImage());
    // Same 512 x 512 buffer reused; outside the new image it is clear.
    EXPECT_EQ(b.pixels.width(), 512);
    EXPECT_EQ(b.pixels.pixelColor(10, 10), QColor(Qt::blue));
    // (100, 100) was red in the 300 x 300 image and lies outside the 30 x 30 one, so it is
    // transparent only if the buffer was cleared before the second drawing.
    EXPECT_EQ(b.pixels.pixelColor(100, 100).alpha(), 0);
}

} // namespace
