// How velmstudio's windows open. A window opens by loading its nib by name
// with the menu controller as owner; the window's own controller takes over
// when the nib wakes. A window's subsystem plugs in at bundle load:
//
// - A nib whose classes the loader must know: registerNibClass() for each
//   class (platform/appkit/Nib.h) before the first opening; nothing else.
// - A window that needs more than loading (classes registered on demand, a
//   window made in code, a shared controller to reach): registerWindowOpener()
//   under its nib's name; every menu item, patch input and layout that opens
//   that nib then calls it.
// - The flags set before loading ("front" switches and the like) belong to
//   the window's subsystem: bindWindowFlag() hands the shell its variable;
//   until then the shell keeps a variable of its own under the same name.
// - The screen layouts hand a frame to the window's shared controller before
//   loading: registerWindowFrameSetter(); without one the frame is applied to
//   the window once it has loaded.
#pragma once

#include "platform/appkit/Nib.h"
#include "platform/appkit/Window.h"

#include <QString>

#include <atomic>
#include <functional>
#include <string_view>

namespace studio {

using WindowOpener = std::function<QWidget*(platform::appkit::NibObject* owner)>;
using WindowFrameSetter = std::function<void(const platform::appkit::Rect&)>;

void registerWindowOpener(const QString& nib, WindowOpener opener);
void registerWindowFrameSetter(const QString& nib, WindowFrameSetter setter);

// Loads a nib as the openers do: its registered opener, else the nib from the
// bundle (the shell's classes registered first); a top-level window that is
// not shown yet is shown, and carries the nib's name in its "nibName"
// property. Null when it cannot, after "Failed to load NAME.nib" and a beep
// unless reportFailure is false.
QWidget* openWindowNib(const QString& nib, platform::appkit::NibObject* owner, bool reportFailure = true);

// Hands the frame to the window's registered setter; false when there is none.
bool setWindowFrameFor(const QString& nib, const platform::appkit::Rect& frame);

// The flag of that name: the bound variable, else one the shell keeps
// (starting at the flag's start value: iPhoneAutoReconnect and
// firstTimeOpenpreference 1, others 0).
std::atomic<int>& windowFlag(std::string_view name);
void bindWindowFlag(std::string_view name, std::atomic<int>& variable);

} // namespace studio
