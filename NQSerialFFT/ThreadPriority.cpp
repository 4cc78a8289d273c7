#include "NQSerialFFT/ThreadPriority.h"

#include <cstdint>

#include <sched.h>

#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace studio {

namespace {

// The kernel's struct sched_attr, first version. Declared here: its header
// redefines sched_param next to <sched.h>.
struct SchedAttributes {
    std::uint32_t size = sizeof(SchedAttributes);
    std::uint32_t policy = 0;
    std::uint64_t flags = 0;
    std::int32_t nice = 0;
    std::uint32_t priority = 0;
    std::uint64_t runtime = 0;
    std::uint64_t deadline = 0;
    std::uint64_t period = 0;
};
static_assert(sizeof(SchedAttributes) == 48);

// The calling thread, if it runs the normal policy, gets the kernel's
// shortest slice and the given flags and niceness; false where it does not
// run the normal policy or the kernel refuses.
bool setNormalAttributes(std::uint64_t flags, const std::int32_t* nice)
{
#if defined(__linux__) && defined(SYS_sched_setattr) && defined(SYS_sched_getattr)
    SchedAttributes attr;
    if (::syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0 || attr.policy != 0 /* SCHED_OTHER */)
        return false;
    attr.size = sizeof attr;
    attr.flags = flags;
    if (nice)
        attr.nice = *nice;
    attr.runtime = 100'000; // ns: the kernel's shortest
    return ::syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
#else
    (void)flags;
    (void)nice;
    return false;
#endif
}

} // namespace

void requestShortSlice() { setNormalAttributes(0, nullptr); }

bool requestRaisedPriority()
{
    // Reset on fork: threads and programs it starts run at the normal priority.
    const std::int32_t nice = kRaisedNice;
    if (setNormalAttributes(0x01 /* SCHED_FLAG_RESET_ON_FORK */, &nice))
        return true;
    requestShortSlice();
    return false;
}

bool requestRealtime()
{
#if defined(__linux__) && defined(SCHED_RESET_ON_FORK)
    // On Linux this is the calling thread's own policy. Reset on fork: a
    // player or command started from here runs as a normal program.
    sched_param param{};
    param.sched_priority = kRealtimePriority;
    if (::sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0)
        return true;
#endif
    requestShortSlice();
    return false;
}

} // namespace studio
