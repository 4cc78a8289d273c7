// The texts of both waterfall windows, as their frames lay them out: in each
// display and camera view, with linear and 512 bands, at the window's size,
// smaller and larger, no text covers another and none leaves the view.
#include "WaterfallWindowTest.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ2DSpectrumDecorations.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumGLWidget.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"
#include "studio/waterfall/TextPlaces.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QRectF>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace studio;

namespace {

struct Text {
    QRectF box;
    std::string text;
};

// A frame's texts: none covers another (ink boxes may touch), none reaches
// past the view's edges.
void expectApartAndInside(const std::vector<Text>& texts, const QSizeF& view, size_t fewest)
{
    EXPECT_GE(texts.size(), fewest);
    const QRectF inside = QRectF(QPointF(0, 0), view).adjusted(-0.5, -0.5, 0.5, 0.5);
    for (size_t a = 0; a < texts.size(); ++a) {
        const Text& t = texts[a];
        EXPECT_TRUE(inside.contains(t.box)) << "\"" << t.text << "\" at (" << t.box.x() << ", " << t.box.y()
                                            << ") " << t.box.width() << " x " << t.box.height() << " leaves the "
                                            << view.width() << " x " << view.height() << " view";
        for (size_t b = a + 1; b < texts.size(); ++b) {
            const QRectF both = t.box.intersected(texts[b].box);
            EXPECT_FALSE(both.width() > 0.5 && both.height() > 0.5)
                << "\"" << t.text << "\" at (" << t.box.x() << ", " << t.box.y() << ") covers \"" << texts[b].text
                << "\" at (" << texts[b].box.x() << ", " << texts[b].box.y() << ")";
        }
    }
}

void resizeTo(QWidget* window, const QSize& size)
{
    window->resize(size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, 20000));
    QTest::qWait(50);
}

void click(QWidget* window, const char* name)
{
    auto* b = window->findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

void check(QWidget* window, const char* name, bool on)
{
    auto* b = window->findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    if (b->isChecked() != on)
        b->click();
}

// The window sizes: as it opens, about 600 x 450 and 1250 x 950.
std::vector<QSize> sizesFrom(const QSize& opened) { return {opened, QSize(600, 450), QSize(1250, 950)}; }

class BSMixTextLayout : public waterfalltest::WaterfallWindowTest<NQ3DSpectrumAppController> {
protected:
    void SetUp() override
    {
        setPauseX = 1;
        DeviceConfig = 3;
        selectXCHNX = 0;
        openWindow("NQ3DSpectrumAppController");
    }
    void TearDown() override
    {
        check(window, "setFFT512Band", false);
        click(window, "ViewX_0");
        WaterfallWindowTest::TearDown();
    }
};

class Waterfall3DTextLayout : public waterfalltest::WaterfallWindowTest<NQ2DSpectrumAppController> {
protected:
    void SetUp() override
    {
        setPauseX = 1;
        DeviceConfig = 1;
        ShowHorizontalLine = 1;
        NQ2DSpectrumGLView::initDisplay(); // the toggles as the start-up sets them
        for (int i = 0; i < 3; ++i)
            NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController().timerUpdateX();
        openWindow("NQ2DSpectrumAppController");
    }
    void TearDown() override
    {
        check(window, "setFFT512Band", false);
        // The pair display, as the window opens.
        if (auto* popup = window->findChild<QComboBox*>("popup")) {
            popup->setCurrentIndex(0);
            emit popup->activated(0);
        }
        WaterfallWindowTest::TearDown();
    }
};

} // namespace

// Every display of the BS mix window (the single-source ones with their
// switch columns), the heart, pair and two-set displays.
TEST_F(BSMixTextLayout, NoTextCoversAnotherOrLeavesTheView)
{
    auto* gl = window->findChild<NQ3DSpectrumGLWidget*>("_glView");
    ASSERT_NE(gl, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->shownView().initGLPending(); }, 60000));
    check(window, "setshowBSinfo", true);
    ASSERT_NE(controller->shownView().setshowBSinfoX, 0);
    // The evaluator's widest results: two-digit counts, three decimals.
    std::vector<BrainSwitchResultBlock> kept(peakSWfftCount, peakSWfftCount + 4);
    for (int m = 0; m < 4; ++m)
        for (auto& slot : peakSWfftCount[m].marker)
            for (int j = 0; j < 3; ++j)
                slot[j] = PeakMarker{64.0f - 7 * j, 19.21875f + 2.5f * j, 0, 0, 1};
    struct Display {
        const char* radio;
        size_t fewest; // the scene's labels and the overlays at the least
    };
    const Display displays[] = {
        {"ViewX_0", 20}, {"ViewX_1", 20}, {"ViewX_2", 30}, {"ViewX_3", 30}, {"ViewX_4", 30},  {"ViewX_5", 30},
        {"ViewX_6", 30}, {"ViewX_7", 30}, {"ViewX_8", 30}, {"ViewX_9", 30}, {"ViewX_10", 30}, {"ViewX_11", 30},
    };
    for (const QSize size : sizesFrom(window->size())) {
        resizeTo(window, size);
        for (const bool band512 : {false, true}) {
            check(window, "setFFT512Band", band512);
            for (const Display& d : displays) {
                click(window, d.radio);
                for (int i = 0; i < 12; ++i) // the camera glides to the display's pose
                    gl->grabFramebuffer();
                NQ3DSpectrumGLView& view = controller->shownView();
                SCOPED_TRACE(std::string(d.radio) + (band512 ? ", 512 bands, " : ", linear, ") +
                             std::to_string(view.viewWidth) + " x " + std::to_string(view.viewHeight));
                std::vector<Text> texts;
                for (const auto& [box, text] : view.textLayout())
                    texts.push_back({box, text.toStdString()});
                expectApartAndInside(texts, QSizeF(view.viewWidth, view.viewHeight), d.fewest);
            }
        }
    }
    std::copy(kept.begin(), kept.end(), peakSWfftCount);
}

// The 3D waterfall's pair, single and coherence displays, from each camera
// preset.
TEST_F(Waterfall3DTextLayout, NoTextCoversAnotherOrLeavesTheView)
{
    auto* popup = window->findChild<QComboBox*>("popup");
    ASSERT_NE(popup, nullptr);
    const char* const presets[] = {"preset0", "preset1", "preset2", "preset3"};
    for (const QSize size : sizesFrom(window->size())) {
        resizeTo(window, size);
        for (const bool band512 : {false, true}) {
            check(window, "setFFT512Band", band512);
            for (const int display : {0, 2, 6}) {
                popup->setCurrentIndex(display);
                emit popup->activated(display);
                for (const char* preset : presets) {
                    click(window, preset);
                    NQ2DSpectrumGLView* view = controller->shownView();
                    for (int i = 0; i < 12; ++i) // the camera glides to its preset
                        view->grabFramebuffer();
                    SCOPED_TRACE(popup->currentText().toStdString() + ", " + preset +
                                 (band512 ? ", 512 bands, " : ", linear, ") + std::to_string(view->width()) + " x " +
                                 std::to_string(view->height()));
                    std::vector<Text> texts;
                    const double h = view->height();
                    for (const LaidText& t : lastTextLayout())
                        texts.push_back({QRectF(QPointF(t.box.left, h - t.box.top), QPointF(t.box.right, h - t.box.bottom)),
                                         t.text});
                    expectApartAndInside(texts, QSizeF(view->width(), view->height()), 20);
                }
            }
        }
    }
}
