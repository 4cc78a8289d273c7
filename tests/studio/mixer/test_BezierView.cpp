// The brain-switch mixer window, loaded from its nib under the test display:
// opening and closing, live level indicators, editing the table, the defaults
// and the decorative path.
#include "studio/mixer/BezierView.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Controls.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/mixer/LevelIndicator.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "tests/studio/analysis/BrainSwitchTestSupport.h"

#include <gtest/gtest.h>
#include "tests/support/WindowTestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <iostream>
#include <thread>
#include <vector>

namespace studio {
namespace {

namespace appkit = platform::appkit;
using platform::foundation::NotificationCenter;

struct Box {
    int box;
    float PL, PH, FL, FH;
};

class BezierViewWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        testkit::resetEvaluator();
        ShowWindow3DWaterFallBS = 0;
        DeviceConfig = 3;
        brainSWZ = brainSWX[0];
        for (int s = 0; s < kBrainSources; ++s) {
            brainSWX[s].setSource(s);
            for (int k = 0; k < kBrainSwitches; ++k) WarningValueBS[s][k] = 0.0f;
        }
        setmaxBScountSaveX = 0;
        setcoherenceSWoffsetSaveX = 0;
        setBSMaxVsliderSaveX = 3;
        setsetBSMaxFsliderSaveX = 3;
        thisIsMainWindow = 0;
        needsUpdateX = false;
        setBSrectangleHandler() = [this](int box, float PL, float PH, float FL, float FH) {
            boxes.push_back({box, PL, PH, FL, FH});
        };
        mixerScriptRunner() = [this](const std::string& s) {
            scripts.push_back(s);
            return -50;
        };
    }
    void TearDown() override
    {
        for (BezierView* v : BezierView::openMixers()) v->closeXWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return BezierView::openMixers().empty(); }, 60000));
        setBSrectangleHandler() = nullptr;
        mixerScriptRunner() = [](const std::string&) { return -50; };
        for (int k = 0; k < kBrainSwitches; ++k) brainSWX[0].setAction(k + 1, 0);
    }

    // Opens a mixer on `source` and returns its view.
    BezierView* open(int source)
    {
        brainSWZ.setSource(source);
        window = BezierView::openMixerWindow(nullptr);
        if (!window)
            return nullptr;
        return window->findChild<BezierView*>("BezierView");
    }
    template <class T>
    T* control(const char* name) const
    {
        return window->findChild<T*>(name);
    }
    void moveSlider(const char* name, float v)
    {
        auto* s = control<QSlider>(name);
        ASSERT_TRUE(s) << name;
        s->setValue(int(std::lround(v * s->property("scale").toDouble())));
    }
    void typeInto(const char* name, const QString& text)
    {
        auto* f = control<QLineEdit>(name);
        ASSERT_TRUE(f) << name;
        f->setText(text);
        emit f->editingFinished();
    }

    QPointer<QWidget> window;
    std::vector<Box> boxes;
    std::vector<std::string> scripts;
};

TEST_F(BezierViewWindow, OpensOnTheSourceOfTheEditCopy)
{
    BezierView* view = open(6);
    ASSERT_TRUE(view);
    EXPECT_EQ(ShowWindowBSmixer.load(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(639, 650));
    EXPECT_TRUE(view->timerRunning());
    EXPECT_EQ(view->brainChannel(), 6);
    auto* sources = control<QComboBox>("BrainChannelpopup");
    ASSERT_EQ(sources->count(), 10);
    EXPECT_EQ(sources->currentText(), "CH 1 & CH 3 Coherence");
    EXPECT_EQ(control<QComboBox>("BS1popup")->count(), 7);
    // Coherence power shows ten times the cell; power sliders range 0..10.
    EXPECT_EQ(control<QLineEdit>("PL1Field")->text(), "86.5");
    EXPECT_EQ(control<QSlider>("PLaSlider")->maximum(), 10 * 1000);
    EXPECT_EQ(control<QSlider>("FLaSlider")->maximum(), 50 * 1000);
}

TEST_F(BezierViewWindow, ASourceNumberOutsideTheTenOpensSourceZero)
{
    for (int bad : {10, -1, 1000}) {
        SCOPED_TRACE(bad);
        BezierView* view = open(bad);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->brainChannel(), 0);
        EXPECT_EQ(control<QComboBox>("BrainChannelpopup")->currentIndex(), 0);
        view->closeXWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 60000));
    }
    // The window-less instance reloads the same way.
    brainSWZ.setSource(77);
    BezierView::sharedBezierView().setReloadSW(1);
    EXPECT_EQ(BezierView::sharedBezierView().brainChannel(), 0);
}

