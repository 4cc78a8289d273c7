// A window left to its own event loop for a while, and what a user sees of
// it: when its frames showed, and how long an input waited before it was
// handled (or shown).
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace velm4bench {

inline void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The p-th percentile (0..100) of some values, nearest rank; 0 for none.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(p / 100.0 * double(values.size())));
    return values[std::min(values.size() - 1, rank > 0 ? rank - 1 : 0)];
}

// Counts the paint events of the objects it filters.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// When each frame showed, from start().
struct FrameTimes {
    QElapsedTimer clock;
    std::vector<double> atMs;

    void start()
    {
        atMs.clear();
        clock.start();
    }
    void shown() { atMs.push_back(double(clock.nsecsElapsed()) / 1e6); }

    double perSecond() const
    {
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        return ms > 0 ? double(atMs.size()) * 1000.0 / ms : 0;
    }
    // Times between frames, the first counted from start().
    std::vector<double> gapsMs() const
    {
        std::vector<double> gaps;
        double last = 0;
        for (double t : atMs) {
            gaps.push_back(t - last);
            last = t;
        }
        return gaps;
    }
    double worstGapMs() const
    {
        const std::vector<double> g = gapsMs();
        return g.empty() ? 0 : *std::max_element(g.begin(), g.end());
    }
};

// How long inputs waited: posted() starts a wait, reached() ends the
// oldest open one. An input may be posted on another thread, as the
// display's events come in whatever the window's thread is doing.
struct InputWaits {
    QElapsedTimer clock;
    std::mutex mutex;
    std::deque<qint64> open;
    std::vector<double> waitedMs;

    InputWaits() { clock.start(); }
    void posted()
    {
        std::lock_guard lock(mutex);
        open.push_back(clock.nsecsElapsed());
    }
    void reached()
    {
        std::lock_guard lock(mutex);
        if (open.empty())
            return;
        waitedMs.push_back(double(clock.nsecsElapsed() - open.front()) / 1e6);
        open.pop_front();
    }
    // The worst wait; -1 when none was reached.
    double worstMs() const { return waitedMs.empty() ? -1 : *std::max_element(waitedMs.begin(), waitedMs.end()); }
};

// The machine's load average over the last minute, as the run found it.
inline double loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = -1;
    in >> load;
    return load;
}

} // namespace velm4bench
