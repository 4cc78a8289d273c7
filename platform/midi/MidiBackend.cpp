#include "platform/midi/MidiBackend.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <jack/jack.h>
#include <jack/thread.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::midi {

namespace {

std::atomic<uint64_t> clientsDropped{0};
// JackClientsUse: in the process, and on this thread.
std::atomic<int> clientsInUse{0};
thread_local int clientsInUseHere = 0;

void quietJack(const char*) {}

// The threads libjack runs for its clients, by kernel thread id. Never
// destroyed: they may end while the process exits.
std::mutex& jackThreadsLock()
{
    static auto* m = new std::mutex;
    return *m;
}
std::set<pid_t>& jackThreads()
{
    static auto* t = new std::set<pid_t>;
    return *t;
}

struct JackThreadStart {
    void* (*routine)(void*);
    void* arg;
};

void* runJackThread(void* p)
{
    const JackThreadStart start = *static_cast<JackThreadStart*>(p);
    delete static_cast<JackThreadStart*>(p);
    // Also left when the library cancels the thread (the stack unwinds).
    struct Listed {
        pid_t tid = pid_t(::syscall(SYS_gettid));
        Listed()
        {
            std::lock_guard lock(jackThreadsLock());
            jackThreads().insert(tid);
        }
        ~Listed()
        {
            std::lock_guard lock(jackThreadsLock());
            jackThreads().erase(tid);
        }
    } listed;
    return start.routine(start.arg);
}

int createJackThread(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* arg)
{
    auto* start = new JackThreadStart{routine, arg};
    const int rc = ::pthread_create(thread, attributes, runJackThread, start);
    if (rc != 0)
        delete start;
    return rc;
}

// True when the thread has ended, or sleeps on a futex (a lock, a condition,
// a semaphore) and has not been woken: it runs none of its own code until
// something wakes it.
bool endedOrAsleepOnFutex(pid_t tid)
{
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    FILE* stat = std::fopen((task + "/stat").c_str(), "re");
    if (!stat)
        return true;
    char text[512] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    // "tid (name) state ...": the name may hold anything but the last ')'.
    const char* close = std::strrchr(text, ')');
    if (n == 0 || !close || close[1] != ' ')
        return true;
    const char state = close[2];
    if (state == 'Z' || state == 'X')
        return true;
    if (state != 'S')
        return false;
    FILE* call = std::fopen((task + "/syscall").c_str(), "re");
    if (!call)
        return true; // no such detail here: asleep will do
    long number = -1;
    const bool read = std::fscanf(call, "%ld", &number) == 1;
    std::fclose(call);
    return read && number == SYS_futex;
}

// libjack cancels the threads of the clients it deletes asynchronously, at
// whatever instruction they are. A client's thread that heard its server end
// reports it with strerror, which holds the C library's locale lock meanwhile:
// cancelled there, the lock is never given back, and every later locale
// change waits for it for good (the process's exit among them). So the
// deletion waits until each of the library's threads has ended or sleeps on
// a futex, where a cancel takes nothing with it, and until the uses of the
// clients on other threads have seen the count move and let go; a stalled
// machine is waited for up to a second.
void letJackClientsGo()
{
    const pid_t self = pid_t(::syscall(SYS_gettid));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        bool settled = clientsInUse.load() == clientsInUseHere;
        std::set<pid_t> threads;
        if (settled) {
            std::lock_guard lock(jackThreadsLock());
            threads = jackThreads();
        }
        for (pid_t tid : threads)
            if (tid != self && !endedOrAsleepOnFutex(tid)) {
                settled = false;
                break;
            }
        if (settled || std::chrono::steady_clock::now() >= end)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// libjack deletes every client the process holds when a client is opened
// after their server ended (or after any of them heard it end), and says so
// only here, just before: whatever the process kept of those clients is gone
// then.
void jackError(const char* text)
{
    if (text && std::strstr(text, "clients are still allocated")) {
        clientsDropped.fetch_add(1);
        letJackClientsGo();
    }
}

// libjack prints its connection attempts on standard error; a missing
// server is an expected answer here, not an error worth those lines.
void quietenJack()
{
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        jack_set_error_function(jackError);
        jack_set_info_function(quietJack);
        jack_set_thread_creator(createJackThread);
    });
}

// The watches' clients and the count when each was opened: one the library
// dropped since is neither read nor closed. Kept for the process.
std::mutex& watchesLock()
{
    static auto* m = new std::mutex;
    return *m;
}
std::map<jack_client_t*, uint64_t>& watches()
{
    static auto* w = new std::map<jack_client_t*, uint64_t>;
    return *w;
}

// False for a watch the library dropped (or one never opened here).
bool watchAlive(jack_client_t* client)
{
    std::lock_guard lock(watchesLock());
    const auto it = watches().find(client);
    return it != watches().end() && it->second == clientsDropped.load();
}

} // namespace

uint64_t jackClientsEpoch()
{
    quietenJack();
    return clientsDropped.load();
}

JackClientsUse::JackClientsUse()
{
    ++clientsInUseHere;
    clientsInUse.fetch_add(1); // before the caller looks at the count
}

JackClientsUse::~JackClientsUse()
{
    clientsInUse.fetch_sub(1);
    --clientsInUseHere;
}

bool jackServerRunning()
{
    quietenJack();
    jack_status_t status{};
    jack_client_t* c = jack_client_open("VELM MIDI probe", JackNoStartServer, &status);
    if (!c)
        return false;
    jack_client_close(c);
    return true;
}

double jackPeriodSeconds()
{
    quietenJack();
    jack_status_t status{};
    jack_client_t* c = jack_client_open("VELM MIDI probe", JackNoStartServer, &status);
    if (!c)
        return 0;
    const double rate = jack_get_sample_rate(c);
    const double period = rate > 0 ? jack_get_buffer_size(c) / rate : 0;
    jack_client_close(c);
    return period;
}

