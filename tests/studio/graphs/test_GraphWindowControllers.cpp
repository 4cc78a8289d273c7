// The bar-graph and raw-wave windows loaded from their nibs: opening with the
// device layout's lists, read-outs of the tick, log power, resizing, frames,
// alpha choices and animation, requests, grid colour and closing.
#include "studio/graphs/NQ2DBarGraphController.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/ColorWell.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/Nib.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQFFT.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/graphs/NQ2DBarGraphView.h"
#include "studio/graphs/NQRawwaveGraphController.h"
#include "studio/graphs/NQRawwaveGraphView.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "tests/support/KeptValues.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace studio {
namespace {

namespace appkit = platform::appkit;

// Opens the bar-graph and raw-wave windows from their nibs and checks what their controllers show
// and store. The program's state is in globals that both kinds of window read, so SetUp gives them
// a known start and the fixture puts the listed ones back. A test opens a window, changes a
// global, a control or the shared controller, then calls timerUpdate by hand where the change is
// applied on a tick. The shared controllers have no window; a request made on one is taken up by a
// real window when it opens or ticks. TearDown closes what is still visible, so that a later test
// counts its windows from zero.
class GraphWindows : public ::testing::Test {
protected:
    // What the tests set is put back for the tests after them in the program.
    velm4test::KeptValues kept{DeviceConfig, SampleSpeed, fftp, LOGpowerONed, setGain1Number, setGain2Number,
                               setGain3Number, setGain4Number, Open2DBarGraph, OpenRawwave, setDemoNumberBarACount,
                               setDemoNumberBarBCount, setDemoNumberBraCCount, setDemoNumberRawACount,
                               setDemoNumberRawBCount, setDemoNumberRawCCount, setWBarGain, setWRawGain, viewABarX,
                               viewAX, selectCHX, selectCHXX, selectBCHX, selectBCHXX};

    void SetUp() override
    {
        // Comes before any nib is loaded, so that open() can find a controller of the class it
        // asks for.
        registerGraphNibClasses();
        DeviceConfig = 3;
        // With 256 points these 120 samples a second give the read-outs expected below, such as a
        // top frequency of 60.000.
        SampleSpeed = 120;
        fftp = 256;
        LOGpowerONed = 0;
        for (auto* g : {&setGain1Number, &setGain2Number, &setGain3Number, &setGain4Number})
            *g = 5;
        Open2DBarGraph = 0;
        OpenRawwave = 0;
        // A count above zero is a request still waiting for ticks. Left over from another test, it
        // would change the first window opened here.
        for (auto* c : {&setDemoNumberBarACount, &setDemoNumberBarBCount, &setDemoNumberBraCCount,
                        &setDemoNumberRawACount, &setDemoNumberRawBCount, &setDemoNumberRawCCount})
            *c = 0;
        setWBarGain = 10.0f;
        setWRawGain = 10.0f;
        viewABarX = viewAX = 0;
        selectCHX = selectCHXX = 0;
        selectBCHX = selectBCHXX = 0;
    }
    void TearDown() override
    {
        // topLevelWidgets returns a list of its own, so closing windows inside the loop does not
        // disturb it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        QApplication::processEvents();
    }

