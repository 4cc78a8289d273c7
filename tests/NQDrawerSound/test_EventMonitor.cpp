#include "NQDrawerSound/EventMonitor.h"
#include "platform/appkit/Nib.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWindow>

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