TEST_F(BezierViewWindow, ConfigurationListsAndTheirSelection)
{
    DeviceConfig = 1;
    ASSERT_TRUE(open(2));
    EXPECT_EQ(control<QComboBox>("BrainChannelpopup")->currentText(), "CH 1 (L) Play only");
    EXPECT_EQ(control<QComboBox>("BrainChannelpopup")->count(), 8);
    // A list shorter than the source leaves nothing selected.
    window->findChild<BezierView*>()->setBrainChannel(9);
    EXPECT_EQ(control<QComboBox>("BrainChannelpopup")->currentIndex(), -1);
}

TEST_F(BezierViewWindow, LevelIndicatorsFollowTheLiveCountsOfTheSelectedSource)
{
    // Samples in the store, analysed by the engine between the ticks; every
    // window of CH2 counts any non-zero power.
    testkit::fillChannel(2, testkit::sine(6.0, 4000.0));
    for (int k = 1; k <= kBrainSwitches; ++k) {
        brainSWX[1].setPL(k, 1e-6f);
        brainSWX[1].setPH(k, 1e9f);
    }
    BezierView* view = open(1);
    ASSERT_TRUE(view);
    std::vector<float> seen;
    for (int tick = 0; tick < 5; ++tick) {
        ploop = ploop + 12;
        NQFFT::sharedNQFFT().timerUpdate();
        view->timerUpdate();
        const BrainSwitchResultBlock block = NQ3DSpectrum::resultBlock(1);
        for (int k = 1; k <= kBrainSwitches; ++k) {
            auto* level = control<LevelIndicator>(QString("BScountLevel%1").arg(k).toLatin1());
            ASSERT_TRUE(level);
            EXPECT_EQ(level->doubleValue(), block.count(k)) << "BS" << k;
            EXPECT_EQ(level->maxValue(), 64.0);
        }
        seen.push_back(control<LevelIndicator>("BScountLevel3")->doubleValue());
    }
    EXPECT_EQ(seen, (std::vector<float>{1, 2, 3, 4, 5}));

    // The timer does the same on its own.
    const float before = control<LevelIndicator>("BScountLevel3")->doubleValue();
    auto* level = control<LevelIndicator>("BScountLevel3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return level->doubleValue() > before; }, 60000));
}

TEST_F(BezierViewWindow, MovingAValueSliderPostsBeforeStoring)
{
    BezierView* view = open(4);
    ASSERT_TRUE(view);
    std::vector<float> cellAtPost;
    NotificationCenter::defaultCenter().addObserver(
        WaterfallBSupdateNotification, [&] { cellAtPost.push_back(brainSWX[4].floatCell(18)); }, this);
    const float old = brainSWX[4].PL(1);
    moveSlider("PLaSlider", 0.5f);
    NotificationCenter::defaultCenter().removeObserversOf(this);

    EXPECT_EQ(cellAtPost, std::vector<float>{old});
    EXPECT_FLOAT_EQ(brainSWX[4].floatCell(18), 0.5f);
    EXPECT_FLOAT_EQ(view->lastSliderValue(BezierView::PLValue, 1), 0.5f);
    EXPECT_EQ(control<QLineEdit>("PL1Field")->text(), "5.0");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].box, 8);
    EXPECT_FLOAT_EQ(boxes[0].PL, 0.5f);

    // A frequency slider of BS8 moves box 1.
    moveSlider("FHhSlider", 33.25f);
    EXPECT_FLOAT_EQ(brainSWX[4].FH(8), 33.25f);
    EXPECT_EQ(boxes.back().box, 1);
}