    // The nib object is named after its class.
    template <class C>
    C* open(const char* nib, const char* controller)
    {
        // The result is null when the nib does not load, when no object has that name, or when the
        // object is of another class, so callers check it before use.
        QWidget* w = appkit::loadNibNamed(nib, nullptr);
        return w ? dynamic_cast<C*>(w->findChild<QObject*>(controller)) : nullptr;
    }
    NQ2DBarGraphController* openBar() { return open<NQ2DBarGraphController>("NQ2DBarGraph", "NQ2DBarGraphController"); }
    NQRawwaveGraphController* openRaw()
    {
        return open<NQRawwaveGraphController>("NQRawwaveGraph", "NQRawwaveGraphController");
    }
};

TEST_F(GraphWindows, TimeReadout)
{
    // The index is divided by the speed to give seconds, shown to the millisecond: 750 / 120 is
    // 6.25 s, and 1000 / 256 is 3.90625 s, shown as 3.906.
    struct {
        long index;
        int speed;
        const char* text;
    } cases[] = {{432000, 120, "01:00:00.000"}, {750, 120, "00:00:06.250"}, {1000, 256, "00:00:03.906"}};
    for (auto c : cases)
        EXPECT_EQ(timeStamp(c.index, c.speed).toStdString(), c.text);
}

TEST_F(GraphWindows, ValueScaleFollowsGainAndChannelFactor)
{
    auto* bar = openBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->graphWindow()->windowTitle(), "Bar Graph");
    // Gain index 5 has a display factor of 1 and index 0 a factor of 10, which divides the scale:
    // 6.000 becomes 0.600. Index 42 gives the same result as a factor of 1. Lowering the slider
    // value from 10 to 0 raises the top of the scale from 6 to 206.
    struct {
        int gainIndex;
        float H;
        const char* maxV;
        float displayGain;
    } cases[] = {{5, 10, "6.000", 1}, {5, 0, "206.000", 1}, {0, 10, "0.600", 10}, {42, 10, "6.000", 1}};
    for (auto c : cases) {
        SCOPED_TRACE(c.gainIndex);
        setGain1Number = c.gainIndex;
        bar->setWBarGainValue(c.H);
        // The read-out and displayGainX are checked after a tick, which works them out from the
        // gain index and slider value set just above.
        bar->timerUpdate();
        EXPECT_EQ(bar->readout("maxV").toStdString(), c.maxV);
        EXPECT_FLOAT_EQ(displayGainX[0], c.displayGain);
    }
}

TEST_F(GraphWindows, SecondAxisAndResolution)
{
    auto* bar = openBar();
    auto* raw = openRaw();
    ASSERT_TRUE(bar && raw);
    bar->timerUpdate();
    raw->timerUpdate();
    // The top frequency is half the sample speed, 120 / 2, and the resolution is 120 / 256 =
    // 0.469. The raw wave's axis is time instead: 128 samples at 120 a second last 1.067 s.
    EXPECT_EQ(bar->readout("maxF").toStdString(), "60.000");
    EXPECT_EQ(bar->readout("Fez").toStdString(), "0.469");
    EXPECT_EQ(raw->readout("maxF").toStdString(), "1.067");
    EXPECT_EQ(bar->readout("FFTpoint").toStdString(), "256");
}

TEST_F(GraphWindows, LogPowerPinsTheGain)
{
    auto* bar = openBar();
    ASSERT_NE(bar, nullptr);
    LOGpowerONed = 1;
    auto* slider = bar->graphWindow()->findChild<QAbstractSlider*>("DBarHSlider");
    // Halving the cursor takes the value from 100.694 to 3.173 and not to its half, so the
    // cursor's read-out is not linear in this mode.
    struct {
        float cursor;
        const char* value;
    } cases[] = {{100, "100.694"}, {50, "3.173"}};
    for (auto c : cases) {
        // Moved away from 8.8 in each round, so that finding it there again shows that the tick
        // put it back.
        appkit::setFloatValue(slider, 2.0f);
        auto* v = bar->graphWindow()->findChild<QAbstractSlider*>("VSlider");
        appkit::setFloatValue(v, c.cursor);
        // The slider's action is called directly, so the new cursor value is in place before the
        // tick writes the read-outs.
        bar->changeVSlider(v);
        bar->timerUpdate();
        EXPECT_NEAR(appkit::floatValue(slider), 8.8f, 0.01f);
        EXPECT_EQ(bar->readout("maxV").toStdString(), "100.000");
        EXPECT_EQ(bar->readout("currentV").toStdString(), c.value);
    }
    LOGpowerONed = 0;
}

TEST_F(GraphWindows, NarrowWindowsHideTheWells)
{
    auto* bar = openBar();
    ASSERT_NE(bar, nullptr);
    QWidget* w = bar->graphWindow();
    // One pixel decides for the line colour well: hidden at 591, shown at 592. The other controls
    // are still hidden at 592 and are back by 700.
    struct {
        int width;
        bool line, others;
    } cases[] = {{591, false, false}, {592, true, false}, {700, true, true}};
    for (auto c : cases) {
        w->resize(c.width, 500);
        bar->windowDidResize(w);
        // isHidden tells whether the widget itself was hidden, whatever the state of its window,
        // which isVisible would mix in.
        EXPECT_EQ(!w->findChild<QWidget*>("lineColorWell")->isHidden(), c.line) << c.width;
        for (const char* name : {"backgroundColorWell", "cursorColorWell", "cursorON", "BackField"})
            EXPECT_EQ(!w->findChild<QWidget*>(name)->isHidden(), c.others) << c.width << name;
    }
}

