// The per-frame scene of the BS mix view: row gate, which surfaces each
// display draws (seen through the flash step, which marks the show flags of
// every source a drawn surface stands for), ramp cycling, home-view labels
// and image textures.
#include "BsmixGLTest.h"

#include "studio/mediastate/MediaBrowserPaths.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/ShadowApp.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ3DSpectrumDecorations.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"
#include "studio/waterfall/NQ3DSpectrumScene.h"

#include <cstdio>
#include <QImage>
#include <QTemporaryDir>

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <set>

using namespace studio;

namespace {

// Display fields of the BS mix displays 0, 1, 12, 13 and 2..11.
BSMixSceneArgs display(int d)
{
    BSMixSceneArgs a;
    a.sdept = 300;
    a.Viwe_Mode = 16;
    // Displays 0 and 1 set oneBrain and tell themselves apart by shapeC. Displays 12 and 13 clear
    // both and differ only in towBrain.
    if (d == 0 || d == 1) {
        a.oneBrain = 1;
        a.shapeC = d;
    } else if (d == 12 || d == 13) {
        a.oneBrain = 0;
        a.towBrain = d == 13 ? 1 : 0;
        a.shapeC = 0;
    } else {
        // Displays 2..11 pass their own number on as shapeC and run with Viwe_Mode 0 instead of
        // 16.
        a.oneBrain = 0;
        a.shapeC = d;
        a.Viwe_Mode = 0;
    }
    return a;
}

// The scene reads its settings from globals, so each test starts by putting them back to one
// state: play mode, paused, nothing flashing, no labels, and toggle 11 on in every row. A test
// then changes just what it is about and hands the rest over through BSMixSceneArgs.
class BSMixScene : public bsmixtest::BsmixGLTest {
protected:
    void SetUp() override
    {
        BsmixGLTest::SetUp();
        glViewport(0, 0, kSize, kSize);
        setColorX();
        NQ3DSpectrumMesh::shared().mainNewave();
        setRecX = 0;
        // Paused, so that a frame drawn here leaves timeRec alone; the tests that need a running
        // clock clear this themselves.
        setPauseX = 1;
        rotateX = 0;
        imagePosition = 0;
        show4sphere = 0;
        // Sources run from 0 to 9, so 10 matches none of them and no surface writes flash flags.
        BrainCHXX = 10;
        OffFlashBS = 0;
        for (auto& row : displayModeX)
            for (int t = 0; t < 12; ++t)
                row[t] = t == 11 ? 1 : 0;
    }
    void TearDown() override
    {
        setPauseX = 0;
        BrainCHXX = 10;
        BsmixGLTest::TearDown();
    }