bool waitJackCycles(int cycles, double maxSeconds, const std::vector<std::string>& connectedPorts)
{
    quietenJack();
    jack_status_t status{};
    jack_client_t* c = jack_client_open("VELM MIDI cycles", JackNoStartServer, &status);
    if (!c)
        return false;
    const uint64_t epoch = clientsDropped.load(); // after the open: it may delete others, never c
    const auto kept = [epoch] { return clientsDropped.load() == epoch; };
    {
        JackClientsUse use;
        using std::chrono::steady_clock;
        const auto end = steady_clock::now() + std::chrono::microseconds(static_cast<long>(maxSeconds * 1e6));
        // A connection request returns before the server switches to the graph
        // that holds it; the connection counts of a port are the running graph's.
        for (const std::string& name : connectedPorts) {
            jack_port_t* port = kept() ? jack_port_by_name(c, name.c_str()) : nullptr;
            while (port && kept() && jack_port_connected(port) == 0 && steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (kept())
            waitJackCyclesOn(c, cycles, end);
    }
    // Closing waits for the library's lock, which a deletion holds while it
    // waits for the uses: none is held here.
    if (!kept())
        return false; // deleted with the others: its server ended
    jack_client_close(c);
    return true;
}

void waitJackCyclesOn(jack_client_t* client, int cycles, std::chrono::steady_clock::time_point end)
{
    const uint64_t epoch = clientsDropped.load();
    // The frame time at the start of the server's latest cycle: it moves
    // only when a cycle begins.
    const jack_nframes_t start = jack_last_frame_time(client);
    const jack_nframes_t frames = jack_nframes_t(cycles) * jack_get_buffer_size(client);
    while (clientsDropped.load() == epoch && jack_last_frame_time(client) - start < frames &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
}

namespace {
struct GoneCall {
    void (*gone)(void*);
    void* arg;
};
void onServerGone(jack_status_t, const char*, void* call)
{
    const auto* c = static_cast<const GoneCall*>(call);
    c->gone(c->arg);
}
} // namespace

jack_client_t* openJackWatch(void (*gone)(void* arg), void* arg)
{
    quietenJack();
    jack_status_t status{};
    jack_client_t* client = jack_client_open("VELM MIDI watch", JackNoStartServer, &status);
    // A client that is not active still hears of its server's end. The
    // calls are kept for the process: the library may run one as its client
    // closes, and there is one a watch (a few for a run). Never destroyed:
    // the library's thread may run one while the process exits (a server
    // that ends just then), after the static objects are gone.
    if (client && gone) {
        static auto* callsLock = new std::mutex;
        static auto* calls = new std::list<GoneCall>;
        std::lock_guard lock(*callsLock);
        calls->push_back({gone, arg});
        jack_on_info_shutdown(client, onServerGone, &calls->back());
    }
    if (client) {
        std::lock_guard lock(watchesLock());
        watches()[client] = clientsDropped.load();
    }
    return client;
}

void closeJackWatch(jack_client_t* client)
{
    if (!client)
        return;
    const bool alive = watchAlive(client);
    {
        std::lock_guard lock(watchesLock());
        watches().erase(client);
    }
    if (alive)
        jack_client_close(client);
}

uint32_t jackCycleFrame(jack_client_t* client)
{
    JackClientsUse use;
    return watchAlive(client) ? jack_last_frame_time(client) : 0;
}

namespace {
bool alsaSequencerOpens(const char* seqDevice)
{
    if (!seqDevice || !*seqDevice)
        return false;
    const int fd = ::open(seqDevice, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
} // namespace

Backend chooseBackend(const char* seqDevice, const std::function<bool()>& jackRuns)
{
    if (alsaSequencerOpens(seqDevice))
        return Backend::Alsa;
    return jackRuns() ? Backend::Jack : Backend::None;
}

const char* backendName(Backend b)
{
    switch (b) {
    case Backend::Alsa: return "ALSA sequencer";
    case Backend::Jack: return "JACK";
    case Backend::None: break;
    }
    return "none";
}

PortName splitPortName(Backend b, const std::string& listed)
{
    std::string s = listed;
    if (b == Backend::Alsa) {
        // Drop the trailing " client:port" numbers.
        const auto sp = s.find_last_of(' ');
        if (sp != std::string::npos) {
            const std::string nums = s.substr(sp + 1);
            const auto colon = nums.find(':');
            bool digits = colon != std::string::npos && colon > 0 && colon + 1 < nums.size();
            for (size_t i = 0; digits && i < nums.size(); ++i)
                digits = i == colon || (nums[i] >= '0' && nums[i] <= '9');
            if (digits)
                s.erase(sp);
        }
    }
    const auto colon = s.find(':');
    if (colon == std::string::npos)
        return {{}, s};
    return {s.substr(0, colon), s.substr(colon + 1)};
}

bool isOwnClient(const std::string& client, const std::string& ownClient)
{
    if (client == ownClient)
        return true;
    if (client.size() <= ownClient.size() + 1 || client.compare(0, ownClient.size(), ownClient) != 0 ||
        client[ownClient.size()] != '-')
        return false;
    for (size_t i = ownClient.size() + 1; i < client.size(); ++i)
        if (client[i] < '0' || client[i] > '9')
            return false;
    return true;
}

void logOnce(const std::string& key, const std::string& text)
{
    static std::mutex m;
    static std::set<std::string> seen;
    std::lock_guard lock(m);
    if (!seen.insert(key).second)
        return;
    std::printf("MIDI: %s\n", text.c_str());
    std::fflush(stdout);
}

} // namespace platform::midi