// The sizes a graph window is given: the program's screen layouts (the
// smallest 510x282 on a 1024x768 screen), every width around the ones at
// which the wells come and go, and full screens.
std::vector<QSize> windowSizes(QSize least)
{
    std::vector<QSize> sizes{least,       {510, 282}, {640, 282}, {775, 296}, {740, 300}, {640, 400},
                             {976, 451},  {821, 451}, {640, 300}, {821, 296}, {840, 620}, {1024, 768},
                             {1280, 960}, {1600, 1200}, {1920, 1200}};
    // Steps of one pixel, so that a width at which a control appears before there is room for it
    // cannot be stepped over.
    for (int width = 585; width <= 760; ++width)
        for (int height : {least.height(), 282, 400})
            sizes.emplace_back(width, height);
    for (int height = least.height(); height <= 700; height += 37)
        sizes.emplace_back(least.width(), height);
    return sizes;
}

// Every read-out (with the widest text it shows) and every control shown at
// a size stands whole in the window, none covers another, and the bars keep
// room beside or below them. Both graph windows, at every size from their
// least one up.
TEST_F(GraphWindows, ReadoutsAndControlsStayWholeAtEverySize)
{
    auto* bar = openBar();
    auto* raw = openRaw();
    ASSERT_TRUE(bar && raw);
    // The list's type is written out because the two pointers are of different classes, from which
    // the compiler cannot deduce a common one.
    for (GraphWindowController* c : std::initializer_list<GraphWindowController*>{bar, raw}) {
        QWidget* w = c->graphWindow();
        SCOPED_TRACE(w->windowTitle().toStdString());
        const QSize least = w->minimumSize();
        EXPECT_EQ(least, c->leastSize());
        ASSERT_GT(least.width(), 1);
        // Every screen layout's frame is above it.
        EXPECT_LE(least.width(), 510);
        EXPECT_LE(least.height(), 282);
        const auto fields = c->readoutFields();
        // The counts are fixed here so that a read-out dropped from the list, which the loops
        // below would then pass over, makes the test fail.
        ASSERT_EQ(fields.size(), c == bar ? 13u : 10u);
        // The text stays for the whole run of sizes, since no tick comes in between to write the
        // real values over it.
        for (const auto& f : fields)
            f.second->setText("00:00:00.000");
        QWidget* view = w->findChild<QWidget*>(c == bar ? "nQ2DBarGraphView" : "nQRawwaveGraphView");
        QWidget* full = w->findChild<QWidget*>(c == bar ? "bQ2DBarGraphView" : "bQRawwaveGraphView");
        ASSERT_TRUE(view && full);
        for (const QSize size : windowSizes(least)) {
            const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
            w->resize(size);
            c->windowDidResize(w);
            // A window held at some other size would make the checks below measure a layout that
            // was not asked for, so the test stops here.
            ASSERT_EQ(w->size(), size) << at;
            std::vector<QWidget*> shown;
            // Direct children share the window's coordinates, so their geometries can be compared
            // with each other and with the window's rectangle. The two views are left out: the
            // full one covers the whole window and would overlap everything, and the other is
            // checked separately.
            for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!child->isHidden() && child != view && child != full)
                    shown.push_back(child);
            for (QWidget* child : shown) {
                const std::string name = child->objectName().toStdString();
                EXPECT_TRUE(w->rect().contains(child->geometry())) << at << " " << name;
                // A text is whole in its widget: a label's in its width, a
                // check box's with its box.
                if (auto* l = qobject_cast<QLabel*>(child)) {
                    EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << at << " " << name;
                    EXPECT_LE(l->fontMetrics().height(), l->height()) << at << " " << name;
                } else if (auto* b = qobject_cast<QAbstractButton*>(child); b && !b->text().isEmpty()) {
                    EXPECT_GE(child->width(), child->sizeHint().width()) << at << " " << name;
                }
                // Rectangles that merely touch do not intersect, so a control may end right where
                // the view begins.
                EXPECT_FALSE(child->geometry().intersects(view->geometry())) << at << " " << name;
            }
            // Starting at i + 1 compares each pair once and no widget with itself.
            for (std::size_t i = 0; i < shown.size(); ++i)
                for (std::size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                        << at << " " << shown[i]->objectName().toStdString() << " / "
                        << shown[j]->objectName().toStdString();
            EXPECT_TRUE(w->rect().contains(view->geometry())) << at;
            EXPECT_GE(view->width(), 160) << at;
            EXPECT_GE(view->height(), 60) << at;
            EXPECT_EQ(full->geometry(), w->rect()) << at;
        }
        // At the nib's size every read-out stands beside the controls, in
        // the text of the other labels.
        w->resize(840, 620);
        c->windowDidResize(w);
        for (const auto& f : fields) {
            EXPECT_LT(f.first->y(), view->y());
            EXPECT_EQ(f.first->font(), w->findChild<QLabel*>("HLabel")->font());
        }
    }
}

