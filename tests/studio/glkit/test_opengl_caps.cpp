// The capabilities list: its text, where it is drawn, and the comparison of
// records with the live screens.
#include "studio/glkit/OpenGLCaps.h"

#include "GlkitGLTest.h"

#include <gtest/gtest.h>

namespace {

#ifndef GL_TEXTURE_RECTANGLE
#define GL_TEXTURE_RECTANGLE 0x84F5
#endif

class OpenGLCapsTest : public glkittest::GlkitGLTest {
protected:
    void TearDown() override
    {
        // capsTextures is global and outlives a test. Its entries can hold GL texture names once
        // drawn, so it is emptied before the base class tears down.
        studio::capsTextures.clear();
        GlkitGLTest::TearDown();
    }
};

TEST_F(OpenGLCapsTest, ListShowsMemoryLimitsAndSetFeatures)
{
    studio::OpenGLCapsRecord r;
    // Sizes are in bytes and shown in units of 1048576: 268435456 gives 256 MB, and 100000000
    // gives 95.4, shown as 95. The 3D, cube and rectangle limits are not set and appear as 0.
    r.videoMemory = 268435456;
    r.textureMemory = 100000000;
    r.maxTextureSize = 8192;
    r.textureUnits = 8;
    studio::OpenGLCapsRecord withFlags = r;
    withFlags.features[25] = 1; // point parameters
    // Setting this flag must add nothing: the flagged list has five lines, the four plain ones and
    // the one for point parameters.
    withFlags.features[63] = 1; // the flag without a line
    const studio::OpenGLCapsRecord records[] = {r, withFlags};
    studio::initCapsTexture(records, 2);
    ASSERT_EQ(studio::capsTextures.size(), 2u);

    const QString plain = studio::capsTextures[0]->string().plainText();
    const QStringList lines = plain.split(QLatin1Char('\n'));
    // A fatal check, because the lines are indexed right after it.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("OpenGL Capabilities:"));
    EXPECT_EQ(lines[1], QStringLiteral("  Max VRAM- 256 MB (95 MB free)"));
    EXPECT_EQ(lines[2], QStringLiteral("  Max Texture Size- 1D/2D: 8192, 3D: 0, Cube: 0, Rect: 0 (8 texture units)"));
    EXPECT_EQ(lines[3], QStringLiteral(" Features:"));

    const QStringList flagged = studio::capsTextures[1]->string().plainText().split(QLatin1Char('\n'));
    ASSERT_EQ(flagged.size(), 5);
    EXPECT_EQ(flagged[4], QStringLiteral("  Point Parameters (GL_ARB_point_parameters or OpenGL 1.4+)"));
    EXPECT_EQ(studio::capsTextures[1]->boxColor().alphaF(), 0.4f);
}

TEST_F(OpenGLCapsTest, DrawsTheFirstMatchingListInTheTopRightCorner)
{
    studio::OpenGLCapsRecord a, b, c;
    a.rendererID = 7;
    b.rendererID = 9;
    c.rendererID = 9;
    // b and c share a renderer, and the differing unit count gives them different texts. Only the
    // first match, b, may be drawn.
    c.textureUnits = 4;
    const studio::OpenGLCapsRecord records[] = {a, b, c};
    studio::initCapsTexture(records, 3);

    overlaySpace();

    studio::drawCaps(records, 3, 42, kSize); // no such renderer
    // A list has no texture until it is first drawn, so a texture name of 0 proves that it was
    // skipped.
    EXPECT_EQ(studio::capsTextures[1]->texName(), 0u);
    studio::drawCaps(records, 3, 9, kSize);
    EXPECT_NE(studio::capsTextures[1]->texName(), 0u);
    EXPECT_EQ(studio::capsTextures[2]->texName(), 0u);

    const QImage frame = fbo->toImage();
    // The list is wider than this view: its right edge stands 10 pixels in
    // from the view's, its top 10 below the view's. The yellowish border runs
    // along both; black beyond.
    EXPECT_GT(frame.pixelColor(kSize - 11, 60).red(), 100);
    EXPECT_GT(frame.pixelColor(kSize - 60, 10).red(), 100);
    EXPECT_EQ(frame.pixelColor(kSize - 5, 60), QColor(0, 0, 0));
    EXPECT_EQ(frame.pixelColor(kSize - 60, 5), QColor(0, 0, 0));
}

TEST_F(OpenGLCapsTest, LiveRecordsMatchUntilTheScreenCountDiffers)
{
    std::vector<studio::OpenGLCapsRecord> records = studio::fillOpenGLCaps();
    ASSERT_FALSE(records.empty());
    EXPECT_GT(records[0].maxTextureSize, 0);
    EXPECT_GT(records[0].width, 0);
    EXPECT_FALSE(studio::HaveOpenGLCapsChanged(records.data(), static_cast<std::uint32_t>(records.size())));

    records.push_back(records.back());
    EXPECT_TRUE(studio::HaveOpenGLCapsChanged(records.data(), static_cast<std::uint32_t>(records.size())));
    records.pop_back();
    // The first pop only undoes the push above; the second leaves one record fewer than there are
    // screens.
    records.pop_back();
    EXPECT_TRUE(studio::HaveOpenGLCapsChanged(records.data(), static_cast<std::uint32_t>(records.size())));
    EXPECT_TRUE(studio::HaveOpenGLCapsChanged(nullptr, 0));

    std::vector<studio::OpenGLCapsRecord> moved = studio::fillOpenGLCaps();
    // The count still matches here, so only a comparison of the fields can notice the one-pixel
    // change.
    moved[0].width += 1;
    EXPECT_TRUE(studio::HaveOpenGLCapsChanged(moved.data(), static_cast<std::uint32_t>(moved.size())));
}

} // namespace
