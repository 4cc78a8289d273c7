// A thread on the way from the device to the outputs runs real-time only
// where the system grants it, falls back quietly where it does not, and
// never hands real-time scheduling to a program it starts.
#include "NQSerialFFT/ThreadPriority.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace {

// Exit codes of the forked cases.
enum : int { kNormal = 10, kRealtime = 11, kWrongState = 12, kChildInherited = 13, kSetupFailed = 14 };

// A process without the capability to raise priorities: the real-time limit
// alone decides, as for a desktop user.
bool dropNiceCapability()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective &= ~(1u << CAP_SYS_NICE);
    data[0].permitted &= ~(1u << CAP_SYS_NICE);
    data[0].inheritable &= ~(1u << CAP_SYS_NICE);
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Runs requestRealtime() on a new thread of a forked process, with this
// process's rights or with no real-time allowance at all, and says what the
// thread became.
int outcome(bool allowance)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit none{0, 0};
        if (!allowance && (::setrlimit(RLIMIT_RTPRIO, &none) != 0 || !dropNiceCapability()))
            ::_exit(kSetupFailed);
        int code = kSetupFailed;
        std::thread([&code] {
            const bool realtime = studio::requestRealtime();
            const int policy = ::sched_getscheduler(0);
            sched_param param{};
            ::sched_getparam(0, &param);
            if (!realtime) {
                code = policy == SCHED_OTHER ? kNormal : kWrongState;
                return;
            }
            if (policy != (SCHED_FIFO | SCHED_RESET_ON_FORK) || param.sched_priority != studio::kRealtimePriority) {
                code = kWrongState;
                return;
            }
            // A program started from this thread runs as a normal one.
            const pid_t child = ::fork();
            if (child == 0)
                ::_exit(::sched_getscheduler(0) == SCHED_OTHER ? 0 : 1);
            int status = 0;
            ::waitpid(child, &status, 0);
            code = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kRealtime : kChildInherited;
        }).join();
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(ThreadPriority, RealtimeOnlyWhereTheLimitAllowsItAndNeverInherited)
{
    // No real-time allowance: the thread stays a normal one, nothing fails.
    EXPECT_EQ(outcome(false), kNormal);
    // This process's own: real-time where its limit or capability allows it
    // and the kernel runs real-time threads here at all.
    const int granted = outcome(true);
    EXPECT_TRUE(granted == kRealtime || granted == kNormal) << granted;
    if (granted == kNormal)
        GTEST_SKIP() << "no real-time threads for this process here (limit 0, no capability)";
}
