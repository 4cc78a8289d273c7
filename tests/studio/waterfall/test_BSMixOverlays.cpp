// The BS mix text overlays: the exact texts of the switch columns, peak lines
// and captions, and the overlay pass drawn offscreen at the window's 859 x 594
// over black.
#include "tests/support/OffscreenGL.h"

#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/glkit/WaveMeshShading.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumOverlays.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <QRectF>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <mutex>

using namespace studio;

namespace {

TEST(BSMixOverlayTexts, SwitchColumnsPeakLinesAndCaptions)
{
    BrainSwitchResultBlock block{};
    EXPECT_EQ(bsResultText(block, 0), "BS0 1:(0, 0.000), 2:(0, 0.000), 3:(0, 0.000)");
    block.marker[3][0] = PeakMarker{63.9f, 10.546875f, 22, 0, 1};
    EXPECT_EQ(bsResultText(block, 3), "BS3 1:(63, 10.547), 2:(0, 0.000), 3:(0, 0.000)");

    initbrainSWX();
    struct Case {
        int record, k;
        bool coherence;
        const char* text;
    };
    const Case cases[] = {
        {2, 4, false, "BS4 :(2.5, 15.1, 8.3, 12.1)"},
        {2, 0, false, "BS0  :(0.7, 10.0, 0.0, 60.0)"},
        {7, 4, true, "BS4 :(86.5, 100.0, 8.3, 12.1)"},
        {7, 0, true, "BS0  :(95.0, 100.0, 0.0, 60.0)"},
        {7, 9, true, "BS   :( L/H coherence,  L/H Hz)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bsDefinitionText(brainSWX[c.record], c.k, c.coherence), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(bsDefinitionText(brainSWX[0], 9, false), QString::fromUtf8("BS   :( L/H \u00b5V,      L/H Hz)"));

    {
        std::lock_guard lock(NQFFT::resultsMutex());
        PeakfftPowerFV[1][0][0] = PeakMarker{12.5f, 10.0f, 21, 0, 1};
    }
    displayGainX[1] = 0.5f;
    EXPECT_TRUE(peakLineText(1).startsWith(QString::fromUtf8("CH 2 peak power (\u00b5V,Hz) 1:(25.0, 10.0), 2:(0.0, 0.0)")));
    displayGainX[1] = 0.0f; // not a usable gain: the value as it is
    EXPECT_TRUE(peakLineText(1).contains("1:(12.5, 10.0)"));
    displayGainX[1] = 1.0f;
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        PeakfftPowerFV[1][0][0] = PeakMarker{};
    }
    EXPECT_EQ(QString::fromUtf8(kCaptionTexts[kGamma]), "G: Gamma:31..40Hz");
    EXPECT_EQ(QString::fromUtf8(kCaptionTexts[kCoherence23]), "Coherence CH 2 & CH 3");
    EXPECT_TRUE(QString::fromUtf8(kCaptionTexts[kAllBand]).endsWith("G:Gamma(31..40) Hz"));
}

class BSMixOverlayPass : public velm4test::OffscreenGLTest {
protected:
    static constexpr int W = 859, H = 594;

    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        QOpenGLFramebufferObjectFormat ff;
        ff.setAttachment(QOpenGLFramebufferObject::Depth);
        big = std::make_unique<QOpenGLFramebufferObject>(1000, H, ff);
        ASSERT_TRUE(big->bind());
        initbrainSWX();
    }
    void TearDown() override
    {
        big.reset();
        OffscreenGLTest::TearDown();
    }

    QImage frame(NQ3DSpectrumOverlays& o, float w, float h)
    {
        glViewport(0, 0, static_cast<int>(w), static_cast<int>(h));
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        o.drawInfo(view, w, h);
        glFinish();
        // Rows of the image from the top of the viewport.
        return big->toImage().copy(0, big->height() - static_cast<int>(h), static_cast<int>(w), static_cast<int>(h));
    }
    static bool black(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0; }
    // The texts of an overlay pass W x H, each one textured quad: its
    // corners in window pixels.
    std::vector<QRectF> textQuads(NQ3DSpectrumOverlays& o, float w, float h = H)
    {
        std::vector<float> buffer(1 << 16);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        o.drawInfo(view, w, h);
        const GLint n = glRenderMode(GL_RENDER);
        std::vector<QRectF> texts;
        for (GLint i = 0; i < n;) {
            const int token = static_cast<int>(buffer[i]);
            if (token == GL_POLYGON_TOKEN) {
                const int count = static_cast<int>(buffer[i + 1]);
                float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
                for (int v = 0; v < count; ++v) {
                    x0 = std::min(x0, buffer[i + 2 + 2 * v]);
                    x1 = std::max(x1, buffer[i + 2 + 2 * v]);
                    y0 = std::min(y0, buffer[i + 3 + 2 * v]);
                    y1 = std::max(y1, buffer[i + 3 + 2 * v]);
                }
                // Two triangles of one quad make one text.
                const QRectF r(QPointF(x0, y0), QPointF(x1, y1));
                if (texts.empty() || !texts.back().contains(r.center()))
                    texts.push_back(r);
                else
                    texts.back() = texts.back().united(r);
                i += 2 + 2 * count;
            } else {
                i += token == GL_PASS_THROUGH_TOKEN                                     ? 2
                     : token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN           ? 5
                     : token == GL_BITMAP_TOKEN || token == GL_POINT_TOKEN ||
                             token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN ? 3
                                                                                          : 1;
            }
        }
        return texts;
    }

    NQ3DSpectrumGLView view;
    std::unique_ptr<QOpenGLFramebufferObject> big;
};

TEST_F(BSMixOverlayPass, SwitchColumnsStandAtTheirRowsAndTheStateComesBack)
{
    NQ3DSpectrumOverlays o;
    view.shapeChange = 2;
    view.setshowBSinfoX = 1;
    glEnable(GL_DEPTH_TEST);
    EXPECT_TRUE(black(frame(o, W, H), 560, 60)) << "empty slots draw nothing";
    o.updateBSString(0);
    o.updateBSNString(0, 2);
    const QImage img = frame(o, W, H);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
    // The results column's box starts at (549.5, 55), or as far left of it
    // as its widest row needs to end inside the view.
    double widest = 0;
    for (const auto& slot : o.BS)
        widest = std::max(widest, slot->frameSize().width());
    const int left = static_cast<int>(std::min(549.5, W - widest - 2.0));
    EXPECT_TRUE(black(img, left - 2, 70));
    EXPECT_FALSE(black(img, left + 2, 70));
    EXPECT_TRUE(black(img, 560, 53));
    EXPECT_FALSE(black(img, 560, 57));
    // The definitions column at x 10 on the same rows.
    EXPECT_TRUE(black(img, 8, 70));
    EXPECT_FALSE(black(img, 12, 70));
    // The second row starts a frame height + 2 lower; between them the gap is black.
    const int rowStep = static_cast<int>(o.BS[0]->frameSize().height()) + 2;
    EXPECT_TRUE(black(img, 560, 55 + rowStep - 1));
    EXPECT_FALSE(black(img, 560, 55 + rowStep + 2));
    // A box pixel: 0.5 grey at alpha 0.5, premultiplied, over black.
    const QColor box = img.pixelColor(left + 2, 55 + rowStep / 2);
    EXPECT_NEAR(box.red(), 64, 12);
}

// The results column with three two-digit counts and three frequencies on
// each row, as the evaluator fills it: every row stands whole inside the
// window's 859 pixels and beside the definitions column, at that width and
// narrower.
TEST_F(BSMixOverlayPass, SwitchResultsShowEveryPeakWhole)
{
    NQ3DSpectrumOverlays o;
    view.shapeChange = 2;
    view.setshowBSinfoX = 1;
    BrainSwitchResultBlock& block = peakSWfftCount[0];
    const BrainSwitchResultBlock kept = block;
    for (auto& slot : block.marker) {
        slot[0] = PeakMarker{64, 19.21875f, 0, 0, 1};
        slot[1] = PeakMarker{55, 19.6875f, 0, 0, 1};
        slot[2] = PeakMarker{51, 24.375f, 0, 0, 1};
    }
    o.updateBSString(0);
    o.updateBSNString(0, 2);
    block = kept;
    for (const int w : {W, 600}) {
        SCOPED_TRACE(w);
        frame(o, static_cast<float>(w), H); // the textures are made on their first draw
        const std::vector<QRectF> texts = textQuads(o, static_cast<float>(w));
        ASSERT_EQ(texts.size(), 20u) << "ten rows in each column";
        for (size_t a = 0; a < texts.size(); ++a) {
            const QRectF& r = texts[a];
            // The view clips a row that runs past its edge there: a whole
            // row ends short of it.
            EXPECT_TRUE(QRectF(1, 1, w - 2, H - 2).contains(r))
                << "row " << a << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
            for (size_t b = a + 1; b < texts.size(); ++b)
                EXPECT_FALSE(r.intersected(texts[b]).width() > 0.5 && r.intersected(texts[b]).height() > 0.5)
                    << "row at " << r.x() << "," << r.y() << " covers the one at " << texts[b].x() << ","
                    << texts[b].y();
        }
    }
    EXPECT_TRUE(o.BS[0]->string().plainText().endsWith("3:(51, 24.375)"));
}

// The scene's environment map (sphere-map coordinates, decal) stays on from
// frame to frame; the texts drawn over it look as they do without it.
TEST_F(BSMixOverlayPass, TextsStayReadableUnderTheEnvironmentMap)
{
    NQ3DSpectrumOverlays o;
    view.shapeChange = 2;
    view.setshowBSinfoX = 1;
    o.updateBSString(0);
    o.updateBSNString(0, 2);
    const QImage plain = frame(o, W, H);
    setWaveMeshSphereMap(true);
    const QImage mapped = frame(o, W, H);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S)) << "the scene's set-up comes back";
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_DECAL);
    setWaveMeshSphereMap(false);
    int differing = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            differing += plain.pixel(x, y) != mapped.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(BSMixOverlayPass, PeakLinesNeedMoreThanEightHundredPixels)
{
    NQ3DSpectrumOverlays o;
    view.oneBrainwave = 1;
    view.shapeChange = 0;
    o.updatePeak0String(0);
    o.updatePeak1String(1);
    o.updateBrainString();
    EXPECT_FALSE(black(frame(o, 801, H), 14, 14));
    EXPECT_TRUE(black(frame(o, 800, H), 14, 14));
    // The captions stand at the bottom in either size.
    EXPECT_FALSE(black(frame(o, 800, H), 800 / 4 - 18, H - 18));
    // Width or height 0: the pass draws nothing and changes no state.
    glClear(GL_COLOR_BUFFER_BIT);
    o.drawInfo(view, 0, H);
    o.drawInfo(view, W, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(BSMixOverlayPass, TwoSetCaptionsOnlyAtTheHomePoseAndNoLegendInDisplayThirteen)
{
    NQ3DSpectrumOverlays o;
    view.oneBrainwave = 0;
    view.towBrainwave = 1;
    view.shapeChange = 0;
    o.updatePeak4String();
    o.updateBrainString();
    view.sphi = 95;
    view.stheta = 45;
    view.Xposition = 0;
    view.Yposition = -35;
    const int x = static_cast<int>(4 * W / 10.0f - 30) + 3, y = static_cast<int>(7 * H / 10.0f) + 3;
    EXPECT_FALSE(black(frame(o, W, H), x, y));
    view.sphi = 95.01f;
    EXPECT_TRUE(black(frame(o, W, H), x, y));
    view.sphi = 95;
    view.Yposition = -34.9f;
    EXPECT_TRUE(black(frame(o, W, H), x, y));
    // No band legend line in display 13.
    EXPECT_TRUE(black(frame(o, W, H), static_cast<int>(W / 4.0f - 100) + 3, H - 17));
}

// The heart display ("LR, Heart"): every overlay text stands whole inside
// the view and none covers another (the band legend line, the bottom
// captions, the band column, the three peak lines), at the reference size
// and wider, in the face the installed fonts give for Helvetica 10 and in
// a taller and wider one, as some desktops' fonts give for it.
TEST_F(BSMixOverlayPass, HeartDisplayTextsStayApartAndInsideTheView)
{
    view.oneBrainwave = 0;
    view.towBrainwave = 0;
    view.shapeChange = 0;
    for (const auto& [w, points] : {std::pair{W, 10.0}, std::pair{1000, 10.0}, std::pair{W, 13.0}, std::pair{1000, 13.0}}) {
        SCOPED_TRACE(std::to_string(w) + " wide, " + std::to_string(points) + " pt");
        NQ3DSpectrumOverlays o;
        o.textAttributes.pointSize = points;
        o.updatePeak3String();
        o.updateBrainString();
        frame(o, static_cast<float>(w), H); // the textures are made on their first draw
        const std::vector<QRectF> texts = textQuads(o, static_cast<float>(w));
        EXPECT_GE(texts.size(), 3u + 1u + 8u + (w > 800 ? 3u : 0u)) << "captions, legend, band column, peak lines";
        for (size_t a = 0; a < texts.size(); ++a) {
            const QRectF& r = texts[a];
            EXPECT_TRUE(QRectF(0, 0, w, H).adjusted(-0.5, -0.5, 0.5, 0.5).contains(r))
                << "text " << a << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
            for (size_t b = a + 1; b < texts.size(); ++b)
                EXPECT_FALSE(r.intersected(texts[b]).width() > 0.5 && r.intersected(texts[b]).height() > 0.5)
                    << "text at " << r.x() << "," << r.y() << " covers the one at " << texts[b].x() << ","
                    << texts[b].y();
        }
    }
}

} // namespace
