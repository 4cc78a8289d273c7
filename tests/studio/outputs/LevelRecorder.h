// Records the distributed levels ("SYMBOL=VALUE") that reach the session bus.
#pragma once

#include "platform/foundation/DistributedNotificationCenter.h"

#include <QApplication>

#include <chrono>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace {

class LevelRecorder {
public:
    // False without a session bus, or when our own posts never come back.
    bool start()
    {
        auto& c = platform::foundation::DistributedNotificationCenter::defaultCenter();
        if (!c.isConnected())
            return false;
        c.addObserver("Velm Level Changed Notification", "", [this](const auto& n) {
            const auto* v = n.find("New Level");
            std::lock_guard lock(mutex_);
            levels_.push_back(n.object + "=" + std::to_string(v ? int(std::get<double>(*v)) : -1));
        }, true, this);
        c.addObserver(kMark, "", [this](const auto& n) {
            std::lock_guard lock(mutex_);
            lastMark_ = std::stoi(n.object);
        }, true, this);
        // The bus takes the subscription in its own time: mark until a mark
        // comes back.
        bool back = false;
        for (int i = 0; i < 600 && !back; ++i)
            back = mark(100);
        take();
        return back;
    }
    ~LevelRecorder() { platform::foundation::DistributedNotificationCenter::defaultCenter().removeObservers(this); }

    // The levels since the last call: everything posted before it, as the bus
    // keeps the order of one sender's posts and a mark posted now comes back
    // after them.
    std::vector<std::string> take()
    {
        mark(60000);
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        out.swap(levels_);
        return out;
    }

    // What came so far, without waiting.
    std::vector<std::string> sofar()
    {
        std::lock_guard lock(mutex_);
        return levels_;
    }

private:
    static constexpr const char* kMark = "Velm Level Recorder Mark";

    // Posts a mark; true once it came back within ms.
    bool mark(int ms)
    {
        const int sent = ++marks_;
        platform::foundation::DistributedNotificationCenter::defaultCenter().postNotification(
            kMark, std::to_string(sent), {});
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            std::lock_guard lock(mutex_);
            if (lastMark_ >= sent)
                return true;
        }
        return false;
    }

    std::mutex mutex_;
    std::vector<std::string> levels_;
    int marks_ = 0, lastMark_ = 0;
};

} // namespace
