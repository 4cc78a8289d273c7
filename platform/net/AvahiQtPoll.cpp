/*
 * Implements the function table Avahi calls to watch sockets and time things, on top of Qt
 * objects. Each watch owns a read and a write QSocketNotifier, each timeout a single-shot QTimer,
 * and their signals call Avahi's callbacks from the Qt event loop. avahiQtPoll hands out the
 * table, which keeps no state; all state hangs on the watch and timeout structs that Avahi creates
 * and frees through it.
 */
#include "platform/net/AvahiQtPoll.h"

#include <avahi-common/timeval.h>
#include <avahi-common/watch.h>

#include <QSocketNotifier>
#include <QTimer>

#include <sys/time.h>

struct AvahiWatch {
    int fd;
    AvahiWatchEvent events;
    AvahiWatchCallback callback;
    void* userdata;
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

struct AvahiTimeout {
    AvahiTimeoutCallback callback;
    void* userdata;
    QTimer* timer;
};

namespace platform::net {
namespace {

void applyEvents(AvahiWatch* w)
{
    // Hang-up and error share the read notifier; the callback is then told AVAHI_WATCH_IN.
    w->read->setEnabled((w->events & (AVAHI_WATCH_IN | AVAHI_WATCH_HUP | AVAHI_WATCH_ERR)) != 0);
    w->write->setEnabled((w->events & AVAHI_WATCH_OUT) != 0);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent events, AvahiWatchCallback callback, void* userdata)
{
    auto* w = new AvahiWatch{fd, events, callback, userdata};
    w->read = new QSocketNotifier(fd, QSocketNotifier::Read);
    w->write = new QSocketNotifier(fd, QSocketNotifier::Write);
    // The callback may free the watch: nothing of it is touched afterwards.
    QObject::connect(w->read, &QSocketNotifier::activated, [w] { w->callback(w, w->fd, AVAHI_WATCH_IN, w->userdata); });
    QObject::connect(w->write, &QSocketNotifier::activated,
                     [w] { w->callback(w, w->fd, AVAHI_WATCH_OUT, w->userdata); });
    // A new QSocketNotifier starts enabled, so the directions not asked for must be switched off
    // here.
    applyEvents(w);
    return w;
}

void watchUpdate(AvahiWatch* w, AvahiWatchEvent events)
{
    w->events = events;
    applyEvents(w);
}

AvahiWatchEvent watchGetEvents(AvahiWatch*)
{
    return static_cast<AvahiWatchEvent>(0); // events are handed to the callback, never kept
}

void watchFree(AvahiWatch* w)
{
    for (QSocketNotifier* n : {w->read, w->write}) {
        n->setEnabled(false);
        n->disconnect();
        // Avahi may free the watch from inside this notifier's own signal, so the notifier may
        // only die once control is back in the event loop.
        n->deleteLater();
    }
    delete w;
}

void timeoutUpdate(AvahiTimeout* t, const struct timeval* tv)
{
    t->timer->stop();
    if (!tv)
        return;
    struct timeval now;
    gettimeofday(&now, nullptr);
    const AvahiUsec us = avahi_timeval_diff(tv, &now);
    // Rounded up so that the timer does not fire early: 1500 us gives (1500 + 999) / 1000 = 2 ms.
    // A time already past gives 0 and fires on the next pass of the loop.
    t->timer->start(us <= 0 ? 0 : static_cast<int>((us + 999) / 1000));
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* tv, AvahiTimeoutCallback callback, void* userdata)
{
    auto* t = new AvahiTimeout{callback, userdata, new QTimer};
    t->timer->setSingleShot(true);
    QObject::connect(t->timer, &QTimer::timeout, [t] { t->callback(t, t->userdata); });
    timeoutUpdate(t, tv);
    return t;
}

void timeoutFree(AvahiTimeout* t)
{
    t->timer->stop();
    t->timer->disconnect();
    t->timer->deleteLater();
    delete t;
}

} // namespace

const AvahiPoll* avahiQtPoll()
{
    static thread_local AvahiPoll poll{nullptr, watchNew, watchUpdate, watchGetEvents, watchFree, timeoutNew,
                                       timeoutUpdate, timeoutFree};
    return &poll;
}

} // namespace platform::net
