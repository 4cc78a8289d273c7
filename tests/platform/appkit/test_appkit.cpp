#include "platform/appkit/Alert.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/Drawer.h"
#include "platform/appkit/GLView.h"
#include "platform/appkit/KeyCodes.h"
#include "platform/appkit/MainThread.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/Pasteboard.h"
#include "platform/appkit/Window.h"

#include <gtest/gtest.h>

#include <optional>
#include "tests/support/DrawerContents.h"
#include "tests/support/WindowTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QScreen>
#include <QSettings>
#include <QScrollArea>
#include <QScrollBar>
#include <QGuiApplication>
#include <QTest>

#include <limits>

#include <GL/gl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace platform::appkit;

namespace {

struct TestOwner;

// A registered widget class of the nib that is itself a nib object.
struct TestPane : QWidget, NibObject {
    explicit TestPane(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }
    void nibConnections(NibConnections& c) override
    {
        c.outlet("owner", owner);
        c.outlet("checkA", checkA);
        c.action("paneClicked", [this](QObject* s) { clickedBy = s; });
    }
    void awakeFromNib() override { awoke = owner != nullptr && checkA != nullptr; }
    TestOwner* owner = nullptr;
    QCheckBox* checkA = nullptr;
    QObject* clickedBy = nullptr;
    bool awoke = false;
};

// A non-widget object the nib creates.
struct TestHelper : QObject, NibObject {
    explicit TestHelper(QWidget* parent)
        : QObject(parent)
    {
    }
    void nibConnections(NibConnections& c) override { c.action("helperClicked", [this](QObject*) { ++clicks; }); }
    int clicks = 0;
};

struct TestOwner : NibObject {
    void nibConnections(NibConnections& c) override
    {
        c.outlet("window", window);
        c.outlet("checkA", checkA);
        c.outlet("popup", popup);
        c.outlet("matrix", matrix);
        c.outlet("slider", slider);
        c.outlet("pane", pane);
        c.outlet("TestHelper", helper);
        c.outlet("settingsDrawer", drawer);
        c.outlet("notInTheNib", missing);
        c.outlet("popup", wrongType); // a combo box is no slider: stays null
        c.action("checkAChanged", [this](QObject* s) { log.push_back({"checkA", s, integerValue(s)}); });
        c.action("popupChanged", [this](QObject* s) { log.push_back({"popup", s, indexOfSelectedItem(s)}); });
        c.action("matrixChanged", [this](QObject* s) { log.push_back({"matrix", s, selectedTag(s)}); });
        c.action("sliderChanged", [this](QObject* s) { sliderValue = floatValue(s); });
        c.outlet("stepper", stepper);
        c.action("stepperChanged", [this](QObject* s) { stepperValue = integerValue(s); });
    }
    void awakeFromNib() override { ownerAwoke = true; }

    struct Call {
        std::string action;
        QObject* sender;
        int value;
    };
    std::vector<Call> log;
    QWidget* window = nullptr;
    QCheckBox* checkA = nullptr;
    QComboBox* popup = nullptr;
    QGroupBox* matrix = nullptr;
    QSlider* slider = nullptr;
    TestPane* pane = nullptr;
    TestHelper* helper = nullptr;
    Drawer* drawer = nullptr;
    QWidget* missing = nullptr;
    QSlider* wrongType = nullptr;
    float sliderValue = -1;
    QSpinBox* stepper = nullptr;
    int stepperValue = -1;
    bool ownerAwoke = false;
};

class NibTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerNibClass<TestPane>("TestPane");
        registerNibClass("TestHelper", [](QWidget* p) -> QObject* { return new TestHelper(p); });
    }
    void SetUp() override
    {
        top.reset(loadNibNamed("NibTest", &owner, "appkit_test"));
        ASSERT_TRUE(top);
        top->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top.get()));
    }
    TestOwner owner;
    std::unique_ptr<QWidget> top;
};

TEST_F(NibTest, OutletsBindByNameAndType)
{
    EXPECT_EQ(owner.window, top.get());
    ASSERT_TRUE(owner.checkA && owner.popup && owner.matrix && owner.slider && owner.pane && owner.helper);
    EXPECT_EQ(owner.missing, nullptr);
    EXPECT_EQ(owner.wrongType, nullptr);
    EXPECT_FALSE(owner.ownerAwoke); // it existed before the nib
    EXPECT_TRUE(owner.pane->awoke);
    EXPECT_EQ(owner.pane->owner, &owner);
    EXPECT_EQ(owner.pane->checkA, owner.checkA);
}

TEST_F(NibTest, MarkedWidgetBecomesADrawerOfTheWindow)
{
    ASSERT_TRUE(owner.drawer);
    EXPECT_EQ(owner.drawer->edge(), Drawer::Left);
    auto* content = top->findChild<QLabel*>("settings");
    ASSERT_TRUE(content);
    EXPECT_EQ(content->window(), owner.drawer->panel());
    EXPECT_FALSE(content->isVisible());
    owner.drawer->toggle();
    EXPECT_TRUE(content->isVisible());
    EXPECT_LT(owner.drawer->panel()->geometry().right(), top->geometry().left());
}

