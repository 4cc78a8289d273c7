// Linked into every test program: a test process that crashes prints the
// crashing thread's stack before it dies, so a crash seen once in a CI run
// (whose build is gone afterwards) says where it happened. Sanitizer builds
// keep their own reports.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELM4_CRASH_TRACE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELM4_CRASH_TRACE 0
#endif
#endif
#ifndef VELM4_CRASH_TRACE
#define VELM4_CRASH_TRACE 1
#endif

#if VELM4_CRASH_TRACE
#include <csignal>
#include <cstring>

#include <execinfo.h>
#include <unistd.h>

namespace {

// Room for the handler when the crash is a stack overflow of the main thread.
alignas(16) char altStack[64 * 1024];

void say(const char* text) { (void)!::write(2, text, std::strlen(text)); }

void onCrash(int sig)
{
    // Only async-signal-safe calls (backtrace is loaded at start, below).
    say("\n*** velm4 tests: ");
    say(sigabbrev_np(sig) ? sigabbrev_np(sig) : "signal");
    say(" in this process; the crashing thread's stack:\n");
    void* frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), 2);
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

[[gnu::constructor(102)]] void installCrashTrace()
{
    // backtrace loads libgcc on its first call: not in a signal handler.
    void* warm[1];
    ::backtrace(warm, 1);
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_handler = onCrash;
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        ::sigaction(sig, &sa, nullptr);
}

} // namespace
#endif
