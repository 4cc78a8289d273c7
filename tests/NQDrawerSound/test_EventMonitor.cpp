#include "NQDrawerSound/EventMonitor.h"
#include "platform/appkit/Nib.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMouseEvent>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <string>

using namespace studio;

namespace {

EventMonitor* monitorOf(QWidget* w)
{
    for (QObject* o : w->findChildren<QObject*>())
        if (auto* m = dynamic_cast<EventMonitor*>(o))
            return m;
    return nullptr;
}

QAbstractButton* box(QWidget* w, const char* command)
{
    return w->findChild<QAbstractButton*>(QStringLiteral("check") + command);
}

// Whether the field's window got a mouse move to a point.
struct MoveSeen : QObject {
    QPoint at{-1, -1};
    bool seen = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(e)->position().toPoint() == at)
            seen = true;
        return false;
    }
};

} // namespace

TEST(EventMonitor, LinesOfEveryClassAndKind)
{
    EXPECT_EQ(eventMonitorLine(fourCC("keyb"), 1, "keycode - 0 - "), "keycode - 0 - event class = Keyboard, kind = KeyDown");
    EXPECT_EQ(eventMonitorLine(fourCC("mous"), 5, "location - 120, 300 - "),
              "location - 120, 300 - event class = Mouse, kind = MouseMoved");
    for (int kind : {3, 4, 7, 8, 9})
        EXPECT_EQ(eventMonitorLine(fourCC("mous"), kind, ""), "event class = Mouse, kind = <unknown>") << kind;
    EXPECT_EQ(eventMonitorLine(fourCC("tblt"), 2, ""), "event class = Tablet, kind = TabletProximity");
    EXPECT_EQ(eventMonitorLine(fourCC("appl"), 1, ""), "event class = <unknown>, kind = <unknown>");
}

TEST(EventMonitor, ReportsOurOwnEventsOnlyWithForeOnAndStopsWhenClosed)
{
    QPointer<QWidget> w = DomainEventMonitor();
    ASSERT_TRUE(w);
    EventMonitor* m = monitorOf(w);
    ASSERT_TRUE(m);
    QLineEdit target;
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    gApplicationActive = 1;
    // A move without buttons warps the X pointer: the server sends its motion
    // later, so the test waits for the move to reach the field.
    MoveSeen moves;
    target.windowHandle()->installEventFilter(&moves); // before the widgets pick moves to pass on
    QTest::mouseMove(&target, QPoint(2, 2)); // the pointer may already be at (10, 5)

    box(w, "KYDN")->click();
    box(w, "MOMO")->click();
    EXPECT_TRUE(m->isReporting(fourCC("keyb"), 1));
    testing::internal::CaptureStderr();
    QTest::keyClick(&target, Qt::Key_A);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // 'FORE' off

    box(w, "FORE")->click();
    testing::internal::CaptureStderr();
    QTest::keyClick(&target, Qt::Key_A);
    moves.at = QPoint(10, 5);
    moves.seen = false;
    QTest::mouseMove(&target, moves.at);
    for (int i = 0; i < 3000 && !moves.seen; ++i)
        QTest::qWait(10);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("keycode - 0 - event class = Keyboard, kind = KeyDown\n"), std::string::npos) << out;
    const QPoint g = target.mapToGlobal(QPoint(10, 5));
    EXPECT_NE(out.find("location - " + std::to_string(g.y()) + ", " + std::to_string(g.x()) +
                       " - event class = Mouse, kind = MouseMoved\n"),
              std::string::npos)
        << out;

    // Repeated presses are each reported; one press that travels up from a
    // widget that ignores it to its parent is reported once.
    auto keyDowns = [](const std::string& text) {
        int n = 0;
        for (size_t at = text.find("KeyDown"); at != std::string::npos; at = text.find("KeyDown", at + 1))
            ++n;
        return n;
    };
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&target, Qt::Key_B);
    out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(keyDowns(out), 3) << out;
    QWidget parent;
    auto* child = new QWidget(&parent);
    parent.show();
    testing::internal::CaptureStderr();
    QTest::keyClick(child, Qt::Key_C);
    out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(keyDowns(out), 1) << out;

    // In the background: nothing; unchecked: that type is gone.
    m->SuspendResumeHandler(false);
    testing::internal::CaptureStderr();
    QTest::keyClick(&target, Qt::Key_A);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    m->SuspendResumeHandler(true);
    box(w, "KYDN")->click();
    EXPECT_FALSE(m->isReporting(fourCC("keyb"), 1));
    testing::internal::CaptureStderr();
    QTest::keyClick(&target, Qt::Key_A);
    out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find("KeyDown"), std::string::npos) << out;

    box(w, "KYDN")->click();
    w->close();
    testing::internal::CaptureStderr();
    QTest::keyClick(&target, Qt::Key_A);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // a closed window reports nothing
    gProcessForegroundEvents = 0;
}

