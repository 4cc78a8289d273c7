// Records the distributed levels ("SYMBOL=VALUE") that reach the session bus.
#pragma once

#include "platform/foundation/DistributedNotificationCenter.h"

#include <QApplication>

#include <chrono>
#include <string>
#include <variant>
#include <vector>

class LevelRecorder {
public:
    // False without a session bus.
    bool start()
    {
        auto& c = platform::foundation::DistributedNotificationCenter::defaultCenter();
        if (!c.isConnected())
            return false;
        c.addObserver("Velm Level Changed Notification", "", [this](const auto& n) {
            const auto* v = n.find("New Level");
            levels.push_back(n.object + "=" + std::to_string(v ? int(std::get<double>(*v)) : -1));
        }, true, this);
        settle();
        levels.clear();
        return true;
    }
    ~LevelRecorder() { platform::foundation::DistributedNotificationCenter::defaultCenter().removeObservers(this); }

    // Lets the bus deliver what was posted.
    static void settle(int ms = 300)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The levels since the last call.
    std::vector<std::string> take()
    {
        settle();
        std::vector<std::string> out;
        out.swap(levels);
        return out;
    }

    std::vector<std::string> levels;
};