// A hand or a requested frame cannot make a graph window smaller than its
// least size, in a first window and in one opened after it.
TEST_F(GraphWindows, LeastSizeHoldsEveryResize)
{
    for (const bool barGraph : {true, false}) {
        SCOPED_TRACE(barGraph ? "Bar Graph" : "Raw Wave");
        // The return type is stated because the two branches return pointers to different classes.
        auto openOne = [&]() -> GraphWindowController* {
            if (barGraph)
                return openBar();
            return openRaw();
        };
        GraphWindowController* first = openOne();
        ASSERT_NE(first, nullptr);
        QWidget* w = first->graphWindow();
        const QSize least = w->minimumSize();
        // Makes sure that a real minimum is set, without which the requests for one pixel below
        // would show nothing.
        ASSERT_GT(least.width(), 100);
        w->resize(1, 1);
        EXPECT_EQ(w->size(), least);
        // Width and height are held separately: the width asked for is kept and only the height is
        // raised.
        w->resize(least.width() + 40, 1);
        EXPECT_EQ(w->size(), QSize(least.width() + 40, least.height()));

        GraphWindowController& shared = barGraph
                                            ? static_cast<GraphWindowController&>(
                                                  NQ2DBarGraphController::sharedNQ2DBarGraphController())
                                            : NQRawwaveGraphController::sharedNQRawwaveGraphController();
        // The next window to open takes this frame. Its 200x100 is below the least size, so the
        // window comes out at that least size instead.
        shared.setWframe({40, 50, 200, 100});
        GraphWindowController* second = openOne();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->graphWindow()->minimumSize(), least);
        EXPECT_EQ(second->graphWindow()->size(), least);
        // The smallest screen layout's frame is taken as it is.
        appkit::setFrame(second->graphWindow(), {0, 470, 510, 282});
        EXPECT_EQ(second->graphWindow()->size(), QSize(510, 282));
        w->close();
        second->graphWindow()->close();
        QApplication::processEvents();
    }
}

TEST_F(GraphWindows, OneChannelLayoutStartsOnCh1)
{
    // Set before the windows open, because their popups and first channel are chosen from it at
    // that time.
    DeviceConfig = 0;
    auto* bar = openBar();
    auto* raw = openRaw();
    ASSERT_TRUE(bar && raw);
    // The mode expected is the place of "CH 1" in the list: 4 for the bar graph and 2 for the raw
    // wave.
    struct {
        GraphWindowController* c;
        const char* view;
        QStringList head;
        int mode;
    } cases[] = {{bar, "nQ2DBarGraphView", {"-", "--", "---", "----", "CH 1"}, 4},
                 {raw, "nQRawwaveGraphView", {"-", "--", "CH 1", "---", "CH 1 Play only"}, 2}};
    for (const auto& c : cases) {
        auto* popup = c.c->graphWindow()->findChild<QComboBox*>("popup");
        for (int i = 0; i < c.head.size(); ++i)
            EXPECT_EQ(popup->itemText(i), c.head[i]);
        EXPECT_EQ(popup->currentText(), "CH 1");
        QWidget* v = c.c->graphWindow()->findChild<QWidget*>(c.view);
        // The mode also tells the two kinds apart here. The casts are unchecked, so a new case
        // must keep 4 for the bar graph and another number for the raw wave.
        const int mode = c.mode == 4 ? static_cast<NQ2DBarGraphView*>(v)->demoNumber()
                                     : static_cast<NQRawwaveGraphView*>(v)->demoNumber();
        EXPECT_EQ(mode, c.mode);
    }
}