    // Sources whose surfaces one frame of display d draws.
    static std::set<int> sourcesDrawn(int d)
    {
        // Draws one frame per candidate source, with the flash aimed at that source's first
        // switch. A surface that stands for the source sets show(1) to 2, so display 5 ends with 2
        // in the round for source 3 alone and the result is {3}.
        std::set<int> drawn;
        for (int source = 0; source < 10; ++source) {
            // Resets the table for each round; a 2 left in show(1) by an earlier frame would count
            // as a drawn surface.
            initbrainSWX();
            BrainCHXX = source;
            BSCHXX = 0;
            displayUnn(display(d));
            if (brainSWX[source].show(1) == 2)
                drawn.insert(source);
        }
        BrainCHXX = 10;
        return drawn;
    }
};

TEST_F(BSMixScene, RowGateFollowsTheRecordClock)
{
    struct Case {
        int rec, open, pause, ploop, tploopBB, expectBB;
    };
    // A row is due once ploop is at least tploop ahead of tploopBB: 104 - 100 = 4 moves the clock
    // to 104, while 103 - 100 = 3 leaves it at 100.
    tploop = 4;
    const Case cases[] = {
        {1, 1, 0, 104, 100, 104}, // due
        {1, 1, 0, 103, 100, 100}, // not yet
        {1, 0, 0, 110, 100, 110}, // port closed: no row, yet the clock follows
        {1, 1, 1, 110, 100, 110}, // paused likewise
        {0, 1, 0, 101, 100, 100}, // play mode leaves the clock
    };
    for (const Case& c : cases) {
        setRecX = c.rec;
        openPort = c.open;
        setPauseX = c.pause;
        ploop = c.ploop;
        tploopBB = c.tploopBB;
        displayUnn(display(2));
        EXPECT_EQ(tploopBB.load(), c.expectBB) << "ploop " << c.ploop;
    }
    // SetUp does not touch openPort, ploop or tploopBB, so they go back to 0 here for the tests
    // that follow.
    openPort = 0;
    setRecX = 0;
    ploop = 0;
    tploopBB = 0;
}

TEST_F(BSMixScene, TimeIsRecordedOnlyWhileRunning)
{
    ploop = 777;
    setPauseX = 1;
    {
        // The lock covers just this write and is gone before displayUnn runs, so a frame that
        // takes the same mutex cannot block on it.
        std::lock_guard lock(NQ3DSpectrum::surfacesMutex());
        timeRec[0] = 5;
    }
    displayUnn(display(2));
    EXPECT_EQ(timeRec[0], 5);
    setPauseX = 0;
    displayUnn(display(2));
    EXPECT_EQ(timeRec[0], 777);
    setPauseX = 1;
    ploop = 0;
}

TEST_F(BSMixScene, EachDisplayDrawsTheSurfacesOfItsSources)
{
    EXPECT_EQ(sourcesDrawn(0), (std::set<int>{0, 1, 4}));
    EXPECT_EQ(sourcesDrawn(1), (std::set<int>{2, 3, 5}));
    // The order in the braces does not matter, as std::set sorts its members.
    EXPECT_EQ(sourcesDrawn(12), (std::set<int>{0, 1, 4, 6, 7, 2}));
    EXPECT_EQ(sourcesDrawn(13), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    displayModeX[0][11] = 0;
    EXPECT_EQ(sourcesDrawn(13), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << "8 and 9 always";
    // The single displays show the source two below their number: 5 - 2 = 3 and 11 - 2 = 9.
    EXPECT_EQ(sourcesDrawn(5), (std::set<int>{3}));
    EXPECT_EQ(sourcesDrawn(11), (std::set<int>{9}));
}

TEST_F(BSMixScene, FlatPlanesFollowToggleElevenOfRowZero)
{
    BSMixSceneArgs a = display(0);
    a.displayMode = 3;
    // Captures a by reference, so the later change of displayMode reaches the frames that this
    // counts.
    const auto polygons = [&] { return record([&] { displayUnn(a); }).polygons; };
    const int with = polygons();
    displayModeX[0][11] = 0;
    const int without = polygons();
    EXPECT_GT(with, without);
    a.displayMode = 2; // the planes draw in smooth mode only
    displayModeX[0][11] = 1;
    const int flatWith = polygons();
    displayModeX[0][11] = 0;
    EXPECT_EQ(polygons(), flatWith);
}

TEST_F(BSMixScene, RunTextureCyclesTheRamps)
{
    BSMixSceneArgs a = display(2);
    a.RunTexture = 1;
    PColor_valueYM = 0;
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        // The returned image index goes into the next frame's arguments, as a caller does from
        // frame to frame.
        a.ImageNX = displayUnn(a);
        seen.push_back(static_cast<int>(PColor_valueYM));
    }
    // Each frame moves on by one ramp and wraps after 5, so six frames from 0 end at 0 again.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 0}));
    a.RunTexture = 0;
    // Without cycling the ramp value is PColor itself, fraction included: 3.7 is not cut to 3.
    a.PColor = 3.7f;
    displayUnn(a);
    EXPECT_FLOAT_EQ(PColor_valueYM, 3.7f);
}

TEST_F(BSMixScene, HomeLabelsOnlyInTheCombinedDisplaysAtTheHomeView)
{
    show4sphere = 5;
    // Counts the bitmap glyphs of one frame. Everything but the tilt stays at the home view, so
    // extra glyphs at 45 over 40 can come only from labels tied to that pose.
    const auto glyphs = [&](int d, float tilt) {
        BSMixSceneArgs a = display(d);
        a.sph = 90;
        a.sthet = tilt;
        a.Xposi = 0;
        a.Yposi = -40;
        a.sdept = 400;
        a.drawM = 0;
        return record([&] { displayUnn(a); }).bitmaps.size();
    };
    EXPECT_GT(glyphs(12, 45), glyphs(12, 40));
    EXPECT_GT(glyphs(13, 45), glyphs(13, 40));
    EXPECT_EQ(glyphs(0, 45), glyphs(0, 40));
    EXPECT_EQ(glyphs(4, 45), glyphs(4, 40));
    // At 0 the labels are off, so the home tilt adds no glyphs even in a combined display.
    show4sphere = 0;
    EXPECT_EQ(glyphs(12, 45), glyphs(12, 40));
}

TEST_F(BSMixScene, ImagesTextureTheSurfacesAndMissingImagesLeaveThemPlain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("red.png");
    // A full-size buffer: the surface's texture coordinates span all of it.
    QImage red(512, 512, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path));
    // Seen from straight above, display 2's surface fills the middle.
    BSMixSceneArgs a = display(2);
    a.sdept = 60;
    a.displayMode = 4;
    a.drawS = 0;
    const auto middle = [&](int texture, int images) {
        a.texture = texture;
        a.maxImageNX = images;
        a.ImageNX = displayUnn(a);
        glFinish();
        const QImage frame = fbo->toImage();
        return frame.pixelColor(kSize / 2, kSize / 2);
    };
    // With no images loaded both texture modes must fall back to the plain surface, whose middle
    // is near grey: red and green within 8 of each other.
    shadow_appAX.Empty();
    for (int texture : {2, 3}) {
        const QColor c = middle(texture, 0);
        EXPECT_NEAR(c.red(), c.green(), 8) << "untextured, texture " << texture;
    }
    // The loader is handed its path through the global outCHAR; snprintf cuts it to the buffer's
    // size and always ends it with a zero.
    std::snprintf(outCHAR, sizeof outCHAR, "%s", path.toStdString().c_str());
    ASSERT_TRUE(shadow_appAX.InitAXS(0));
    for (int texture : {2, 3}) {
        // -1 is what a context holds before it has rendered any image. Setting it makes each
        // texture mode start without a remembered image, so the second mode cannot lean on the
        // first one's binding.
        ImageNZ() = -1;
        const QColor c = middle(texture, 1);
        EXPECT_GT(c.red(), 150) << "texture " << texture;
        EXPECT_LT(c.green(), 60) << "texture " << texture;
    }
    // The image list and the path are global; left filled, they would texture surfaces in later
    // tests.
    shadow_appAX.Empty();
    outCHAR[0] = '\0';
}

} // namespace

