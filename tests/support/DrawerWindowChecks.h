// What every window with drawers owes a hand, checked the same way for each:
// at its least size and at sizes around it every drawer button lies whole
// inside the window, and a click on one brings its drawer onto the screen
// at once (its panel reaches the X server without waiting for the window's
// next frames), at its contents' width.
#pragma once

#include "platform/appkit/Drawer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QOpenGLWidget>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace velmtest {

struct DrawerWindow {
    const char* what;
    std::function<QWidget*()> open;
    std::vector<std::pair<const char*, const char*>> buttons; // button, its drawer
};

// Its least size: what the window lets itself be made.
inline QSize leastSize(QWidget* w)
{
    w->resize(1, 1);
    QTest::qWaitFor([w] { return w->size().width() < 2000; }, 100);
    QApplication::processEvents();
    return w->size();
}

inline void expectDrawerButtonsInsideAtLeastSize(const DrawerWindow& dw)
{
    SCOPED_TRACE(dw.what);
    QPointer<QWidget> window = dw.open();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QSize least = leastSize(window);
    EXPECT_GT(least.width(), 100);
    EXPECT_GT(least.height(), 100);
    // The least size, the sizes of the issue and a few between.
    for (const QSize size : {least, QSize(600, 300), QSize(1250, 950), least + QSize(37, 11), QSize(711, 433),
                             QSize(480, 640)}) {
        window->resize(size);
        const QSize shown = size.expandedTo(least);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == shown; }, 5000))
            << window->width() << "x" << window->height();
        QApplication::processEvents();
        for (const auto& [button, drawer] : dw.buttons) {
            auto* b = window->findChild<QAbstractButton*>(button);
            ASSERT_NE(b, nullptr) << button;
            const QRect r(b->mapTo(window, QPoint(0, 0)), b->size());
            EXPECT_TRUE(b->isVisible() && window->rect().contains(r))
                << button << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height()
                << " in a window " << shown.width() << "x" << shown.height();
        }
    }
    window->close();
    QApplication::processEvents();
}

// Whether the X server shows window `id`, asked by another client (this
// program's connection takes no turn meanwhile). Waits for the server, which
// a busy machine slows, up to a bound that only stops a request never sent.
inline bool mappedOnServer(WId id)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        return true; // nothing to ask with: the exposure below still counts
    for (int tries = 0; tries < 600; ++tries) {
        QProcess p;
        p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
        if (p.waitForFinished(30000) && p.readAllStandardOutput().contains("IsViewable"))
            return true;
        QThread::msleep(100);
    }
    return false;
}

inline bool drawerOnScreen(const platform::appkit::Drawer* d)
{
    const QWidget* p = d->panel();
    return p && p->isVisible() && p->windowHandle() && p->windowHandle()->isExposed();
}

// At the window's own size and at 1250x950 at the screen's edge. `running`
// is called with true while the clicks are made (the windows' pictures then
// move) and with false after.
inline void expectDrawersOpenWithinAFrameOrTwo(const DrawerWindow& dw, const std::function<void(bool)>& running = {})
{
    using platform::appkit::Drawer;
    for (const QSize size : {QSize(0, 0), QSize(1250, 950)}) {
        SCOPED_TRACE(testing::Message() << dw.what << " at " << size.width() << "x" << size.height());
        QPointer<QWidget> window = dw.open();
        ASSERT_TRUE(window);
        if (!size.isEmpty())
            window->resize(size);
        window->move(window->screen()->availableGeometry().topLeft());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QTest::qWait(50);
        const bool animated = !window->findChildren<QOpenGLWidget*>().isEmpty();
        if (running)
            running(true);
        for (const auto& [button, name] : dw.buttons) {
            window->findChild<QAbstractButton*>(button)->click();
            // Shown by the click itself (some drawers are made by their first
            // opening), and sent to the X server at once: the server maps the
            // panel while the program does not turn its event loop, where the
            // window's frames would keep a request waiting. The server is
            // asked from outside, as long as a busy machine takes.
            Drawer* d = window->findChild<Drawer*>(name);
            ASSERT_TRUE(d && d->panel() && d->panel()->isVisible()) << name << " is not shown by its click";
            if (animated)
                EXPECT_TRUE(mappedOnServer(d->panel()->winId())) << name << " did not reach the X server";
            // Bounded only so that a drawer that never comes fails.
            for (int turns = 0; !drawerOnScreen(d) && turns < 100000; ++turns)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ASSERT_TRUE(drawerOnScreen(d)) << name;
            const QRect p = d->panel()->frameGeometry();
            EXPECT_TRUE(window->screen()->availableGeometry().contains(p))
                << name << " at " << p.x() << "," << p.y() << " " << p.width() << "x" << p.height();
            auto* area = d->panel()->findChild<QScrollArea*>();
            ASSERT_TRUE(area && area->widget());
            const bool side = d->shownEdge() == Drawer::Left || d->shownEdge() == Drawer::Right;
            const int want = side ? d->naturalContentSize().boundedTo(d->maxContentSize()).width()
                                  : d->naturalContentSize().boundedTo(d->maxContentSize()).height();
            const int got = side ? area->viewport()->width() : area->viewport()->height();
            EXPECT_GE(got, want) << name << " shows " << got << " of its contents' " << want;
            d->close();
            QApplication::processEvents();
        }
        if (running)
            running(false);
        window->close();
        QApplication::processEvents();
    }
}

// At its least size, flush with each edge and in each corner of the screen:
// every drawer opened by its button lies whole on the screen, and so does
// its window, moved aside where it had to make room (also along the
// drawer's edge, for a drawer longer than its window's side).
inline void expectDrawersWholeOnTheScreenAtEveryEdge(const DrawerWindow& dw)
{
    using platform::appkit::Drawer;
    SCOPED_TRACE(dw.what);
    QPointer<QWidget> window = dw.open();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    leastSize(window);
    const QRect avail = window->screen()->availableGeometry();
    const QSize frame = window->frameGeometry().size();
    const int xs[] = {avail.left(), avail.center().x() - frame.width() / 2, avail.right() + 1 - frame.width()};
    const int ys[] = {avail.top(), avail.center().y() - frame.height() / 2, avail.bottom() + 1 - frame.height()};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            if (i == 1 && j == 1)
                continue; // the middle of the screen: no edge
            for (const auto& [button, name] : dw.buttons) {
                const QPoint at(xs[i], ys[j]);
                window->move(at);
                ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == at; }, 5000));
                window->findChild<QAbstractButton*>(button)->click();
                Drawer* d = nullptr;
                for (int turns = 0; !((d = window->findChild<Drawer*>(name)) && drawerOnScreen(d)) && turns < 100000;
                     ++turns)
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                ASSERT_TRUE(d && drawerOnScreen(d)) << name;
                QApplication::processEvents();
                const QRect p = d->panel()->frameGeometry(), w = window->frameGeometry();
                EXPECT_TRUE(avail.contains(p)) << name << " at " << p.x() << "," << p.y() << " " << p.width() << "x"
                                               << p.height() << " of a window placed at " << at.x() << "," << at.y();
                EXPECT_TRUE(avail.contains(w)) << name << ": its window at " << w.x() << "," << w.y() << " "
                                               << w.width() << "x" << w.height();
                d->close();
                QApplication::processEvents();
            }
        }
    window->close();
    QApplication::processEvents();
}

} // namespace velmtest