TEST_F(GraphWindows, RequestedFrameServesOneOpening)
{
    auto& shared = NQ2DBarGraphController::sharedNQ2DBarGraphController();
    EXPECT_TRUE(shared.isShared());
    shared.setWframe({40, 50, 700, 480});
    auto* first = openBar();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(appkit::frameOf(first->graphWindow()), (appkit::Rect{40, 50, 700, 480}));
    // The request was used up by the first window, so this one falls back to the nib's width of
    // 840.
    auto* second = openBar();
    EXPECT_EQ(second->graphWindow()->width(), 840);
    EXPECT_EQ(Open2DBarGraph.load(), 2);
}

TEST_F(GraphWindows, AlphaChoicesAndAnimation)
{
    auto* bar = openBar();
    ASSERT_NE(bar, nullptr);
    QWidget* w = bar->graphWindow();
    // A start inside the range and a known step let each tick be checked against the one before.
    WBarAlphaValue = 0.5f;
    deltaBar = 0.01f;
    bar->selectX2(8); // "Alpha Animation 1.0 .. 0.2"
    float last = WBarAlphaValue;
    bool fell = false;
    // From 1.0 to 0.2 is 80 steps of 0.01, so 200 ticks are enough to reach an end, turn round and
    // show a falling stretch.
    for (int tick = 0; tick < 200; ++tick) {
        bar->timerUpdate();
        const float now = WBarAlphaValue;
        EXPECT_NEAR(std::abs(now - last), 0.01f, 1e-4);
        // The value may pass an end by one step before it turns, so the limits are widened by a
        // step and a little for rounding.
        EXPECT_LE(now, 1.0f + 0.0101f);
        EXPECT_GE(now, 0.2f - 0.0101f);
        fell = fell || now < last;
        last = now;
    }
    EXPECT_TRUE(fell);
    // The window-less instance never animates: one step per tick.
    NQ2DBarGraphController::sharedNQ2DBarGraphController().selectX2(8);
    const float before = WBarAlphaValue;
    NQ2DBarGraphController::sharedNQ2DBarGraphController().timerUpdate();
    EXPECT_FLOAT_EQ(WBarAlphaValue, before);

    const float stored = WBarAlphaValue;
    // A fixed choice ends the animation and sets the window's opacity, but leaves the animated
    // value in WBarAlphaValue as it was.
    bar->selectX2(5); // "Alpha 0.4"
    bar->timerUpdate();
    EXPECT_NEAR(w->windowOpacity(), 0.4, 0.01);
    EXPECT_FLOAT_EQ(WBarAlphaValue, stored);
    EXPECT_EQ(bar->animationMode(), 0);
}

TEST_F(GraphWindows, ChannelRequestAppliesForItsCount)
{
    auto* raw = openRaw();
    ASSERT_NE(raw, nullptr);
    // The request is made on the shared controller, which has no window. The open window finds it
    // in the globals, and five ticks bring the count from 5 to 0.
    NQRawwaveGraphController::sharedNQRawwaveGraphController().setDemoNumberAtoC(5);
    EXPECT_EQ(setDemoNumberRawACount.load(), 5);
    for (int tick = 0; tick < 5; ++tick)
        raw->timerUpdate();
    EXPECT_EQ(setDemoNumberRawACount.load(), 0);
    auto* popup = raw->graphWindow()->findChild<QComboBox*>("popup");
    EXPECT_EQ(popup->currentIndex(), 5);
    EXPECT_TRUE(raw->graphWindow()->findChild<QWidget*>("ppPowerRField")->isHidden());
    // The drop flag discards what is still pending.
    NQRawwaveGraphController::sharedNQRawwaveGraphController().setDemoNumberAtoC(1);
    // Raised before the tick, the flag clears the count at once and the popup stays at 5, although
    // channel 1 was asked for.
    windowColorRawNOX = 1;
    raw->timerUpdate();
    EXPECT_EQ(setDemoNumberRawACount.load(), 0);
    EXPECT_EQ(popup->currentIndex(), 5);
}

