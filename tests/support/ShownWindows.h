// Top-level windows on screen, found by their title.
#pragma once

#include <QApplication>
#include <QString>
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

} // namespace velmtest
