// What the two waterfall windows' controllers share: their queued requests,
// the register of open windows that close notifications go through, the
// window events handed to the controller, and the speed and view pop-ups.
#pragma once

#include "platform/appkit/MainThread.h"
#include "platform/appkit/Window.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <map>

class QComboBox;
class QWidget;

namespace studio {

// A request applied on a tick: once for its flag, then while its count
// lasts; `cancel` at 1 drops it first.
template <class Apply>
void applyRequest(const std::atomic<int>& cancel, std::atomic<int>& value, std::atomic<int>& changed,
                  std::atomic<int>& count, Apply apply)
{
    if (cancel.load() == 1) {
        count = 0;
        changed = 0;
    }
    if (changed.load() || count.load() > 0) {
        apply(value.load());
        changed = 0;
        count = std::max(0, count.load() - 1);
    }
}

// A user's pick is newer than a request still pending for the same pop-up
// (the start-up one lasts the window's first ticks, which a busy machine may
// give after the pick): dropped, so that it does not undo the pick.
inline void dropRequest(std::atomic<int>& changed, std::atomic<int>& count)
{
    count = 0;
    changed = 0;
}

// The open windows of one controller class by id, so that a notification
// posted on any thread finds a controller already gone as nothing.
template <class Controller>
class OpenControllers {
public:
    static int add(Controller* c)
    {
        static int next = 1;
        const int id = next++;
        all()[id] = c;
        return id;
    }
    static void remove(int id) { all().erase(id); }
    template <class F>
    static void forEach(F f)
    {
        for (auto& entry : all())
            f(*entry.second);
    }
    // Closes window `id` on the main thread, if it is still open then.
    static void closeLater(int id)
    {
        platform::appkit::runOnMainThread([id] {
            auto it = all().find(id);
            if (it != all().end())
                it->second->closeXWindow();
        });
    }

private:
    static std::map<int, Controller*>& all()
    {
        static std::map<int, Controller*> m;
        return m;
    }
};

// Hands a window's close, move and resize to its controller.
template <class Controller>
class ControllerWindowEvents : public platform::appkit::WindowControllerBase {
public:
    explicit ControllerWindowEvents(Controller* c) : WindowControllerBase(c), c_(c) {}
    void windowWillClose(QWidget*) override { c_->windowWillClose(); }
    void windowDidMove(QWidget*) override { c_->windowDidMove(); }
    void windowDidResize(QWidget*) override { c_->windowDidResize(); }

private:
    Controller* c_;
};

// Shows or hides w; nothing for a missing outlet.
void showIfThere(QWidget* w, bool on);

// Replaces a pop-up's items with `titles`; nothing for a missing outlet.
void fillPopup(QComboBox* popup, const QStringList& titles);

// Fill the speed pop-up ("X 0.25" .. "X 20", the transport's speed chosen)
// and the view pop-up (normal and full view, fixed and animated alphas).
void fillSpeedPopup(QComboBox* popup);
void fillViewPopup(QComboBox* popup);

} // namespace studio
