// Test helpers for the media windows: letting the event loop run, and
// finding the controller a loaded nib made inside a window.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QWidget>

namespace velmtest {

// Processes events for about `ms` milliseconds.
inline void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The first object of type T among the window's children, null without one:
// nib objects have no meta-object of their own, so they are found by type.
template <class T>
T* nibObject(QWidget* w)
{
    if (w)
        for (QObject* o : w->findChildren<QObject*>())
            if (auto* t = dynamic_cast<T*>(o))
                return t;
    return nullptr;
}

} // namespace velmtest