TEST_F(NibTest, ControlsSendTheirActionsToTheirTargets)
{
    owner.checkA->click(); // as the user does
    ASSERT_EQ(owner.log.size(), 1u);
    EXPECT_EQ(owner.log[0].action, "checkA");
    EXPECT_EQ(owner.log[0].sender, owner.checkA);
    EXPECT_EQ(owner.log[0].value, 1);

    emit owner.popup->activated(1); // what choosing an item sends
    owner.popup->setCurrentIndex(1);
    ASSERT_EQ(owner.log.size(), 2u);
    EXPECT_EQ(owner.log[1].action, "popup");

    auto* cell7 = top->findChild<QRadioButton*>("cell7");
    QTest::mouseClick(cell7, Qt::LeftButton);
    ASSERT_EQ(owner.log.size(), 3u);
    EXPECT_EQ(owner.log[2].sender, owner.matrix);
    EXPECT_EQ(owner.log[2].value, 7);

    owner.slider->setValue(188); // as if dragged
    EXPECT_FLOAT_EQ(owner.sliderValue, 1.88f);
    ASSERT_TRUE(owner.stepper);
    owner.stepper->stepUp(); // as if its arrow was clicked
    EXPECT_EQ(owner.stepperValue, 1);

    QTest::mouseClick(top->findChild<QPushButton*>("paneButton"), Qt::LeftButton);
    EXPECT_EQ(owner.pane->clickedBy, top->findChild<QPushButton*>("paneButton"));
    QTest::mouseClick(top->findChild<QPushButton*>("helperButton"), Qt::LeftButton);
    EXPECT_EQ(owner.helper->clicks, 1);
}

TEST_F(NibTest, SettingControlsInCodeSendsNoAction)
{
    setIntegerValue(owner.checkA, 1);
    selectItemAtIndex(owner.popup, 1);
    EXPECT_TRUE(selectCellWithTag(owner.matrix, 1));
    EXPECT_FALSE(selectCellWithTag(owner.matrix, 4));
    setFloatValue(owner.slider, 2.5f);
    setIntegerValue(owner.stepper, 9);
    EXPECT_EQ(owner.stepperValue, -1);
    EXPECT_EQ(integerValue(owner.stepper), 9);
    EXPECT_TRUE(owner.log.empty());
    EXPECT_EQ(owner.sliderValue, -1);
    EXPECT_EQ(integerValue(owner.checkA), 1);
    EXPECT_EQ(selectedTag(owner.matrix), 1);
    EXPECT_FLOAT_EQ(floatValue(owner.slider), 2.5f);
    selectItemAtIndex(owner.popup, 5); // no such item: nothing selected
    EXPECT_EQ(indexOfSelectedItem(owner.popup), -1);
}

struct QObjectOwner : QObject, NibObject {
    void nibConnections(NibConnections& c) override
    {
        c.action("checkAChanged", [this](QObject*) { ++*clicks; });
    }
    int* clicks = nullptr;
};

TEST(Nib, ActionsOfAGoneOwnerAreDropped)
{
    int clicks = 0;
    auto owner = std::make_unique<QObjectOwner>();
    owner->clicks = &clicks;
    std::unique_ptr<QWidget> top(loadNibNamed("NibTest", owner.get(), "appkit_test"));
    ASSERT_TRUE(top);
    auto* box = top->findChild<QCheckBox*>("checkA");
    box->click();
    EXPECT_EQ(clicks, 1);
    owner.reset();
    box->click(); // must not reach the deleted owner
    EXPECT_EQ(clicks, 1);
}

