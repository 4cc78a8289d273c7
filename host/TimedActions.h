#pragma once
// What a headless run does at given composition times: set an input or
// trigger a menu item. Actions run before the first frame whose time has
// reached theirs, never before the patches' first start (frame 0), in the
// order they were given when their times are equal. A gesture that spans
// frames (a drag) holds the later ones until it is done, whatever their
// times: the run does one thing after another, as a hand does.

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <vector>

namespace velmhost {

// What follows the last '@' of an argument: a time, or maybe part of the
// text ("--set id.label=a@b" sets the text "a@b").
enum class AtSign { MayBeText, StartsTime };

// Splits a trailing "@S" (S seconds, a number >= 0 in the C locale) off an
// argument. Without one, *at is `otherwise` and *body the whole text.
// False (with *error) when an '@' is followed by something that reads as a
// number but is not a usable time, or, with AtSign::StartsTime, by anything
// that is not a time.
bool splitTime(const QString& argument, double otherwise, QString* body, double* at, QString* error,
               AtSign atSign = AtSign::MayBeText);

// The length of a run, from --frames N (a whole number, 1 or more) or
// --seconds S (a positive number; the frames that last it at `rate`). False
// with *error saying why: not such a number, or more frames than a run
// counts.
bool parseRunFrames(const QString& text, long* frames, QString* error);
bool parseRunSeconds(const QString& text, long* frames, QString* error, double rate = 60.0);

class TimedActions {
public:
    void add(double at, QString what, std::function<void()> action);
    // Runs what is due before frame `frame` (time frame / rate).
    void runDue(long frame, double rate);
    // Told, as each action starts, its time, the seconds since the first
    // frame's run of due actions, and what it is.
    std::function<void(double at, double wall, const QString& what)> onRun;
    // True while a gesture an action began goes on: no later action starts.
    std::function<bool()> handBusy;
    // Actions under way: more than 0 while one waits in a dialog (its own
    // or one it opened), where later actions still run.
    int underWay() const { return underWay_; }
    // Descriptions of the actions that never ran.
    std::vector<QString> pending() const;

private:
    struct Entry {
        double at;
        QString what;
        std::function<void()> action;
        bool done = false;
    };
    std::vector<Entry> entries_;
    QElapsedTimer sinceStart_;
    int underWay_ = 0;
};

}  // namespace velmhost
