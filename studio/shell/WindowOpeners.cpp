/*
 * Keeps name-keyed registries through which the shell opens windows, places them and shares flags
 * with their subsystems. Registration fills the opener and frame-setter maps; opening or placing a
 * window looks up its nib's name there, and opening falls back to a plain nib load. A flag
 * resolves to the subsystem's bound variable first, else to one created here on first request; the
 * mutex guards the flag maps only.
 */
#include "studio/shell/WindowOpeners.h"

#include "studio/shell/WindowController.h"

#include <QMap>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace studio {

namespace {

QMap<QString, WindowOpener>& openers()
{
    // Built on the first call, so registering from another file's static initialiser works
    // whatever the start order.
    static QMap<QString, WindowOpener> m;
    return m;
}

QMap<QString, WindowFrameSetter>& frameSetters()
{
    static QMap<QString, WindowFrameSetter> m;
    return m;
}

struct Flags {
    std::mutex mutex;
    std::map<std::string, std::atomic<int>*, std::less<>> bound;
    std::map<std::string, std::unique_ptr<std::atomic<int>>, std::less<>> own;
};

Flags& flags()
{
    static Flags f;
    return f;
}

int startValue(std::string_view name)
{
    return name == "iPhoneAutoReconnect" || name == "firstTimeOpenpreference" ? 1 : 0;
}

} // namespace

void registerWindowOpener(const QString& nib, WindowOpener opener)
{
    openers().insert(nib, std::move(opener));
}

void registerWindowFrameSetter(const QString& nib, WindowFrameSetter setter)
{
    frameSetters().insert(nib, std::move(setter));
}

QWidget* openWindowNib(const QString& nib, platform::appkit::NibObject* owner, bool reportFailure)
{
    QWidget* w = nullptr;
    // An empty function counts as unregistered. A null from a registered opener is returned as is:
    // the nib is not tried and reportFailure plays no part.
    if (const auto it = openers().constFind(nib); it != openers().constEnd() && *it) {
        w = (*it)(owner);
    } else {
        registerShellNibClasses();
        w = platform::appkit::loadNibNamed(nib, owner, QStringLiteral("velmstudio"), reportFailure);
    }
    if (w && w->isWindow()) {
        // Windows are found again by the nib they came from (closing them
        // when a file reopens its own).
        w->setProperty("nibName", nib);
        if (!w->isVisible())
            w->show();
    }
    return w;
}

bool setWindowFrameFor(const QString& nib, const platform::appkit::Rect& frame)
{
    const auto it = frameSetters().constFind(nib);
    if (it == frameSetters().constEnd() || !*it)
        return false;
    (*it)(frame);
    return true;
}

std::atomic<int>& windowFlag(std::string_view name)
{
    Flags& f = flags();
    std::lock_guard lock(f.mutex);
    if (const auto it = f.bound.find(name); it != f.bound.end())
        return *it->second;
    auto it = f.own.find(name);
    if (it == f.own.end())
        it = f.own.emplace(std::string(name), std::make_unique<std::atomic<int>>(startValue(name))).first;
    // Entries of own are never erased, so the reference stays valid, but one taken before a
    // binding keeps naming the shell's variable.
    return *it->second;
}

void bindWindowFlag(std::string_view name, std::atomic<int>& variable)
{
    Flags& f = flags();
    std::lock_guard lock(f.mutex);
    // A value the shell kept meanwhile is not carried over: the owner's start
    // value holds.
    f.bound[std::string(name)] = &variable;
}

} // namespace studio