// An action the target lacks and an object that does not fit its outlet are
// said and listed; an outlet whose object the nib does not hold is not (a
// class in several nibs declares the outlets of all of them).
TEST(Nib, NamesThatDoNotResolveAreReported)
{
    struct Case {
        const char* owner;
        std::vector<std::string> unconnected;
    };
    const Case cases[] = {
        {"full", {"outlet popup in NibTest.nib"}},
        {"checkA only",
         {"outlet owner in NibTest.nib", "action popupChanged of popup in NibTest.nib", "action matrixChanged of matrix in NibTest.nib",
          "action sliderChanged of slider in NibTest.nib", "action stepperChanged of stepper in NibTest.nib"}},
    };
    registerNibClass<TestPane>("TestPane");
    registerNibClass("TestHelper", [](QWidget* p) -> QObject* { return new TestHelper(p); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        TestOwner full;
        QObjectOwner partial;
        int clicks = 0;
        partial.clicks = &clicks;
        NibObject* owner = std::string(c.owner) == "full" ? static_cast<NibObject*>(&full) : &partial;
        const int before = static_cast<int>(unconnectedNibItems().size());
        testing::internal::CaptureStdout();
        std::unique_ptr<QWidget> top(loadNibNamed("NibTest", owner, "appkit_test"));
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(top);
        std::vector<std::string> listed;
        for (const QString& item : unconnectedNibItems().mid(before)) {
            listed.push_back(item.toStdString());
            EXPECT_NE(out.find("Could not connect the " + item.toStdString() + "\n"), std::string::npos) << out;
        }
        EXPECT_EQ(listed, c.unconnected);
    }
}

TEST(Nib, MissingNibIsReportedAndFails)
{
    TestOwner owner;
    testing::internal::CaptureStdout();
    QWidget* w = loadNibNamed("NoSuchWindow", &owner, "appkit_test");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(w, nullptr);
    EXPECT_NE(out.find("Failed to load NoSuchWindow.nib\n"), std::string::npos) << out;
    EXPECT_EQ(owner.checkA, nullptr);
}

TEST(Controls, TextFieldsParseInTheCLocale)
{
    QLineEdit edit;
    const struct {
        const char* text;
        float value;
    } cases[] = {{"1.5", 1.5f}, {" -0.2 ", -0.2f}, {"7", 7.0f}};
    for (const auto& c : cases) {
        edit.setText(c.text);
        EXPECT_FLOAT_EQ(floatValue(&edit), c.value) << c.text;
    }
    edit.setText("abc");
    EXPECT_TRUE(std::isnan(floatValue(&edit)));
    EXPECT_EQ(formatNumber(1.88f), "1.88");
    EXPECT_EQ(formatNumber(35.0), "35");
}

struct FrameController : WindowControllerBase {
    void windowWillClose(QWidget* w) override
    {
        ++closes;
        WindowControllerBase::windowWillClose(w);
    }
    int closes = 0;
};

TEST(WindowController, KeepsTheFrameOnMoveAndResizeAndRestoresIt)
{
    QWidget window;
    window.resize(300, 200);
    Rect kept;
    FrameController c;
    c.watchWindow(&window);
    c.keepFrameIn(&kept);
    c.showTheWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Frames count from the bottom-left of the screen's available area.
    const QRect area = window.screen()->availableGeometry();
    window.move(area.x() + 140, area.y() + 90);
    (void)QTest::qWaitFor([&] { return kept.x == 140.0f; }, 60000);
    ASSERT_EQ(kept.x, 140.0f);
    (void)QTest::qWaitFor([&] { return kept.y == float(area.height() - 90 - window.height()); }, 60000);
    ASSERT_EQ(kept.y, float(area.height() - 90 - window.height()));
    window.resize(320, 240);
    (void)QTest::qWaitFor([&] { return kept.width == 320.0f; }, 60000);
    ASSERT_EQ(kept.width, 320.0f);
    EXPECT_EQ(kept.height, 240.0f);

    c.closeXWindow();
    c.closeXWindow(); // a second close of a closed window is not a second close
    EXPECT_EQ(c.closes, 1);
    EXPECT_FALSE(window.isVisible());

    setFrame(&window, kept);
    c.showTheWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    (void)QTest::qWaitFor([&] { return frameOf(&window) == kept; }, 60000);
    ASSERT_EQ(frameOf(&window), kept);
}

// Shown windows never share a title: one shown beside another of its title,
// or given another's title by its code, takes the first free number; one
// hidden frees its title, and shown again takes the first free one then.
TEST(WindowTitles, ShownWindowsNeverShareATitle)
{
    std::vector<std::unique_ptr<QWidget>> windows;
    for (int i = 0; i < 4; ++i)
        windows.push_back(std::make_unique<QWidget>());
    QWidget& a = *windows[0];
    QWidget& b = *windows[1];
    QWidget& c = *windows[2];
    QWidget& d = *windows[3];
    const auto titled = [](QWidget& w, const char* t) { w.setWindowTitle(QString::fromLatin1(t)); };
    struct Step {
        std::function<void()> act;
        const char *a, *b, *c, *d; // the titles after it
    };
    const Step steps[] = {
        {[&] { titled(a, "Raw Wave"); titled(b, "Raw Wave"); titled(c, "Raw Wave"); titled(d, "Logo"); },
         "Raw Wave", "Raw Wave", "Raw Wave", "Logo"}, // hidden windows keep theirs
        {[&] { a.show(); b.show(); c.show(); }, "Raw Wave", "Raw Wave 2", "Raw Wave 3", "Logo"},
        {[&] { titled(b, "Logo"); d.show(); }, "Raw Wave", "Logo", "Raw Wave 3", "Logo 2"},
        {[&] { titled(d, "Raw Wave"); }, "Raw Wave", "Logo", "Raw Wave 3", "Raw Wave 2"},
        {[&] { a.hide(); c.hide(); c.show(); }, "Raw Wave", "Logo", "Raw Wave", "Raw Wave 2"},
        {[&] { a.show(); }, "Raw Wave 3", "Logo", "Raw Wave", "Raw Wave 2"},
        {[&] { titled(a, "Logo"); titled(c, "Logo"); }, "Logo 2", "Logo", "Logo 3", "Raw Wave 2"},
        {[&] { titled(b, "Raw Wave 2"); }, "Logo 2", "Raw Wave 2 2", "Logo 3", "Raw Wave 2"},
        {[&] { titled(b, ""); }, "Logo 2", "", "Logo 3", "Raw Wave 2"},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(++n);
        s.act();
        EXPECT_EQ(a.windowTitle(), QLatin1String(s.a));
        EXPECT_EQ(b.windowTitle(), QLatin1String(s.b));
        EXPECT_EQ(c.windowTitle(), QLatin1String(s.c));
        EXPECT_EQ(d.windowTitle(), QLatin1String(s.d));
    }
}

// Frames have their origin at the bottom-left of the screen's available
// area with y upwards; Qt places windows by their top-left corner.
TEST(WindowFrames, ConvertToTopLeftAndBack)
{
    struct Case {
        Rect frame;
        QRect area;
        QPoint topLeft;
    };
    const Case cases[] = {
        {{0, 0, 550, 143}, {0, 0, 1280, 1024}, {0, 881}},           // bottom-left corner
        {{0, 600, 640, 400}, {0, 0, 1280, 1024}, {0, 24}},          // top row of a layout
        {{0, -116, 790, 143}, {0, 0, 1920, 1200}, {0, 1173}},       // below the bottom edge
        {{100, 350, 789, 124}, {0, 30, 1280, 994}, {100, 550}},     // a panel takes the top 30
        {{200, 300, 789, 515}, {1280, 0, 1024, 900}, {1480, 85}},   // second screen
    };
    for (const Case& c : cases) {
        EXPECT_EQ(topLeftOf(c.frame, c.area), c.topLeft) << c.frame.x << "," << c.frame.y;
        EXPECT_EQ(frameAt(c.topLeft, QSize(int(c.frame.width), int(c.frame.height)), c.area), c.frame);
    }

    // A window placed by a frame reports the same frame, and the screen sees
    // it at the top-left position.
    QWidget window;
    const QRect area = window.screen()->availableGeometry();
    const Rect frame{30, 40, 300, 200};
    setFrame(&window, frame);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    (void)QTest::qWaitFor([&] { return window.pos() == QPoint(area.x() + 30, area.y() + area.height() - 40 - 200); }, 60000);
    ASSERT_EQ(window.pos(), QPoint(area.x() + 30, area.y() + area.height() - 40 - 200));
    EXPECT_EQ(frameOf(&window), frame);
    // A frame without a size moves the window and keeps its size.
    setFrame(&window, Rect{50, 60, 0, 0});
    (void)QTest::qWaitFor([&] { return frameOf(&window) == (Rect{50, 60, 300, 200}); }, 60000);
    ASSERT_EQ(frameOf(&window), (Rect{50, 60, 300, 200}));
}

// A frame from a file or a command is held as a window manager holds it:
// never larger than the area; wholly on it, or (reachable) with its top
// edge and part of its width on it, so that a hand can take it.
TEST(WindowFrames, AreHeldOnTheScreen)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const QSize area(1280, 1000);
    struct Case {
        Rect frame;
        Rect whole, reachable;
    };
    const Case cases[] = {
        // On the area: as it is.
        {{30, 40, 300, 200}, {30, 40, 300, 200}, {30, 40, 300, 200}},
        // Wider and taller than the area.
        {{400, 552, 100000, 100000}, {0, 0, 1280, 1000}, {400, 0, 1280, 1000}},
        // Far off each way.
        {{100000, 100000, 400, 300}, {880, 700, 400, 300}, {1256, 700, 400, 300}},
        {{-100000, -100000, 400, 300}, {0, 0, 400, 300}, {-376, -276, 400, 300}},
        // Hanging below the bottom edge with its top on the area stays reachable.
        {{0, -116, 790, 143}, {0, 0, 790, 143}, {0, -116, 790, 143}},
        // Not numbers: 0.
        {{nan, inf, 300, 200}, {0, 0, 300, 200}, {0, 0, 300, 200}},
        // Without a size the window keeps its own: only the corner is held.
        {{-50, 5000, 0, 0}, {0, 1000, 0, 0}, {0, 1000, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.x << "," << c.frame.y << " " << c.frame.width << "x" << c.frame.height);
        EXPECT_EQ(heldOnArea(c.frame, area, OnScreen::Whole), c.whole);
        EXPECT_EQ(heldOnArea(c.frame, area, OnScreen::Reachable), c.reachable);
    }

    // A window given such a frame stays on its screen at the screen's size.
    QWidget window;
    const QRect room = window.screen()->availableGeometry();
    setFrame(&window, Rect{100000, -100000, 100000, 100000});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), room.size());
    EXPECT_TRUE(room.intersects(window.geometry()));
}

