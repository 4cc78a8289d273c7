// The event loop run until what a test waits for holds, or a time passes.
#pragma once

#include <QApplication>

#include <chrono>
#include <functional>

namespace velmtest {

inline bool pumpUntil(const std::function<bool()>& done, int ms = 8000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace velmtest