TEST_F(BezierViewWindow, TypedValuesAreStoredAndUntouchedFieldsKeepTheirCells)
{
    ASSERT_TRUE(open(4));
    NotificationCenter::defaultCenter().addObserver(WaterfallBSupdateNotification, [this] { ADD_FAILURE(); }, this);
    typeInto("PH3Field", "50");
    EXPECT_FLOAT_EQ(brainSWX[4].floatCell(28), 5.0f);
    // The other fields show rounded values; their cells keep the exact ones.
    EXPECT_FLOAT_EQ(brainSWX[4].PL(1), 8.6486f);
    EXPECT_EQ(boxes.size(), 8u);
    EXPECT_TRUE(needsUpdateX.load());

    typeInto("FL2Field", "3.25");
    EXPECT_FLOAT_EQ(brainSWX[4].FL(2), 3.25f);
    EXPECT_FLOAT_EQ(brainSWX[4].FH(2), 4.855f);
    // Text that is no number leaves the cell as it was.
    const float fh = brainSWX[4].FH(5);
    control<QLineEdit>("FH5Field")->setText("-");
    typeInto("FL5Field", "12.5");
    EXPECT_FLOAT_EQ(brainSWX[4].FH(5), fh);
    EXPECT_FLOAT_EQ(brainSWX[4].FL(5), 12.5f);
    NotificationCenter::defaultCenter().removeObserversOf(this);
}

TEST_F(BezierViewWindow, ActionPopupsOnlyWriteTheirCell)
{
    ASSERT_TRUE(open(0));
    NotificationCenter::defaultCenter().addObserver(WaterfallBSupdateNotification, [this] { ADD_FAILURE(); }, this);
    auto* popup = control<QComboBox>("BS3popup");
    popup->setCurrentIndex(4);
    emit popup->activated(4);
    EXPECT_EQ(brainSWX[0].action(3), 4);
    EXPECT_TRUE(boxes.empty());
    NotificationCenter::defaultCenter().removeObserversOf(this);
}

TEST_F(BezierViewWindow, PopupTablesAndTheirSavedIndexes)
{
    BezierView* view = open(0);
    ASSERT_TRUE(view);
    auto* history = control<QComboBox>("BSMAxTotalCountpopup");
    history->setCurrentIndex(9);
    emit history->activated(9);
    EXPECT_EQ(maxBScount.load(), 24);
    EXPECT_EQ(control<LevelIndicator>("BScountLevel5")->maxValue(), 24.0);
    view->setReloadSW(1);
    EXPECT_EQ(maxBScount.load(), 24);
    EXPECT_EQ(history->currentIndex(), 9);

    auto* power = control<QComboBox>("BSMaxVsliderpopup");
    power->setCurrentIndex(0);
    emit power->activated(0);
    EXPECT_EQ(control<QSlider>("PHdSlider")->maximum(), 200 * 1000);
    // A slider range change keeps the record's values.
    const float pl = brainSWX[0].PL(1);
    power->setCurrentIndex(5);
    emit power->activated(5);
    EXPECT_FLOAT_EQ(brainSWX[0].PL(1), pl);
    // Selecting another source resets the power range for its kind.
    view->setBrainChannel(7);
    EXPECT_EQ(control<QSlider>("PHdSlider")->maximum(), 10 * 1000);
    EXPECT_EQ(brainSWZ.source(), 7);
    EXPECT_EQ(TargetBrainCH.load(), 7);

    auto* freq = control<QComboBox>("BSMaxFXsliderpopup");
    freq->setCurrentIndex(4);
    emit freq->activated(4);
    EXPECT_EQ(FSlider_Max_value.load(), 25.0f);
    EXPECT_EQ(control<QSlider>("FLbSlider")->maximum(), 25 * 1000);
    maxBScount = 64;
}

