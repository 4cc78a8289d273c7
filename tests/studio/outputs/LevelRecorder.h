// Records the distributed levels ("SYMBOL=VALUE") that reach the session bus.
#pragma once

#include "platform/foundation/DistributedNotificationCenter.h"
#include "tests/support/BusRoundTrip.h"

#include <QtCore/qtestsupport_core.h>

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
        const bool back = velmtest::postUntilBack([this] { postMark(); }, [this] { return cameBack(1); });
        take();
        return back;
    }
    ~LevelRecorder() { platform::foundation::DistributedNotificationCenter::defaultCenter().removeObservers(this); }

    // The levels since the last call: everything posted before it, as the bus
    // keeps the order of one sender's posts and a mark posted now comes back
    // after them.
    std::vector<std::string> take()
    {
        const int sent = postMark();
        (void)QTest::qWaitFor([&] { return cameBack(sent); }, 60000);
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

    int postMark()
    {
        const int sent = ++marks_;
        platform::foundation::DistributedNotificationCenter::defaultCenter().postNotification(
            kMark, std::to_string(sent), {});
        return sent;
    }
    bool cameBack(int sent)
    {
        std::lock_guard lock(mutex_);
        return lastMark_ >= sent;
    }

    std::mutex mutex_;
    std::vector<std::string> levels_;
    int marks_ = 0, lastMark_ = 0;
};

} // namespace
