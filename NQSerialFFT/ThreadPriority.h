// The threads on the path from the device to the outputs wake, work well
// under a millisecond and wait again. While builds or other programs keep
// every core busy, such a thread must still get its turn soon after it wakes.
#pragma once

namespace studio {

// For the calling thread: a short scheduler slice, an unprivileged request
// that gives it no more CPU time, only earlier and shorter turns. Where the
// kernel has no such request nothing changes.
void requestShortSlice();

// The niceness of a raised thread: ahead of a build's compilers (nice 0),
// behind a sound server's real-time threads.
inline constexpr int kRaisedNice = -10;

// For a thread that also runs the user interface, where real-time could
// starve the desktop: a raised normal priority and the short slice where the
// system grants it (a nice limit that allows it, or a capable process), else
// the short slice alone. Threads and programs it starts run at the normal
// priority. True when the priority was raised.
bool requestRaisedPriority();

// The priority of a real-time thread of ours: under a sound server's (whose
// threads take the notes we send) and over every normal program.
inline constexpr int kRealtimePriority = 5;

// For the calling thread: first-in-first-out scheduling at kRealtimePriority
// where the system grants it (a user whose real-time limit allows it, as the
// audio group's does, or a capable process), else a short slice. A process
// it starts does not inherit it. True when the thread now runs real-time.
bool requestRealtime();

} // namespace studio