TEST_F(GraphWindows, GridWellDrawsTheGrid)
{
    auto* raw = openRaw();
    ASSERT_NE(raw, nullptr);
    auto* well = raw->graphWindow()->findChild<appkit::ColorWell*>("gridColorWell");
    well->setColor(QColor(255, 0, 0));
    // The action copies the well's colour into GridColorY, the raw wave's grid colour; the bar
    // graph has its own in GridColorX.
    raw->changegridColor(well);
    EXPECT_FLOAT_EQ(GridColorY[0], 1.0f);
    EXPECT_FLOAT_EQ(GridColorY[1], 0.0f);
    raw->selectX2(1);
    EXPECT_TRUE(raw->graphWindow()->findChild<QWidget*>("gridSlider")->isHidden());
    raw->selectX2(0);
    EXPECT_FALSE(raw->graphWindow()->findChild<QWidget*>("gridSlider")->isHidden());
}

// The first opening in a run gives a grid that has no colour yet opaque
// white, and keeps one that a load (or the Display tab) gave it before.
TEST_F(GraphWindows, FirstOpeningKeepsAGivenGridColour)
{
    const struct {
        const char* what;
        float given[4], shown[4];
    } cases[] = {
        {"none given", {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"red loaded", {1, 0, 0, 1}, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        // Zero makes the next opening count as the first of the run, the one that may fill in a
        // missing grid colour.
        firstTimw2DBarGraph = 0;
        firstTimwRawwave = 0;
        std::copy(c.given, c.given + 4, GridColorX);
        std::copy(c.given, c.given + 4, GridColorY);
        ASSERT_NE(openBar(), nullptr);
        ASSERT_NE(openRaw(), nullptr);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(GridColorX[i], c.shown[i]) << c.what << ", bar graph, component " << i;
            EXPECT_EQ(GridColorY[i], c.shown[i]) << c.what << ", raw wave, component " << i;
        }
        // Called by hand so that the next case starts without open windows. The framework's own
        // call after the test then finds nothing visible and does no harm.
        TearDown();
    }
}

// A window opened while another of its kind is open (after preferences were
// loaded into the first, or not) starts with the colours a new window has:
// the background its view starts with in its well and its view, on which the
// white grid shows. Only the window that a loaded colour waited for takes it.
TEST_F(GraphWindows, ASecondWindowStartsWithTheColoursOfANewOne)
{
    struct Kind {
        const char* what;
        std::function<GraphWindowController*()> open;
        GraphView* shared;
        QColor start; // what the view starts with
    };
    const Kind kinds[] = {
        {"bar graph", [this]() -> GraphWindowController* { return openBar(); },
         &NQ2DBarGraphView::sharedNQ2DBarGraphView(), QColor::fromRgbF(0.867824f, 0.759038f, 0.869565f)},
        {"raw wave", [this]() -> GraphWindowController* { return openRaw(); },
         &NQRawwaveGraphView::sharedNQRawwaveGraphView(), QColor::fromRgbF(0.821112f, 0.875f, 0.787908f)},
    };
    // The colours pass through floats and back to 8 bits, so a channel may differ by one; alpha
    // must match exactly.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
               std::abs(a.blue() - b.blue()) <= 1 && a.alpha() == b.alpha();
    };
    const auto name = [](const QColor& c) { return c.name(QColor::HexArgb).toStdString(); };
    for (const Kind& k : kinds) {
        for (const bool loaded : {false, true}) {
            SCOPED_TRACE(testing::Message() << k.what << (loaded ? ", preferences loaded" : ", a fresh run"));
            // What the view leaves for the first opening: its start colour, or
            // the colour the preferences loader gives it (a component at a time).
            const QColor first = loaded ? QColor(20, 30, 90) : k.start;
            // The components are set from alpha down to red, index 3 being alpha and index 0 red.
            for (int c : {3, 2, 1, 0})
                k.shared->setBackgroundColorA(c, static_cast<float>(c == 3 ? first.alphaF() : c == 2 ? first.blueF()
                                                                                   : c == 1 ? first.greenF()
                                                                                            : first.redF()));
            std::fill(GridColorX, GridColorX + 4, 1.0f);
            std::fill(GridColorY, GridColorY + 4, 1.0f);
            GraphWindowController* c1 = k.open();
            ASSERT_NE(c1, nullptr);
            // The first window stays open here. It has already taken the view's waiting colour, so
            // this one must show the start colour in both rounds.
            GraphWindowController* c2 = k.open();
            ASSERT_NE(c2, nullptr);
            QWidget *one = c1->graphWindow(), *two = c2->graphWindow();
            const auto* well1 = one->findChild<appkit::ColorWell*>("backgroundColorWell");
            const auto* well2 = two->findChild<appkit::ColorWell*>("backgroundColorWell");
            ASSERT_TRUE(well1 && well2);
            EXPECT_TRUE(near(well1->color(), first)) << name(well1->color());
            EXPECT_TRUE(near(well2->color(), k.start)) << name(well2->color());
            // The well and the view hold the colour separately, so a correct well alone does not
            // prove that the view draws with it.
            const auto* view = dynamic_cast<const GraphView*>(c2->visibleView());
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(near(view->backgroundColorValue(), k.start)) << name(view->backgroundColorValue());
            EXPECT_FALSE(near(well2->color(), Qt::white)) << "the white grid would not show";
            TearDown();
        }
    }
}

