#include "host/TimedActions.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace velmhost {

bool splitTime(const QString& argument, double otherwise, QString* body, double* at, QString* error, AtSign atSign)
{
    *body = argument;
    *at = otherwise;
    const qsizetype mark = argument.lastIndexOf('@');
    if (mark < 0) return true;
    const QString tail = argument.mid(mark + 1);
    bool ok = false;
    const double s = QLocale::c().toDouble(tail, &ok);
    if (!ok && atSign == AtSign::MayBeText) return true;  // an '@' inside a value
    if (!ok) {
        *error = QStringLiteral("%1: \"%2\" after '@' is no time: give @SECONDS (a text that holds '@' is "
                                "followed by a time, such as @0)")
                     .arg(argument, tail);
        return false;
    }
    if (!std::isfinite(s) || s < 0 || s > 1e6) {
        *error = QStringLiteral("%1: the time after '@' must be 0..1000000 seconds").arg(argument);
        return false;
    }
    *body = argument.left(mark);
    *at = s;
    return true;
}

void TimedActions::add(double at, QString what, std::function<void()> action)
{
    Entry e{at, std::move(what), std::move(action)};
    // Stable: equal times keep the order given.
    const auto where = std::upper_bound(entries_.begin(), entries_.end(), at,
                                        [](double t, const Entry& x) { return t < x.at; });
    entries_.insert(where, std::move(e));
}

void TimedActions::runDue(long frame, double rate)
{
    if (!sinceStart_.isValid()) sinceStart_.start();
    if (frame < 1) return;
    // Tolerance: "@0.5" at 60 frames per second is frame 30, not 31.
    const double now = double(frame) / rate + 1e-9;
    // Entries are sorted by time, so the due ones come first.
    for (size_t i = 0; i < entries_.size() && entries_[i].at <= now; ++i) {
        if (entries_[i].done) continue;
        entries_[i].done = true;
        if (onRun) onRun(entries_[i].at, double(sinceStart_.nsecsElapsed()) / 1e9, entries_[i].what);
        entries_[i].action();
    }
}

std::vector<QString> TimedActions::pending() const
{
    std::vector<QString> out;
    for (const Entry& e : entries_)
        if (!e.done) out.push_back(e.what);
    return out;
}

}  // namespace velmhost
