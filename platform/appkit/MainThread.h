// Hands work to the main (GUI) thread's event loop, the way a one-way
// message to the main thread does. Always queued, also from the main thread.
#pragma once

#include <functional>

namespace platform::appkit {

// Returns false when there is no application object to run it.
bool runOnMainThread(std::function<void()> work);
bool isMainThread();

} // namespace platform::appkit
