// Which MIDI system the program talks to, and the small helpers every user
// of the layer shares: how a listed port is named and one-time failure lines.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t; // <jack/jack.h>

namespace platform::midi {

enum class Backend { None, Alsa, Jack };

inline constexpr const char* kSequencerDevice = "/dev/snd/seq";

// True while a JACK server answers (never starts one): a client opened and
// closed again.
bool jackServerRunning();
// The ALSA sequencer when its device opens, else a running JACK server as
// jackRuns tells, else None. seqDevice is a setting so that tests can
// pretend either way. A caller that goes on to open a JACK client of its own
// tells with a client it keeps open meanwhile (see openJackWatch).
Backend chooseBackend(const char* seqDevice = kSequencerDevice,
                      const std::function<bool()>& jackRuns = jackServerRunning);
const char* backendName(Backend b);
// Length of one JACK process cycle in seconds; 0 without a server.
double jackPeriodSeconds();
// Returns once each of connectedPorts (full JACK names) has a connection in
// the graph the server runs, and the server has then begun `cycles` more
// process cycles; or after maxSeconds. False when no server answers. Counted
// in the server's own cycles, not in time: a loaded server runs them late.
bool waitJackCycles(int cycles, double maxSeconds, const std::vector<std::string>& connectedPorts = {});
// Returns once the server has begun `cycles` more process cycles, read on an
// open client of the caller's, or at end, or once the library deletes the
// clients (the caller holds a JackClientsUse).
void waitJackCyclesOn(jack_client_t* client, int cycles, std::chrono::steady_clock::time_point end);

// How many times the JACK library has deleted every client of the process:
// it does when a client is opened after their server ended (or after any of
// them heard it end). A client, port or RtMidi object opened before the
// count last moved is gone: it may be neither used nor closed.
uint64_t jackClientsEpoch();

// A use of JACK clients opened earlier, on this thread: while one lasts, a
// client's open on another thread holds back the library's deletion (up to
// a second), having moved the count first. Made before the count is looked
// at; a use whose count moved touches nothing and ends soon. No client is
// opened or closed under one: both wait for the lock that a deletion holds.
class JackClientsUse {
public:
    JackClientsUse();
    ~JackClientsUse();
    JackClientsUse(const JackClientsUse&) = delete;
    JackClientsUse& operator=(const JackClientsUse&) = delete;
};

// A client of the running JACK server that only watches its cycles (no
// process thread); null without a server. jackCycleFrame reads the frame
// time at the start of the server's latest cycle without asking the server,
// so it answers even while the server does not (0 for a watch the library
// deleted). gone(arg), when given, is called once on a thread of the JACK
// library should the server end.
jack_client_t* openJackWatch(void (*gone)(void* arg) = nullptr, void* arg = nullptr);
void closeJackWatch(jack_client_t* client);
uint32_t jackCycleFrame(jack_client_t* client);

// Client and port parts of a name as the backend lists it: ALSA gives
// "client:port 128:0", JACK "client:port".
struct PortName {
    std::string client;
    std::string port;
};
PortName splitPortName(Backend b, const std::string& listed);

// True for the clients this program opens ("VELM MIDI", which JACK may
// number "VELM MIDI-01" when several of our clients are open).
bool isOwnClient(const std::string& client, const std::string& ownClient);

// Prints "MIDI: text" on standard output the first time key is seen in this
// process; later failures under the same key stay silent.
void logOnce(const std::string& key, const std::string& text);

} // namespace platform::midi
