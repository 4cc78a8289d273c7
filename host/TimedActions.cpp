/*
 * Reads action times and run lengths from text, and works through a list of actions as the frames
 * go by. The parsers return false and put a message in *error when the text is unusable.
 * TimedActions keeps its entries sorted by time, so runDue can stop at the first one that is not
 * yet due. Entries are marked done and stay in the list, and pending reads the same marks.
 */
#include "host/TimedActions.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmhost {

bool splitTime(const QString& argument, double otherwise, QString* body, double* at, QString* error, AtSign atSign)
{
    *body = argument;
    *at = otherwise;
    // The last '@' counts, so "a@b@2" is the text "a@b" at 2 seconds.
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
    // The conversion also accepts "inf" and "nan", which the finite test turns away.
    if (!std::isfinite(s) || s < 0 || s > 1e6) {
        *error = QStringLiteral("%1: the time after '@' must be 0..1000000 seconds").arg(argument);
        return false;
    }
    *body = argument.left(mark);
    *at = s;
    return true;
}

namespace {

// The largest long, 2^63 - 1, has no exact double and would round up to 2^63. Limits on doubles
// are therefore tested against 2^63 itself, which must stay excluded for the cast to long to be
// defined.
constexpr long kMostFrames = std::numeric_limits<long>::max();
// The first double past kMostFrames (2^63).
constexpr double kPastMostFrames = 9223372036854775808.0;

QString tooManyFrames(const QString& text)
{
    return QStringLiteral("%1: more frames than a run counts (at most %2)").arg(text).arg(kMostFrames);
}

// m to three digits, rounded down: a bound that is said holds.
double mostBelow(double m)
{
    // For 2^63 / 60, about 1.537e17, the scale is 1e15 and the result 1.53e17.
    const double scale = std::pow(10.0, std::floor(std::log10(m)) - 2);
    return std::floor(m / scale) * scale;
}

}  // namespace

bool parseRunFrames(const QString& text, long* frames, QString* error)
{
    const QString t = text.trimmed();
    // Plain digits are read as a long, because a double would lose the last digits of counts above
    // 2^53. A count of 0 passes this branch and ends at the general message below.
    static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]+$"));
    bool ok = false;
    double d = 0;
    if (digits.match(t).hasMatch()) {
        const long n = t.toLong(&ok);
        if (!ok) {  // digits alone that no long holds
            *error = tooManyFrames(text);
            return false;
        }
        d = double(n);
        if (n >= 1) {
            *frames = n;
            return true;
        }
    } else {
        // "1e3" is a whole number too.
        d = QLocale::c().toDouble(t, &ok);
        // "2.5" fails here. Infinity is let through so that "inf" is reported as too many frames,
        // not as a malformed number.
        ok = ok && !std::isnan(d) && (std::isinf(d) || d == std::floor(d));
        if (ok && d >= kPastMostFrames) {
            *error = tooManyFrames(text);
            return false;
        }
        if (ok && d >= 1) {
            *frames = long(d);
            return true;
        }
    }
    *error = QStringLiteral("%1: needs a whole number of frames, 1 or more").arg(text);
    return false;
}

bool parseRunSeconds(const QString& text, long* frames, QString* error, double rate)
{
    bool ok = false;
    const double s = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || std::isnan(s) || !(s > 0)) {
        *error = QStringLiteral("%1: needs a positive number of seconds").arg(text);
        return false;
    }
    // Rounding up covers the whole duration: 0.51 seconds at 60 frames per second is 30.6, so 31
    // frames.
    const double n = std::ceil(s * rate);
    // The negated comparison refuses infinity and NaN as well.
    if (!(n < kPastMostFrames)) {
        *error = QStringLiteral("%1: longer than a run counts (at most %2 seconds, %3 frames)")
                     .arg(text, QString::number(mostBelow(double(kMostFrames) / rate), 'g', 3))
                     .arg(kMostFrames);
        return false;
    }
    *frames = std::max(1L, long(n));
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
    // The clock starts on the first call whatever the frame, before frames below 1 are turned
    // away.
    if (!sinceStart_.isValid()) sinceStart_.start();
    if (frame < 1) return;
    // Tolerance: "@0.5" at 60 frames per second is frame 30, not 31.
    const double now = double(frame) / rate + 1e-9;
    // Entries are sorted by time, so the due ones come first.
    for (size_t i = 0; i < entries_.size() && entries_[i].at <= now; ++i) {
        if (entries_[i].done) continue;
        // Asked before each action, so a gesture begun by the previous one ends this pass. The
        // rest stay undone and are tried again on the next call.
        if (handBusy && handBusy()) return;
        // Marked before it runs: if the action opens a dialog in which runDue is called again, the
        // inner call passes over it and goes on to later entries.
        entries_[i].done = true;
        if (onRun) onRun(entries_[i].at, double(sinceStart_.nsecsElapsed()) / 1e9, entries_[i].what);
        ++underWay_;
        entries_[i].action();
        --underWay_;
    }
}

std::vector<QString> TimedActions::pending() const
{
    // In order of time. An action still under way is already marked done and is not listed.
    std::vector<QString> out;
    for (const Entry& e : entries_)
        if (!e.done) out.push_back(e.what);
    return out;
}

}  // namespace velmhost