TEST_F(BezierViewWindow, DefaultsForOneSourceOrAll)
{
    BezierView* view = open(6);
    ASSERT_TRUE(view);
    brainSWX[6].setPL(2, 1.0f);
    brainSWX[6].setTL(3, 9.0f);
    brainSWX[6].setAction(1, 5);
    WarningValueBS[7][0] = 3.0f;
    control<QSlider>("BS1Slider")->setValue(120); // warning 12.0 on source 6
    EXPECT_FLOAT_EQ(WarningValueBS[6][0].load(), 12.0f);
    setmaxBScountSaveX = 9;

    view->SetDefaultThisChannel();
    EXPECT_EQ(maxBScount.load(), 64);
    EXPECT_FLOAT_EQ(brainSWX[6].PL(2), 8.6486f);
    EXPECT_FLOAT_EQ(brainSWX[6].PH(2), 10.0f);
    EXPECT_FLOAT_EQ(brainSWX[6].FL(8), 27.464f);
    EXPECT_EQ(brainSWX[6].TL(3), 0.0f);
    EXPECT_EQ(brainSWX[6].action(1), 5);
    for (int k = 0; k < kBrainSwitches; ++k) EXPECT_EQ(WarningValueBS[6][k].load(), 32.0f);
    EXPECT_EQ(WarningValueBS[7][0].load(), 3.0f);
    // The warning slider stays where the user left it.
    EXPECT_EQ(control<QSlider>("BS1Slider")->value(), 120);
    view->timerUpdate();
    EXPECT_EQ(control<LevelIndicator>("BScountLevel1")->warningValue(), 32.0);

    // Defaults for source 3 whose record names source 0: the mixer then shows 0.
    brainSWX[3].setSource(0);
    brainSWX[3].setPH(1, 1.0f);
    view->setBrainChannel(3);
    view->SetDefaultThisChannel();
    EXPECT_FLOAT_EQ(brainSWX[3].PH(1), 15.05f);
    EXPECT_EQ(view->brainChannel(), 0);

    brainSWX[2].setFL(1, 44.0f);
    view->SetDefaultAllChannel();
    EXPECT_FLOAT_EQ(brainSWX[2].FL(1), 0.29f);
    EXPECT_EQ(WarningValueBS[6][0].load(), 32.0f);
}

TEST_F(BezierViewWindow, TheTickDrivesThePlayerFromEverySource)
{
    BezierView* view = open(0);
    ASSERT_TRUE(view);
    view->setBS(1, 2); // play when over the warning value
    {
        std::lock_guard lock(NQ3DSpectrum::blockMutex(5));
        peakSWcoherenceCount[5].marker[1][0].value = 40.0f;
    }
    WarningValueBS[5][0] = 32.0f;
    for (int tick = 0; tick < 3; ++tick) view->timerUpdate();
    EXPECT_EQ(scripts, std::vector<std::string>{playerScript(PlayerCommand::Play)});
    EXPECT_EQ(view->player().PlayiTuneX, 1);
    std::lock_guard lock(NQ3DSpectrum::blockMutex(5));
    peakSWcoherenceCount[5].marker[1][0].value = 0.0f;
}

TEST_F(BezierViewWindow, TheCloseNotificationClosesEveryMixerOnTheMainThread)
{
    ASSERT_TRUE(open(0));
    QPointer<QWidget> first = window;
    ASSERT_TRUE(open(1));
    QPointer<QWidget> second = window;
    EXPECT_EQ(BezierView::openMixers().size(), 2u);

    std::thread patch([] { NotificationCenter::defaultCenter().postNotificationName(BSMixerCloseWindowNotification); });
    patch.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull() && second.isNull(); }, 60000));
    EXPECT_EQ(ShowWindowBSmixer.load(), 0);
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(BSMixerCloseWindowNotification), 0);
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(didchangeBSfromBrainNoteNotification), 0);
    // Work queued after the close finds no view.
    NotificationCenter::defaultCenter().postNotificationName(BSMixerCloseWindowNotification);
    QTest::qWait(50);
}