// A colour asked of one kind of window reaches that kind alone. In a run
// whose start-up colour requests are still pending, the raw wave's own
// colour does not come to a bar graph opened after it; and requests for both
// kinds made before either window ticks each bring their own colour.
TEST_F(GraphWindows, EachKindTakesOnlyTheColourAskedOfIt)
{
    // These globals are not in the fixture's list, so they are put back at the end of this test.
    velm4test::KeptValues keptHere{firstTimwRawwave, firstTimw2DBarGraph, windowColorRawRequested,
                                   windowColorBarRequested, windowColorRawChangedX, windowColorBraChangedX};
    // Three ticks of colour requests are left waiting for both kinds, while the invalid colours
    // below say that no colour was asked for.
    setDemoNumberRawCCount = 3;
    setDemoNumberBraCCount = 3;
    firstTimwRawwave = firstTimw2DBarGraph = 0;
    windowColorRawRequested = windowColorBarRequested = QColor();
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
               std::abs(a.blue() - b.blue()) <= 1;
    };
    const auto name = [](const QColor& c) { return c.name().toStdString(); };
    const auto background = [](GraphWindowController* c) {
        return dynamic_cast<const GraphView*>(c->visibleView())->backgroundColorValue();
    };

    auto* raw = openRaw();
    ASSERT_NE(raw, nullptr);
    auto* rawWell = raw->graphWindow()->findChild<appkit::ColorWell*>("backgroundColorWell");
    const QColor rawOwn(0x80, 0x20, 0x20);
    rawWell->setColor(rawOwn);
    raw->changeBackgroundColor(rawWell);
    auto* bar = openBar();
    ASSERT_NE(bar, nullptr);
    auto* barWell = bar->graphWindow()->findChild<appkit::ColorWell*>("backgroundColorWell");
    const QColor barStart = barWell->color();
    // If the two colours were alike, the checks after the ticks could not tell whether the raw
    // wave's colour had reached the bar graph.
    ASSERT_FALSE(near(barStart, rawOwn));
    // Four ticks outlast the three that were waiting, so a wrong colour would have had time to
    // arrive.
    for (int tick = 0; tick < 4; ++tick) {
        raw->timerUpdate();
        bar->timerUpdate();
    }
    EXPECT_TRUE(near(barWell->color(), barStart)) << name(barWell->color());
    EXPECT_TRUE(near(background(bar), barStart)) << name(background(bar));
    EXPECT_TRUE(near(background(raw), rawOwn)) << name(background(raw));

    const QColor forRaw(0x11, 0x22, 0x33), forBar(0x44, 0x55, 0x66);
    NQRawwaveGraphController::sharedNQRawwaveGraphController().setWindowColorValue(forRaw);
    // Asked for before the raw wave ticks: if the kinds shared one stored colour, this later one
    // would reach both windows.
    NQ2DBarGraphController::sharedNQ2DBarGraphController().setWindowColorValue(forBar);
    raw->timerUpdate();
    bar->timerUpdate();
    EXPECT_TRUE(near(rawWell->color(), forRaw)) << name(rawWell->color());
    EXPECT_TRUE(near(background(raw), forRaw)) << name(background(raw));
    EXPECT_TRUE(near(barWell->color(), forBar)) << name(barWell->color());
    EXPECT_TRUE(near(background(bar), forBar)) << name(background(bar));
}