namespace {

// Runs xdotool with `args`; its output, trimmed.
QString xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Lets the monitor read what the X server sent until `text` is on standard
// error (captured) or a minute has passed; returns all captured so far.
std::string stderrUntil(const std::string& text)
{
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        QTest::qWait(50);
        out += testing::internal::GetCapturedStderr();
        if (out.find(text) != std::string::npos || std::chrono::steady_clock::now() > end)
            return out;
        testing::internal::CaptureStderr();
    }
}

} // namespace

// A key and a click in another program's window (xev, driven through the X
// server with xdotool) are reported with 'FORE' off; a click in this
// program's own window is not, until 'FORE' is on, and then once.
TEST(EventMonitor, ReportsOtherApplicationsInputAndOurOwnOnlyWithFore)
{
    for (const char* tool : {"xdotool", "xev"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << "needs " << tool;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    QPointer<QWidget> w = DomainEventMonitor();
    ASSERT_TRUE(w);
    EventMonitor* m = monitorOf(w);
    ASSERT_TRUE(m);
    const QString help = w->findChild<QLabel*>(QStringLiteral("monitorHelp"))->text();
    ASSERT_TRUE(help.contains(QStringLiteral("every application on this display"))) << help.toStdString();
    w->move(0, 0);
    QLineEdit own;
    // Both windows in corners, away from other tests' windows on a shared display.
    own.setGeometry(0, 900, 200, 60);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));

    QProcess other;
    other.start(QStringLiteral("xev"), {"-geometry", "200x200+1070+814"});
    ASSERT_TRUE(other.waitForStarted());
    const QString otherWindow = xdotool({"search", "--sync", "--name", "^Event Tester$"}).section('\n', 0, 0);
    ASSERT_FALSE(otherWindow.isEmpty());
    gApplicationActive = 1;
    gProcessForegroundEvents = 0;
    box(w, "KYDN")->click();
    box(w, "MODN")->click();

    testing::internal::CaptureStderr();
    xdotool({"mousemove", "--sync", "1170", "914", "click", "1"});
    std::string out = stderrUntil("kind = MouseDown");
    EXPECT_NE(out.find("event class = Mouse, kind = MouseDown\n"), std::string::npos) << out;
    testing::internal::CaptureStderr();
    xdotool({"windowfocus", "--sync", otherWindow, "key", "a"});
    out = stderrUntil("kind = KeyDown");
    EXPECT_NE(out.find("keycode - 0 - event class = Keyboard, kind = KeyDown\n"), std::string::npos) << out;

    // This program's own window, in front: its click is reported by nobody
    // while 'FORE' is off, and once with it on.
    own.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&own));
    const QPoint c = own.mapToGlobal(own.rect().center());
    testing::internal::CaptureStderr();
    xdotool({"mousemove", "--sync", QString::number(c.x()), QString::number(c.y()), "click", "1"});
    QTest::qWait(1000); // bounded: the line that must not come
    out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find("MouseDown"), std::string::npos) << out;
    box(w, "FORE")->click();
    ASSERT_EQ(gApplicationActive, 1);
    testing::internal::CaptureStderr();
    xdotool({"click", "1"}); // the pointer is still over the field
    out = stderrUntil("kind = MouseDown");
    testing::internal::CaptureStderr();
    QTest::qWait(500); // a second line, were the click reported twice
    out += testing::internal::GetCapturedStderr();
    const std::string line = "event class = Mouse, kind = MouseDown\n";
    const size_t first = out.find(line);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(line, first + line.size()), std::string::npos) << "reported once\n" << out;

    other.kill();
    other.waitForFinished();
    w->close();
    gProcessForegroundEvents = 0;
}