TEST_F(BezierViewWindow, ClosingStoresTheFrameAndAReloadReachesTheOpenMixer)
{
    BezierView* view = open(0);
    ASSERT_TRUE(view);
    window->move(40, 60);
    brainSWZ.setSource(8);
    BezierView::sharedBezierView().setReloadSW(1); // a document loader
    EXPECT_TRUE(needsUpdateX.load());
    view->windowDidUpdate();
    EXPECT_EQ(view->brainChannel(), 8);
    // Until the mixer becomes main, each update reloads it again.
    EXPECT_TRUE(needsUpdateX.load());
    view->windowDidBecomeMain();
    view->windowDidUpdate();
    EXPECT_FALSE(needsUpdateX.load());

    view->closeXWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 60000));
    EXPECT_EQ(boundsBSMixer.width, 639.0f);
    EXPECT_EQ(ShowWindowBSmixer.load(), 0);
    // The timer went with the window: the history of source 8 stands still.
    const double newest = NQ3DSpectrum::sharedNQ3DSpectrum().gridValue(gridOfSource(8), 0, 0);
    NQ3DSpectrum::sharedNQ3DSpectrum().setGridValue(gridOfSource(8), 0, 0, 123.0);
    QTest::qWait(700);
    EXPECT_EQ(NQ3DSpectrum::sharedNQ3DSpectrum().gridValue(gridOfSource(8), 0, 0), 123.0);
    NQ3DSpectrum::sharedNQ3DSpectrum().setGridValue(gridOfSource(8), 0, 0, newest);

    // A frame handed over before opening is applied once.
    BezierView::sharedBezierView().setWframe({30, 40, 700, 600});
    ASSERT_TRUE(open(0));
    EXPECT_EQ(window->size(), QSize(700, 600));
    EXPECT_EQ(setWframeCotrolBSmixer.load(), 0);
}

TEST(BezierViewPath, ShapesAndDashes)
{
    const QRectF square = BezierView::shapePath(0, 600, 400).boundingRect();
    EXPECT_NEAR(square.width(), 360.0 / std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(square.center().x(), 0.0, 1e-9);
    const QPainterPath arc = BezierView::shapePath(2, 600, 400);
    EXPECT_NEAR(arc.pointAtPercent(0).x(), 180.0, 1e-6);
    EXPECT_NEAR(arc.pointAtPercent(1).x(), 180.0 * std::cos(M_PI / 4), 1e-3);
    EXPECT_TRUE(BezierView::shapePath(9, 600, 400).isEmpty());

    BezierView view;
    view.setLineWidth(2.7f);
    EXPECT_EQ(view.lineWidthValue(), 2.0f);
    view.changeLineType(1);
    view.changeLineType(0);
    EXPECT_EQ(view.dashCountValue(), 0.0f);
    EXPECT_EQ(view.dashPattern()[0], 5.0f);
    view.changeLineType(7);
    EXPECT_EQ(view.dashCountValue(), 0.0f);

    view.resize(300, 200);
    view.setZoom(2.0f);
    EXPECT_EQ(view.size(), QSize(600, 400));
    EXPECT_EQ(view.boundsSize(), QSizeF(300, 200));
}

TEST(BezierViewPath, DrawsTheSquareAroundTheCentre)
{
    BezierView view;
    view.resize(600, 400);
    view.setBackgroundColor(Qt::white);
    view.setLineColor(Qt::black);
    view.setFillColor(Qt::red);
    view.setLineWidth(3);
    view.setFilled(true);
    const QImage img = view.grab().toImage();
    const double half = 360.0 / std::sqrt(2.0) / 2;
    EXPECT_EQ(img.pixelColor(300, 200), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(int(300 - half), 200).red() < 100, true);
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::white));
}