// Each bar graph window shown has a title of its own, whichever close and
// open: the first free of "Bar Graph", "Bar Graph 2", ...; so a script or a
// hand reaches each by its title.
TEST_F(GraphWindows, EachBarGraphWindowHasATitleOfItsOwn)
{
    // A QPointer turns null when its window is destroyed, so entries of closed windows can stay in
    // the list and are skipped.
    std::vector<QPointer<QWidget>> open;
    const auto titles = [&] {
        std::vector<std::string> t;
        for (const auto& w : open)
            if (w && w->isVisible())
                t.push_back(w->windowTitle().toStdString());
        // Sorting puts equal titles side by side, which the adjacent_find in the random run below
        // depends on.
        std::sort(t.begin(), t.end());
        return t;
    };
    const auto openOne = [&] {
        NQ2DBarGraphController* c = openBar();
        EXPECT_NE(c, nullptr);
        if (c)
            open.push_back(c->graphWindow());
        return c ? c->graphWindow()->windowTitle().toStdString() : std::string();
    };
    const auto closeNamed = [&](const std::string& title) {
        for (const auto& w : open)
            if (w && w->isVisible() && w->windowTitle().toStdString() == title) {
                w->close();
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no window \"" << title << "\" to close";
    };
    EXPECT_EQ(openOne(), "Bar Graph");
    EXPECT_EQ(openOne(), "Bar Graph 2");
    EXPECT_EQ(openOne(), "Bar Graph 3");
    closeNamed("Bar Graph 2");
    EXPECT_EQ(openOne(), "Bar Graph 2") << "the first free title";
    closeNamed("Bar Graph");
    EXPECT_EQ(openOne(), "Bar Graph");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Bar Graph", "Bar Graph 2", "Bar Graph 3"}));

    // Any run of openings and closings keeps the titles apart and takes the
    // first free one.
    std::mt19937 random(101);
    for (int step = 0; step < 40; ++step) {
        std::vector<std::string> now = titles();
        // About one step in three closes a window, if there is one, so the number of open windows
        // tends to grow and gaps appear among the titles.
        if (!now.empty() && random() % 3 == 0) {
            closeNamed(now[random() % now.size()]);
            continue;
        }
        std::string expected = "Bar Graph";
        // Worked out from the titles before the opening: with "Bar Graph" and "Bar Graph 3" shown,
        // the loop stops at "Bar Graph 2".
        for (int n = 2; std::find(now.begin(), now.end(), expected) != now.end(); ++n)
            expected = "Bar Graph " + std::to_string(n);
        EXPECT_EQ(openOne(), expected) << "step " << step;
        now = titles();
        EXPECT_EQ(std::adjacent_find(now.begin(), now.end()), now.end()) << "two windows share a title";
    }
}

TEST_F(GraphWindows, ClosingSavesFramesAndEndsTheController)
{
    QSettings settings;
    // Frames saved by an earlier run would satisfy the contains checks below without anything
    // being saved now.
    settings.remove("RawwaveGraph 0");
    settings.remove("RawwaveGraph 1");
    QPointer<NQRawwaveGraphController> a = openRaw();
    QPointer<NQRawwaveGraphController> b = openRaw();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(OpenRawwave.load(), 2);
    testing::internal::CaptureStdout();
    // The number in the log line and in the settings key is the count of windows left open:
    // closing the first of two gives 1, closing the last gives 0.
    a->graphWindow()->close();
    EXPECT_FALSE(a->timerRunning());
    a->timerUpdate(); // a tick after closing changes nothing
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName(RawdataCloseWindowNotification);
    // Waits for the notification to take effect, whether the second window is then just hidden or
    // its controller is already gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.isNull() || !b->graphWindow()->isVisible(); }, 60000));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_LT(log.find("windowWillClose OpenRawwave=1"), log.find("windowWillClose OpenRawwave=0"));
    EXPECT_TRUE(settings.contains("RawwaveGraph 1"));
    EXPECT_TRUE(settings.contains("RawwaveGraph 0"));
    EXPECT_EQ(FrameUsingName[1], "RawwaveGraph 1");
    EXPECT_EQ(OpenRawwave.load(), 0);
    // The controller outlives its window's close and goes later, while events are handled; the
    // QPointer turns null at that point.
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.isNull(); }, 60000));
}

} // namespace
} // namespace studio