TEST(WindowController, AlphaAndStatusLevel)
{
    QWidget window;
    window.show();
    setWindowAlpha(&window, 1.5f);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
    setWindowAlpha(&window, 0.5f);
    EXPECT_NEAR(window.windowOpacity(), 0.5, 0.01);
    setStatusLevel(&window, true);
    EXPECT_TRUE(isStatusLevel(&window));
    EXPECT_TRUE(window.isVisible());
}

TEST(Drawer, TogglesBesideItsWindow)
{
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    auto* content = new QPushButton("drawer content");
    Drawer drawer(&window, content, Drawer::Right);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(drawer.isOpen());
    drawer.toggle();
    EXPECT_TRUE(drawer.isOpen());
    EXPECT_TRUE(drawer.panel()->isVisible());
    EXPECT_GT(drawer.panel()->geometry().left(), window.geometry().right());
    drawer.toggle();
    EXPECT_FALSE(drawer.isOpen());
    EXPECT_FALSE(drawer.panel()->isVisible());
    drawer.open();
    window.hide();
    EXPECT_FALSE(drawer.panel()->isVisible());
    window.show();
    EXPECT_TRUE(drawer.panel()->isVisible());
}

// A drawer opens where a person can reach it: a window at the screen's edge
// moves aside for it, and contents longer than the drawer scroll inside it
// instead of spilling over a neighbour.
TEST(Drawer, OpensOnTheScreenBesideItsWindow)
{
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        Drawer::Edge edge;
        QPoint windowAt; // from the available area's top left; negative: from its right or bottom
    };
    for (const Case c : {Case{Drawer::Left, {0, 100}}, Case{Drawer::Right, {-1, 100}}, Case{Drawer::Bottom, {100, -1}}}) {
        QWidget window;
        const QSize size(400, 300);
        const int x = c.windowAt.x() < 0 ? avail.right() + 1 - size.width() : avail.left() + c.windowAt.x();
        const int y = c.windowAt.y() < 0 ? avail.bottom() + 1 - size.height() : avail.top() + c.windowAt.y();
        window.setGeometry(x, y, size.width(), size.height());
        auto* content = new QWidget();
        content->setMinimumSize(300, 200);
        Drawer drawer(&window, content, c.edge);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        drawer.open();
        const auto placed = [&] {
            const QRect p = drawer.panel()->geometry();
            return avail.contains(p) && !p.intersects(window.frameGeometry());
        };
        EXPECT_TRUE(QTest::qWaitFor(placed, 5000))
            << "edge " << c.edge << ": panel " << drawer.panel()->geometry().x() << ","
            << drawer.panel()->geometry().y() << " window " << window.frameGeometry().x() << ","
            << window.frameGeometry().y();
        EXPECT_EQ(drawer.shownEdge(), c.edge) << "room was made on its own edge";
    }
}