// A thick, dashed, filled circle runs across most of the window: it must stay
// behind the controls, never through a text, a field or a pop-up (a slider's
// groove may show it beside the slider).
TEST_F(BezierViewWindow, ThePathNeverRunsThroughAControl)
{
    BezierView* view = open(0);
    ASSERT_TRUE(view);
    const QColor line(255, 0, 0), fill(255, 0, 255);
    view->setLineColor(line);
    view->setFillColor(fill);
    view->setLineWidth(30);
    view->changeLineType(1);
    view->setPathType(1);
    view->setFilled(true);
    const QImage img = view->grab().toImage();

    bool pathShows = false;
    for (int y = 0; y < img.height() && !pathShows; ++y)
        for (int x = 0; x < img.width() && !pathShows; ++x) pathShows = img.pixelColor(x, y) == fill;
    EXPECT_TRUE(pathShows) << "the path is still drawn between the controls";

    const auto painted = [&](QRect r) {
        r &= img.rect();
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c == line || c == fill;
            }
        return n;
    };
    int checked = 0;
    for (QWidget* w : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible() || !(qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                                 qobject_cast<QPushButton*>(w) || dynamic_cast<LevelIndicator*>(w)))
            continue;
        // Rounded frames leave their corner pixels to what lies behind.
        EXPECT_EQ(painted(w->geometry().adjusted(3, 3, -3, -3)), 0) << w->objectName().toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 50);
    const QList<QRect> texts = view->textPatches();
    EXPECT_GT(texts.size(), 40);
    for (const QRect& r : texts) EXPECT_EQ(painted(r), 0) << r.x() << "," << r.y();
}

// Share of the square's outline (the default path, at rotation 0) that
// shows in the view: points along the four sides where a pixel within two
// of the side has the line colour.
double squareShowing(const QImage& img, const QSizeF& b, const QColor& line)
{
    const double m = std::min(b.width(), b.height());
    const double half = (m - 40) / std::sqrt(2.0) / 2;
    const QPointF c(b.width() / 2, b.height() / 2);
    const auto near = [&](QColor a) {
        return std::abs(a.red() - line.red()) + std::abs(a.green() - line.green()) + std::abs(a.blue() - line.blue()) <
               60;
    };
    int points = 0, shown = 0;
    for (double t = -half; t <= half; t += 1.0) {
        const QPointF side[4] = {{c.x() + t, c.y() - half}, {c.x() + t, c.y() + half},
                                 {c.x() - half, c.y() + t}, {c.x() + half, c.y() + t}};
        for (int k = 0; k < 4; ++k) {
            ++points;
            bool hit = false;
            for (int d = -2; d <= 2 && !hit; ++d) {
                const QPoint p = k < 2 ? QPoint(int(side[k].x()), int(side[k].y()) + d)
                                       : QPoint(int(side[k].x()) + d, int(side[k].y()));
                hit = img.rect().contains(p) && near(img.pixelColor(p));
            }
            shown += hit;
        }
    }
    return double(shown) / points;
}

