// Top-level windows on screen, found by their title.
#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QRect>
#include <QString>
#include <QTest>
#include <QWidget>

#include <vector>

namespace velmtest {

inline std::vector<QWidget*> shownWindows(const QString& title)
{
    std::vector<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            found.push_back(w);
    return found;
}

// The last of them; nullptr when none is shown.
inline QWidget* shownWindow(const QString& title)
{
    const std::vector<QWidget*> found = shownWindows(title);
    return found.empty() ? nullptr : found.back();
}

// Closes every shown window, then lets their closing run for `waitMs`.
inline void closeShownWindows(int waitMs)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->close();
    QTest::qWait(waitMs);
}

// Brings a shown window to the size the display server has settled on.
// A window that grows once shown (a control added to its layout) asks the
// server for its new size at once, while the server's answer to an earlier
// request may still be on its way: when that one comes in, the window is
// laid out at the old size for a moment, and its controls jump back when the
// answer to the last request follows. A round trip to the server brings in
// every answer still on its way; one that makes the window ask again goes
// round once more. False if the window never settles.
inline bool settleGeometry(QWidget* window)
{
    for (int round = 0; round < 20; ++round) {
        const QRect before = window->geometry();
        QGuiApplication::sync();
        if (window->geometry() == before) return true;
    }
    return false;
}

} // namespace velmtest