TEST(Drawer, TwoDrawersOnOneEdgeStayApartAndScrollTheirContents)
{
    QWidget window;
    window.setGeometry(100, 50, 600, 618);
    const auto tall = [](int h) {
        auto* w = new QWidget();
        w->setMinimumSize(170, h);
        return w;
    };
    Drawer upper(&window, tall(400), Drawer::Right), lower(&window, tall(600), Drawer::Right);
    upper.setLeadingOffset(50);
    upper.setTrailingOffset(309);
    lower.setLeadingOffset(309);
    lower.setTrailingOffset(50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    upper.open();
    lower.open();
    QTest::qWait(50);
    const QRect u = upper.panel()->geometry(), l = lower.panel()->geometry();
    EXPECT_FALSE(u.intersects(l)) << "upper ends at " << u.bottom() << ", lower starts at " << l.top();
    EXPECT_EQ(u.height(), 618 - 50 - 309);
    EXPECT_EQ(l.height(), 618 - 309 - 50);
    // Every control stays in reach: the drawer scrolls to the bottom of its contents.
    for (Drawer* d : {&upper, &lower}) {
        auto* area = d->panel()->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        const QWidget* content = area->widget();
        const QPoint bottom = content->mapTo(area->viewport(), QPoint(0, content->height() - 1));
        EXPECT_LT(bottom.y(), area->viewport()->height());
    }
}

// A drawer sized from its contents keeps within its maximum content size
// across its edge (the depth of the contents' area); along the edge it is as long as the window
// less its offsets, however small the maximum (a bottom drawer 100 x 100 at
// most with offsets 50 and width - 670 is 620 long).
// Shows the window and opens the drawer at these offsets along its edge;
// false when either never came on screen.
bool openBeside(QWidget& window, Drawer& drawer, int leading, int trailing)
{
    drawer.setLeadingOffset(leading);
    drawer.setTrailingOffset(trailing);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    drawer.open();
    return QTest::qWaitForWindowExposed(drawer.panel());
}

TEST(Drawer, ContentsLargerThanTheMaximumAreNotItsSize)
{
    struct Case {
        Drawer::Edge edge;
        int leading, trailing;
        QSize max;
        int length;
    } cases[] = {
        {Drawer::Left, 0, 0, {400, 400}, 600},
        {Drawer::Bottom, 0, 0, {400, 400}, 500},
        {Drawer::Bottom, 50, 500 - 670, {100, 100}, 620},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.setGeometry(500, 100, 500, 600);
        auto* content = new QWidget();
        content->setMinimumSize(516, 475);
        Drawer drawer(&window, content, c.edge);
        drawer.setMinContentSize(QSize(100, 100));
        drawer.setMaxContentSize(c.max);
        ASSERT_TRUE(openBeside(window, drawer, c.leading, c.trailing));
        const QRect p = drawer.panel()->frameGeometry();
        const bool side = c.edge == Drawer::Left;
        SCOPED_TRACE(testing::Message() << "edge " << c.edge << ", offsets " << c.leading << " " << c.trailing);
        const QWidget* seen = drawer.panel()->findChild<QScrollArea*>()->viewport();
        EXPECT_LE(side ? seen->width() : seen->height(), side ? c.max.width() : c.max.height());
        EXPECT_EQ(side ? p.height() : p.width(), c.length);
        EXPECT_EQ(side ? p.top() : p.left(), (side ? window.geometry().top() : window.geometry().left()) + c.leading);
        EXPECT_FALSE(p.intersects(window.frameGeometry()));
    }
}

// A drawer opens as large as its contents within its limits, or scrolls to
// what it cannot show: controls placed by hand (no layout) keep the rectangle
// they were laid out in, a set content size is the contents' own area (the
// panel's margins, handle and scroll bar on top of it) and grows to the
// contents' own when the drawer opens, up to its maximum.
TEST(Drawer, ShowsItsWholeContentsOrScrollsToThem)
{
    // Two columns of check boxes as a nib places them: the right column ends
    // at 304 x 354, well past where a drawer at its minimum would cut it.
    const auto placedByHand = [] {
        auto* c = new QWidget();
        for (int col = 0; col < 2; ++col)
            for (int row = 0; row < 15; ++row)
                (new QCheckBox(QString("Option %1").arg(col * 15 + row), c))->setGeometry(6 + 158 * col, 2 + 22 * row, 140, 20);
        auto* wide = new QCheckBox("Run by Brain Switch", c);
        wide->setGeometry(4, 334, 150, 20);
        return c;
    };
    struct Case {
        const char* what;
        Drawer::Edge edge;
        int windowHeight, windowWidth;
        QSize min, max, contentSize; // contentSize invalid: left to the contents
        int leading, trailing;
    } cases[] = {
        {"left, sized by its contents", Drawer::Left, 600, 640, {100, 100}, {400, 400}, {}, 0, 0},
        {"left, shorter than its contents", Drawer::Left, 200, 640, {100, 100}, {400, 400}, {}, 0, 0},
        {"right, content size set to the contents' width", Drawer::Right, 512, 640, {50, 50}, {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}, {308, 150}, 256, 50},
        {"right, set narrower than its contents", Drawer::Right, 512, 640, {50, 50}, {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}, {150, 150}, 256, 50},
        {"right, at most narrower than its contents", Drawer::Right, 512, 640, {50, 50}, {200, 400}, {150, 150}, 256, 50},
        {"bottom, at most 100 deep and short", Drawer::Bottom, 300, 640, {100, 100}, {100, 100}, {100, 100}, 50, 640 - 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.setGeometry(420, 40, c.windowWidth, c.windowHeight);
        Drawer drawer(&window, placedByHand(), c.edge);
        drawer.setObjectName("drawer");
        drawer.setMinContentSize(c.min);
        drawer.setMaxContentSize(c.max);
        if (c.contentSize.isValid())
            drawer.setContentSize(c.contentSize);
        ASSERT_TRUE(openBeside(window, drawer, c.leading, c.trailing));
        EXPECT_TRUE(velmtest::showsWholeContents(&drawer));
        auto* area = drawer.panel()->findChild<QScrollArea*>();
        const bool side = c.edge != Drawer::Bottom;
        // The contents get their whole depth where the limits allow it.
        const int want = side ? std::min(drawer.naturalContentSize().width(), c.max.width()) : c.contentSize.height();
        EXPECT_EQ(side ? area->viewport()->width() : area->viewport()->height(), want);
    }
}

// Window and drawers wider than the screen: each drawer opens whole on the
// screen at its contents' width (never narrowed to cut them), the one opened
// last beside the window, the others over the window's edge where the screen
// leaves them no room, and no drawer over another.
TEST(Drawer, DrawersOnBothSidesOfAWideWindowKeepTheirContentsWidth)
{
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setGeometry(avail.left() + 100, avail.top() + 50, avail.width() - 400, 500);
    const auto wide = [](int w) {
        auto* c = new QWidget();
        c->setMinimumSize(w, 200);
        return c;
    };
    Drawer left(&window, wide(290), Drawer::Left), upper(&window, wide(170), Drawer::Right),
        lower(&window, wide(170), Drawer::Right), bottom(&window, wide(300), Drawer::Bottom);
    left.setMinContentSize(QSize(130, 130));
    left.setMaxContentSize(QSize(300, 300));
    upper.setTrailingOffset(250);
    lower.setLeadingOffset(250);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::vector<Drawer*> all{&bottom, &upper, &lower, &left};
    for (Drawer* d : all)
        d->open();
    const auto contentsWidth = [&](Drawer* d) { return d == &left ? 290 : 170; };
    const auto seen = [](Drawer* d) { return d->panel()->findChild<QScrollArea*>()->viewport()->width(); };
    // Panels laid out: the scroll areas' bars follow the panels' sizes.
    const auto placed = [&] {
        for (Drawer* d : all)
            if (!d->panel()->isVisible() || !avail.contains(d->panel()->frameGeometry()) ||
                (d != &bottom && seen(d) < contentsWidth(d)))
                return false;
        return !left.panel()->frameGeometry().intersects(window.frameGeometry());
    };
    EXPECT_TRUE(QTest::qWaitFor(placed, 5000));
    for (Drawer* d : all) {
        const QRect p = d->panel()->frameGeometry();
        SCOPED_TRACE(testing::Message() << "edge " << d->edge() << ": panel " << p.x() << ".." << p.right() << ", window "
                                        << window.frameGeometry().x() << ".." << window.frameGeometry().right());
        EXPECT_TRUE(avail.contains(p));
        EXPECT_EQ(d->shownEdge(), d->edge());
        if (d != &bottom)
            EXPECT_GE(seen(d), contentsWidth(d)) << "the contents' width";
        for (Drawer* o : all)
            if (o != d)
                EXPECT_FALSE(p.intersects(o->panel()->frameGeometry())) << "over the drawer on edge " << o->edge();
    }
    EXPECT_FALSE(left.panel()->frameGeometry().intersects(window.frameGeometry())) << "the last one opened";
}

// Dragging the outer edge asks the delegate for the new size, as the
// window's own resize rule wants it.
TEST(Drawer, DraggingTheOuterEdgeResizesThroughTheDelegate)
{
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    Drawer drawer(&window, new QPushButton("content"), Drawer::Right);
    drawer.setObjectName("sideDrawer");
    drawer.setContentSize(QSize(150, 150));
    std::vector<int> asked;
    drawer.willResizeContents = [&](Drawer*, QSize s) {
        asked.push_back(s.width());
        return QSize((s.width() + 9) / 10 * 10, s.height());
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    drawer.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(drawer.panel()));
    QWidget* edge = window.findChild<QWidget*>("sideDrawerEdge");
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge, drawer.edgeHandle());
    const QPoint at(edge->width() / 2, edge->height() / 2);
    QTest::mousePress(edge, Qt::LeftButton, {}, at);
    // Moves in screen terms: the edge moves under the mouse as the drawer grows.
    const QPointF to = QPointF(edge->mapToGlobal(at) + QPoint(33, 0));
    QMouseEvent move(QEvent::MouseMove, edge->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(edge, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, edge->mapFromGlobal(to), to, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(edge, &release);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), 183);
    EXPECT_EQ(drawer.contentSize().width(), 190);
    EXPECT_EQ(drawer.panel()->findChild<QScrollArea*>()->viewport()->width(), 190);
}

TEST(Alert, RecordModeRecordsInsteadOfBlocking)
{
    setAlertRecordMode(true, AlertAlternateReturn);
    clearRecordedAlerts();
    EXPECT_EQ(runAlertPanel("Clear the recording?", "All samples will be lost.", "OK"), AlertAlternateReturn);
    const auto alerts = recordedAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Clear the recording?");
    EXPECT_EQ(alerts[0].message, "All samples will be lost.");
    EXPECT_EQ(alerts[0].buttons, QStringList({"OK", "CANCEL"}));
    setAlertRecordMode(false);
}

TEST(MainThread, WorkFromAnotherThreadRunsOnTheMainThread)
{
    std::atomic<bool> ran{false}, onMain{false};
    std::thread t([&] {
        runOnMainThread([&] {
            onMain = isMainThread();
            ran = true;
        });
    });
    t.join();
    EXPECT_FALSE(ran); // queued, never run inline
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.load(); }, 60000));
    EXPECT_TRUE(onMain);
}