// The patches behind the controls' texts take the mixer's Back colour, so a
// chosen Back colour shows no rectangle of another colour around a control;
// and the default square stays in sight between and behind the controls.
TEST_F(BezierViewWindow, ControlsStandOnTheBackColourAndTheSquareShows)
{
    BezierView* view = open(0);
    ASSERT_TRUE(view);
    const QImage plain = view->grab().toImage();
    EXPECT_GT(squareShowing(plain, view->boundsSize(), view->lineColorValue()), 0.3);

    // Seen on a Back colour of its own (the path in it too, out of the way).
    const QColor back(250, 232, 180);
    view->setBackgroundColor(back);
    view->setLineColor(back);
    const QImage img = view->grab().toImage();
    int checked = 0;
    for (QWidget* w : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible()) continue;
        // The frame just around the control is the window's, in its Back colour.
        const QRect g = w->geometry();
        for (const QPoint p : {g.topLeft() + QPoint(-1, -1), g.bottomRight() + QPoint(1, 1),
                               QPoint(g.center().x(), g.top() - 1), QPoint(g.left() - 1, g.center().y())}) {
            if (!img.rect().contains(p)) continue;
            bool underOther = false;
            for (QWidget* o : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                underOther |= o != w && o->isVisible() && o->geometry().contains(p);
            if (underOther) continue;
            EXPECT_EQ(img.pixelColor(p), back) << w->objectName().toStdString() << " at " << p.x() << "," << p.y();
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

// The texts that stand on the Back colour (labels, radio and check box
// titles, group titles) stay readable whatever Back colour the well chooses:
// the darkest or lightest ink in each text's patch contrasts with the Back
// colour at least 4.5 : 1; on the light Back colour the mixer opens with,
// the ink is the window's own text colour.
TEST_F(BezierViewWindow, TextsReadOnTheChosenBackColour)
{
    BezierView* view = open(0);
    ASSERT_TRUE(view);
    auto* well = control<QWidget>("backgroundColorWell");
    ASSERT_TRUE(well);
    const auto luminance = [](const QColor& c) {
        const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const QColor opening = view->backgroundColorValue();
    const QColor windowText = QApplication::palette(view).color(QPalette::WindowText);
    for (const char* name : {"#1e3c28", "#000000", "#3050a0", "#808080", "#ffffff", "#eef1f5"}) {
        SCOPED_TRACE(name);
        const QColor back(name);
        // Chosen in the well, as by hand.
        ASSERT_TRUE(QMetaObject::invokeMethod(well, "chooseColor", Q_ARG(QColor, back)));
        ASSERT_EQ(view->backgroundColorValue(), back);
        const QImage img = view->grab().toImage();
        const QList<QRect> texts = view->textPatches();
        ASSERT_GT(texts.size(), 40);
        int read = 0;
        for (const QRect& r : texts) {
            QColor ink = back;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (img.rect().contains(x, y) && contrast(img.pixelColor(x, y), back) > contrast(ink, back))
                        ink = img.pixelColor(x, y);
            if (ink == back)
                continue; // a patch under another control
            ++read;
            EXPECT_GE(contrast(ink, back), 4.5) << "text at " << r.x() << "," << r.y() << " in " << ink.name().toStdString();
        }
        EXPECT_GT(read, 40);
        if (back == opening)
            EXPECT_EQ(view->palette().color(QPalette::WindowText), windowText) << "the window's own on the opening colour";
    }
}

// Not a check: a picture of the mixer with live levels, to look at.
// Run with --gtest_also_run_disabled_tests; writes <tmp>/velm-shots/mixer.png.
TEST_F(BezierViewWindow, DISABLED_Screenshot)
{
    for (int b : {0, 1, 3, 4}) testkit::setBins(b, [](int k) { return (k % 7) < 4 ? 5.0 : 0.5; });
    BezierView* view = open(0);
    ASSERT_TRUE(view);
    for (int k = 0; k < kBrainSwitches; ++k) WarningValueBS[0][k] = 10.0f + 6.0f * k;
    control<QSlider>("angleSlider")->setValue(20);
    for (int tick = 0; tick < 40; ++tick) {
        NQ3DSpectrum::sharedNQ3DSpectrum().setGridValue(kGridCH1, 0, tick % 60, 0.0);
        view->timerUpdate();
    }
    QTest::qWait(200);
    const QString dir = QDir::temp().filePath("velm-shots");
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath("mixer.png");
    EXPECT_TRUE(window->grab().save(file));
    std::cout << file.toStdString() << "\n";
}

} // namespace
} // namespace studio

int main(int argc, char** argv)
{
    return velm4test::runWindowTests(argc, argv, true);
}
