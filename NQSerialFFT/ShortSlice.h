// The threads on the path from the device to the outputs wake, work well
// under a millisecond and wait again. Asked for a short scheduler slice, such
// a thread gets its turn soon after it wakes while builds or other programs
// keep every core busy: an unprivileged request that gives it no more CPU
// time, only earlier and shorter turns. Where the kernel has no such request
// nothing changes.
#pragma once

namespace studio {

// For the calling thread.
void requestShortSlice();

} // namespace studio