struct ClearView : GLView {
    void prepareOpenGL() override
    {
        prepared = true;
        wasCurrent = currentView() == this;
    }
    void drawRect() override
    {
        ++draws;
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION); // fixed function is there
        glLoadIdentity();
    }
    bool prepared = false, wasCurrent = false;
    std::atomic<int> draws{0};
};

TEST(GLView, CompatibilityContextDrawsAndTakesRedisplayRequests)
{
    ClearView view;
    view.resize(64, 64);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.draws > 0; }, 60000));
    EXPECT_TRUE(view.prepared);
    EXPECT_TRUE(view.wasCurrent);
    EXPECT_EQ(view.format().profile(), QSurfaceFormat::CompatibilityProfile);
    EXPECT_GE(view.format().depthBufferSize(), 24);
    EXPECT_EQ(view.grabFramebuffer().pixelColor(32, 32), QColor(255, 0, 0));

    const int before = view.draws;
    std::thread t([&] { view.postRedisplay(); });
    t.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.draws > before; }, 60000));
}

// A view made while a start restores its windows draws its full first
// picture in a turn of its own: the paints up to the window's showing on
// screen give its background, and the full drawing follows unasked. One
// never shown on a screen draws in full all the same, a little later.
struct LaterView : ClearView {
    void drawBackground() override
    {
        if (draws == 0)
            ++backgrounds;
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    int backgrounds = 0;
};

TEST(GLView, AFirstDrawingAskedLaterComesAfterTheBackgroundUnasked)
{
    std::optional<LaterView> shown, hidden, atOnce;
    {
        const GLView::FirstDrawLater later;
        shown.emplace();
        hidden.emplace();
    }
    atOnce.emplace();
    for (LaterView* v : {&*shown, &*atOnce}) {
        v->resize(64, 64);
        v->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(v));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->draws > 0 && atOnce->draws > 0; }, 60000));
    EXPECT_GE(shown->backgrounds, 1);
    EXPECT_EQ(atOnce->backgrounds, 0);
    EXPECT_EQ(shown->grabFramebuffer().pixelColor(32, 32), QColor(255, 0, 0));

    hidden->resize(64, 64);
    EXPECT_EQ(hidden->grabFramebuffer().pixelColor(32, 32), QColor(0, 255, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hidden->grabFramebuffer().pixelColor(32, 32) == QColor(255, 0, 0); },
                                60000));
}

