// The threads on the way from the device to the outputs run real-time, and
// the analysis tick's thread at a raised priority, only where the system
// grants it; they fall back quietly where it does not, and never hand their
// priority to a thread or program they start.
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
enum : int { kNormal = 10, kRaised = 11, kWrongState = 12, kInherited = 13, kSetupFailed = 14 };

// A process without the capability to raise priorities: its limits alone
// decide, as for a desktop user.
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

int niceOfThisThread() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); }

// What a thread or a program started by the calling thread runs as: the
// normal policy at niceness 0.
bool startsNormal()
{
    bool thread = false;
    std::thread([&thread] { thread = ::sched_getscheduler(0) == SCHED_OTHER && niceOfThisThread() == 0; }).join();
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::sched_getscheduler(0) == SCHED_OTHER && niceOfThisThread() == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return thread && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Request {
    const char* name;
    bool (*request)();
    int policy; // when granted
    int priority;
    int nice;
};

// Runs the request on a new thread of a forked process, with this process's
// rights or with no allowance at all, and says what the thread became.
int outcome(const Request& r, bool allowance)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit none{0, 0};
        if (!allowance && (::setrlimit(RLIMIT_RTPRIO, &none) != 0 || ::setrlimit(RLIMIT_NICE, &none) != 0 ||
                           !dropNiceCapability()))
            ::_exit(kSetupFailed);
        int code = kSetupFailed;
        std::thread([&] {
            const bool granted = r.request();
            sched_param param{};
            ::sched_getparam(0, &param);
            const int policy = ::sched_getscheduler(0);
            if (!granted)
                code = policy == SCHED_OTHER && niceOfThisThread() == 0 ? kNormal : kWrongState;
            else if (policy != (r.policy | SCHED_RESET_ON_FORK) || param.sched_priority != r.priority ||
                     (r.policy == SCHED_OTHER && niceOfThisThread() != r.nice))
                code = kWrongState;
            else
                code = startsNormal() ? kRaised : kInherited;
        }).join();
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(ThreadPriority, RaisedOnlyWhereTheSystemAllowsItAndNeverInherited)
{
    const Request requests[] = {
        {"real-time", studio::requestRealtime, SCHED_FIFO, studio::kRealtimePriority, 0},
        {"raised", studio::requestRaisedPriority, SCHED_OTHER, 0, studio::kRaisedNice},
    };
    bool anyGranted = false;
    for (const Request& r : requests) {
        SCOPED_TRACE(r.name);
        // No allowance: the thread stays a normal one, nothing fails.
        EXPECT_EQ(outcome(r, false), kNormal);
        // This process's own rights: granted where its limits or capability
        // allow it and the kernel offers it here at all.
        const int granted = outcome(r, true);
        EXPECT_TRUE(granted == kRaised || granted == kNormal) << granted;
        anyGranted = anyGranted || granted == kRaised;
    }
    if (!anyGranted)
        GTEST_SKIP() << "no raised priorities for this process here (limits 0, no capability)";
}
