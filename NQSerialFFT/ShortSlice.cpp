/*
 * Shortens the calling thread's slice by reading its scheduling attributes and writing them back
 * with only flags and runtime changed, so its niceness stays as it was.
 */
#include "NQSerialFFT/ShortSlice.h"

#include <cstring>

#if defined(__linux__)
#include <linux/sched/types.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace studio {

void requestShortSlice()
{
#if defined(__linux__) && defined(SYS_sched_setattr) && defined(SYS_sched_getattr)
    sched_attr attr;
    std::memset(&attr, 0, sizeof attr);
    if (::syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0 || attr.sched_policy != 0 /* SCHED_OTHER */)
        return;
    attr.size = sizeof attr;
    // Clears the flags that were read back, a reset-on-fork setting included.
    attr.sched_flags = 0;
    attr.sched_runtime = 100'000; // ns: the kernel's shortest
    ::syscall(SYS_sched_setattr, 0, &attr, 0);
#endif
}

} // namespace studio