TEST(KeyCodes, MacVirtualKeyCodes)
{
    const struct {
        int qtKey;
        bool keypad;
        int code;
    } cases[] = {
        {Qt::Key_A, false, 0},       {Qt::Key_Y, false, 16},     {Qt::Key_U, false, 32},
        {Qt::Key_M, false, 46},      {Qt::Key_Return, false, 36}, {Qt::Key_Space, false, 49},
        {Qt::Key_5, true, 87},       {Qt::Key_5, false, 23},     {Qt::Key_Exclam, false, 18},
        {Qt::Key_Left, false, 123},  {Qt::Key_Up, false, 126},   {Qt::Key_Eacute, false, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(macKeyCodeForQtKey(c.qtKey, c.keypad), c.code) << c.qtKey;
    for (int code : {0, 16, 36, 49, 87, 123})
        EXPECT_EQ(macKeyCodeForQtKey(qtKeyForMacKeyCode(code), code >= 0x41 && code <= 0x5C), code);
    QKeyEvent keypad5(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier | Qt::ShiftModifier, "5");
    EXPECT_EQ(macKeyCode(&keypad5), 87);
}

// An X key symbol gets the code its Qt key gets, whichever level typed it:
// both cases of a letter, the keypad with Num Lock on and off.
TEST(KeyCodes, KeysymsGiveTheCodeOfTheirQtKey)
{
    const struct {
        unsigned keysym;
        int qtKey;
        bool keypad;
        int code;
    } cases[] = {
        {0x61, Qt::Key_A, false, 0},           {0x41, Qt::Key_A, false, 0},          {0x21, Qt::Key_Exclam, false, 18},
        {0xFFB1, Qt::Key_1, true, 83},         {0xFF9C, Qt::Key_End, true, 119},     {0xFF8D, Qt::Key_Enter, true, 76},
        {0xFFC2, Qt::Key_F5, false, 96},       {0xFFCF, Qt::Key_F18, false, 79},     {0xFF63, Qt::Key_Insert, false, 114},
        {0xFF7F, Qt::Key_NumLock, false, 71},  {0x6C6, 0x424, false, 0},             {0x6E6, 0x424, false, 0},
        {0x6A3, 0x401, false, 50},             {0x6AE, 0x40E, false, 31},            {0x7F9, 0x3A9, false, 9},
        {0x7F3, 0x3A3, false, 1},              {0x7D2, 0x3A3, false, 1},             {0xE9, Qt::Key_Eacute, false, -1},
        {0xFE20, Qt::Key_Backtab, false, 48},  {0x10005D0, 0x5D0, false, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(macKeyCodeForKeysym(c.keysym), c.code) << std::hex << c.keysym;
        EXPECT_EQ(macKeyCodeForQtKey(c.qtKey, c.keypad), c.code) << std::hex << c.keysym;
    }
}

} // namespace

// A panel with a saved frame comes back where the user left it: the frame is
// saved as the window moves and resizes, and the next window of that name
// (in this run or the next) takes it.
TEST(WindowFrames, AnAutosavedFrameComesBackInTheNextWindowOfThatName)
{
    const QString name = QStringLiteral("AutosaveTest %1").arg(QCoreApplication::applicationPid());
    const QString key = QStringLiteral("Window Frames/") + name;
    QSettings().remove(key);
    const Rect moved{140, 90, 320, 240};
    {
        QWidget first;
        first.resize(300, 200);
        setFrameAutosaveName(&first, name);
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        setFrame(&first, moved);
        (void)QTest::qWaitFor([&] { return frameOf(&first) == moved; }, 60000);
        ASSERT_EQ(frameOf(&first), moved);
    }
    QWidget second;
    second.resize(100, 100);
    setFrameAutosaveName(&second, name);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    (void)QTest::qWaitFor([&] { return frameOf(&second) == moved; }, 60000);
    EXPECT_EQ(frameOf(&second), moved);
    QSettings().remove(key);
}

int main(int argc, char** argv)
{
    return velm4test::runWindowTests(argc, argv, false);
}

TEST(Pasteboard, DeclaringStartsNewContentsWithTheirOwnCount)
{
    platform::appkit::Pasteboard board(QStringLiteral("ufo"));
    EXPECT_EQ(board.changeCount(), 0);
    EXPECT_FALSE(board.setData("x", QStringLiteral("a"))); // nothing declared yet
    EXPECT_EQ(board.declareTypes({QStringLiteral("a"), QStringLiteral("b")}), 1);
    EXPECT_TRUE(board.setData("one", QStringLiteral("a")));
    EXPECT_FALSE(board.setData("x", QStringLiteral("c")));
    EXPECT_EQ(board.availableTypeFromArray({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}),
              QStringLiteral("b"));
    EXPECT_EQ(board.dataForType(QStringLiteral("b")), QByteArray()); // declared, no data
    EXPECT_EQ(board.mimeData()->data(QStringLiteral("a")), QByteArray("one"));

    EXPECT_EQ(board.declareTypes({QStringLiteral("c")}), 2);
    EXPECT_FALSE(board.dataForType(QStringLiteral("a")).has_value());
    EXPECT_EQ(board.types(), QStringList{QStringLiteral("c")});
}