namespace {

// Frames of the displays at the home view, written for review.
TEST_F(BSMixScene, WritesFramesOfTheMainDisplays)
{
    for (auto& row : displayModeX)
        for (int t : {0, 1, 5, 9, 11})
            row[t] = 1;
    NQ3DSpectrumMesh::shared().resetn(9);
    show4sphere = 5;
    xsize = 800;
    for (int d : {0, 2, 7, 12, 13}) {
        selectXCHNX = d;
        BSMixSceneArgs a = display(d);
        a.sph = 90;
        a.sthet = 45;
        a.Yposi = -40;
        a.sdept = d >= 12 ? 260 : 160;
        a.displayMode = 3;
        displayUnn(a);
        glFinish();
        const QImage frame = fbo->toImage();
        EXPECT_TRUE(frame.save(QString("bsmix-display-%1.png").arg(d)));
        int lit = 0;
        // Samples every fourth pixel in both directions, one in sixteen, so more than 100 hits
        // stand for roughly 1600 covered pixels.
        for (int y = 0; y < kSize; y += 4)
            for (int x = 0; x < kSize; x += 4)
                lit += qAlpha(frame.pixel(x, y)) > 0;
        EXPECT_GT(lit, 100) << "display " << d << " draws something";
    }
    show4sphere = 0;
    selectXCHNX = 0;
}

} // namespace

namespace {

// A texture binding belongs to one context: each remembers its own last image.
TEST_F(BSMixScene, LastRenderedImageIsKeptPerContext)
{
    // ImageNZ returns a reference to the value of whichever context is current, so the same call
    // reads and writes different storage after makeCurrent.
    ImageNZ() = 3;
    QOpenGLContext other;
    other.setFormat(gl->format());
    ASSERT_TRUE(other.create());
    ASSERT_TRUE(other.makeCurrent(surface.get()));
    EXPECT_EQ(ImageNZ(), -1);
    ImageNZ() = 5;
    // The first context becomes current again before other is destroyed at the end of the test,
    // and its framebuffer is bound again for the tear-down.
    ASSERT_TRUE(gl->makeCurrent(surface.get()));
    fbo->bind();
    EXPECT_EQ(ImageNZ(), 3);
}

} // namespace
