// The texts of both waterfall windows, as their frames lay them out: in each
// display and camera view, with linear and 512 bands, at the window's size,
// smaller and larger, no text covers another and none leaves the view.

#include "NQSerialFFT/NQSerialPort.h"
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
#include <utility>
#include <vector>

using namespace studio;

namespace {

struct ShownText {
    QRectF box;
    std::string text;
};

// A frame's texts: none covers another (ink boxes may touch), none reaches
// past the view's edges.
void expectApartAndInside(const std::vector<ShownText>& texts, const QSizeF& view, size_t fewest)
{
    EXPECT_GE(texts.size(), fewest);
    const QRectF inside = QRectF(QPointF(0, 0), view).adjusted(-0.5, -0.5, 0.5, 0.5);
    for (size_t a = 0; a < texts.size(); ++a) {
        const ShownText& t = texts[a];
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

void resizeWindowTo(QWidget* window, const QSize& size)
{
    window->resize(size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, 20000));
    QTest::qWait(50);
}

void pressButton(QWidget* window, const char* name)
{
    auto* b = window->findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

void tickBox(QWidget* window, const char* name, bool on)
{
    auto* b = window->findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    if (b->isChecked() != on)
        b->click();
}

// The window sizes: as it opens, about 600 x 450 and 1250 x 950.
std::vector<QSize> layoutSizesFrom(const QSize& opened) { return {opened, QSize(600, 450), QSize(1250, 950)}; }

// A view of one window: a display (a radio of the BS mix window, an item of
// the 3D waterfall's display pop-up) seen from a camera preset (3D waterfall).
struct LayoutCase {
    bool bsMix;
    const char* display;
    int item;
    const char* preset;
    size_t fewest; // texts of the scene and the overlays at the least
};

const LayoutCase kLayoutCases[] = {
    {true, "ViewX_0", 0, nullptr, 20},  {true, "ViewX_1", 0, nullptr, 20},  {true, "ViewX_2", 0, nullptr, 30},
    {true, "ViewX_3", 0, nullptr, 30},  {true, "ViewX_4", 0, nullptr, 30},  {true, "ViewX_5", 0, nullptr, 30},
    {true, "ViewX_6", 0, nullptr, 30},  {true, "ViewX_7", 0, nullptr, 30},  {true, "ViewX_8", 0, nullptr, 30},
    {true, "ViewX_9", 0, nullptr, 30},  {true, "ViewX_10", 0, nullptr, 30}, {true, "ViewX_11", 0, nullptr, 30},
    {false, "LR Brain", 0, "preset0", 20}, {false, "LR Brain", 0, "preset1", 20},
    {false, "LR Brain", 0, "preset2", 20}, {false, "LR Brain", 0, "preset3", 20},
    {false, "CH 1 (L)", 2, "preset0", 20}, {false, "CH 1 (L)", 2, "preset1", 20},
    {false, "CH 1 (L)", 2, "preset2", 20}, {false, "CH 1 (L)", 2, "preset3", 20},
    {false, "Coherence", 6, "preset0", 20}, {false, "Coherence", 6, "preset1", 20},
    {false, "Coherence", 6, "preset2", 20}, {false, "Coherence", 6, "preset3", 20},
};

// The BS mix window with its switch columns on; the 3D waterfall for two
// channels.
QWidget* openBSMix(NQ3DSpectrumAppController*& controller)
{
    DeviceConfig = 3;
    selectXCHNX = 0;
    QWidget* w = NQ3DSpectrumAppController::openWindow(nullptr);
    if (!w)
        return nullptr;
    controller = dynamic_cast<NQ3DSpectrumAppController*>(w->findChild<QObject*>("NQ3DSpectrumAppController"));
    if (!controller || !QTest::qWaitFor([&] { return !controller->shownView().initGLPending(); }, 60000))
        return nullptr;
    tickBox(w, "setshowBSinfo", true);
    return w;
}

QWidget* openWaterfall3D(NQ2DSpectrumAppController*& controller)
{
    DeviceConfig = 1;
    ShowHorizontalLine = 1;
    NQ2DSpectrumGLView::initDisplay(); // the toggles as the start-up sets them
    for (int i = 0; i < 3; ++i)
        NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController().timerUpdateX();
    QWidget* w = NQ2DSpectrumAppController::openWindow(nullptr);
    if (w)
        controller = dynamic_cast<NQ2DSpectrumAppController*>(w->findChild<QObject*>("NQ2DSpectrumAppController"));
    QTest::qWait(100);
    return controller ? w : nullptr;
}

// The texts of the shown view's next frame, in pixels from its top-left
// corner, and the view's size.
std::pair<std::vector<ShownText>, QSizeF> bsMixFrame(QWidget* window, NQ3DSpectrumAppController* controller)
{
    auto* gl = window->findChild<NQ3DSpectrumGLWidget*>("_glView");
    for (int i = 0; i < 12; ++i) // the camera glides to the display's pose
        gl->grabFramebuffer();
    const NQ3DSpectrumGLView& view = controller->shownView();
    std::vector<ShownText> texts;
    for (const auto& [box, text] : view.textLayout())
        texts.push_back({box, text.toStdString()});
    return {texts, QSizeF(view.viewWidth, view.viewHeight)};
}

std::pair<std::vector<ShownText>, QSizeF> waterfall3DFrame(NQ2DSpectrumAppController* controller)
{
    NQ2DSpectrumGLView* view = controller->shownView();
    for (int i = 0; i < 12; ++i) // the camera glides to its preset
        view->grabFramebuffer();
    std::vector<ShownText> texts;
    const double h = view->height();
    for (const LaidText& t : lastTextLayout())
        texts.push_back({QRectF(QPointF(t.box.left, h - t.box.top), QPointF(t.box.right, h - t.box.bottom)), t.text});
    return {texts, QSizeF(view->width(), view->height())};
}

} // namespace

TEST(WaterfallTextLayout, NoTextCoversAnotherOrLeavesTheView)
{
    setPauseX = 1;
    for (const bool bsMix : {true, false}) {
        NQ3DSpectrumAppController* bs = nullptr;
        NQ2DSpectrumAppController* wf = nullptr;
        QWidget* window = bsMix ? openBSMix(bs) : openWaterfall3D(wf);
        ASSERT_NE(window, nullptr);
        for (const QSize size : layoutSizesFrom(window->size())) {
            resizeWindowTo(window, size);
            for (const bool band512 : {false, true}) {
                tickBox(window, "setFFT512Band", band512);
                for (const LayoutCase& c : kLayoutCases) {
                    if (c.bsMix != bsMix)
                        continue;
                    if (bsMix) {
                        pressButton(window, c.display);
                    } else {
                        auto* popup = window->findChild<QComboBox*>("popup");
                        popup->setCurrentIndex(c.item);
                        emit popup->activated(c.item);
                        pressButton(window, c.preset);
                    }
                    const auto [texts, view] = bsMix ? bsMixFrame(window, bs) : waterfall3DFrame(wf);
                    SCOPED_TRACE(std::string(bsMix ? "BS mix " : "3D waterfall ") + c.display +
                                 (c.preset ? std::string(", ") + c.preset : std::string()) +
                                 (band512 ? ", 512 bands, " : ", linear, ") + std::to_string(int(view.width())) +
                                 " x " + std::to_string(int(view.height())));
                    expectApartAndInside(texts, view, c.fewest);
                }
            }
        }
        // The state the other tests start from: linear bands, the first display.
        tickBox(window, "setFFT512Band", false);
        if (bsMix) {
            pressButton(window, "ViewX_0");
        } else {
            auto* popup = window->findChild<QComboBox*>("popup");
            popup->setCurrentIndex(0);
            emit popup->activated(0);
        }
        window->close();
        QApplication::processEvents();
    }
    setPauseX = 0;
    DeviceConfig = 1;
}
