#include "studio/outputs/MidiOutput.h"

#include "platform/midi/MidiBackend.h"
#include "platform/midi/MidiClient.h"
#include "platform/midi/Synthesiser.h"
#include "studio/outputs/MidiSetupTables.h"

#include <algorithm>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

namespace studio {

std::atomic<int> runMIDI{0};
std::atomic<int> findPortCountE{0};
std::array<std::atomic<int>, 16> mProgram{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
std::array<std::string, 16> mProgramText{};

namespace {

using platform::midi::MidiClient;
using platform::midi::Synthesiser;

constexpr int kMinNames = 24;
constexpr int kSlots = 10;
constexpr int kChannels = 16;

// Exclusive: building, restarting, listing. Shared: every send.
std::shared_mutex midiLock;
std::unique_ptr<MidiClient> midiClient;   // client, ports, endpoints, destination table
std::unique_ptr<Synthesiser> synthGraph;  // the built-in synthesiser
std::vector<std::string> portNames(kMinNames, "VELM");

// Last-note table: setup 0..127, channel, destination index, slot 0..9.
int notePorts = kMinNames;
std::unique_ptr<std::atomic<int>[]> noteOld;

size_t noteCells(int ports) { return size_t(kMidiSetups) * kChannels * ports * kSlots; }

void resizeNoteTable(int ports, bool keep)
{
    auto fresh = std::make_unique<std::atomic<int>[]>(noteCells(ports));
    for (size_t i = 0; i < noteCells(ports); ++i)
        fresh[i] = 0;
    if (keep && noteOld)
        for (int s = 0; s < kMidiSetups; ++s)
            for (int c = 0; c < kChannels; ++c)
                for (int p = 0; p < std::min(ports, notePorts); ++p)
                    for (int k = 0; k < kSlots; ++k)
                        fresh[((size_t(s) * kChannels + c) * ports + p) * kSlots + k] =
                            noteOld[((size_t(s) * kChannels + c) * notePorts + p) * kSlots + k].load();
    noteOld = std::move(fresh);
    notePorts = ports;
}

// A slot's note swap and the messages it sends are one step: the engine's
// thread and a pane on the main thread may play the same slot, and two
// swaps whose messages interleave would leave a note sounding for good.
// Forgetting notes waits for such a step.
std::mutex noteSlotLock;

// Caller holds midiLock (either way). Null for a cell outside the table.
std::atomic<int>* noteCell(int setup, int channel, int port, int slot)
{
    if (!noteOld || setup < 0 || setup >= kMidiSetups || port < 0 || port >= notePorts || slot < 0 ||
        slot >= kSlots)
        return nullptr;
    return &noteOld[((size_t(setup) * kChannels + channel) * notePorts + port) * kSlots + slot];
}

// Every slot of a setup's channel on a destination (every channel and
// destination for -1) back to 0, as after a restart.
void forgetNotes(int setup, int channel, int port)
{
    std::lock_guard slotLock(noteSlotLock);
    std::shared_lock lock(midiLock);
    if (!noteOld || setup < 0 || setup >= kMidiSetups)
        return;
    for (int c = 0; c < kChannels; ++c)
        for (int p = 0; p < notePorts; ++p)
            if ((channel < 0 || c == channel) && (port < 0 || p == port))
                for (int k = 0; k < kSlots; ++k)
                    noteOld[((size_t(setup) * kChannels + c) * notePorts + p) * kSlots + k] = 0;
}

int clamp7(int v) { return std::clamp(v, 0, 127); }
int clampChannel(int c) { return std::clamp(c, 0, 15); }

std::atomic<long> messagesSent{0};

// MIDI is off while the server does not answer (stalled) or after it ended
// (gone), until a restart builds a client on a server again: sends go
// nowhere at once, nothing waits for the server.
std::atomic<bool> serverStalled{false};
std::atomic<bool> serverGone{false};
// The last build found no MIDI system at all.
std::atomic<bool> noMidiSystem{false};
std::atomic<long> listings{0};

// Says so on standard output when MIDI goes off for that reason.
void midiGoesOff(std::atomic<bool>& reason, const char* why)
{
    if (reason.exchange(true))
        return;
    std::printf("MIDI: %s\n", why);
    std::fflush(stdout);
}

bool midiIsOff() { return serverStalled.load() || serverGone.load(); }

// While the client is out of the table (the destinations listed again, the
// client built again), the messages sent meanwhile wait here with the name
// of their destination, whose index the new list may move, and go out in
// their order once the client is back.
struct HeldMessage {
    std::string destination;
    int index;
    unsigned char bytes[3];
    size_t n;
};
constexpr size_t kMostHeld = 16384;
std::mutex heldLock;
bool holding = false; // guarded by heldLock
std::vector<HeldMessage> held;

// Caller holds midiLock shared.
void sendNow(int port, const unsigned char* bytes, size_t n)
{
    if (!midiClient || port < 0)
        return;
    midiClient->send(size_t(port), bytes, n);
    messagesSent.fetch_add(1, std::memory_order_relaxed);
    if (port == findPortCountE.load() - 1)
        midiClient->sendFromVirtualSource(bytes, n);
    // A server that stopped taking messages: MIDI is off until a restart.
    if (midiClient->refusedByServer() > 0)
        midiGoesOff(serverStalled, kMidiServerStalled);
}

// Caller holds midiLock shared.
void sendLocked(int port, const unsigned char* bytes, size_t n)
{
    if (port < 0 || midiIsOff())
        return;
    {
        std::lock_guard lock(heldLock);
        if (holding) {
            // Only what the list leads somewhere (not the synthesiser's index).
            if (port < findPortCountE.load() && size_t(port) < portNames.size() && held.size() < kMostHeld) {
                HeldMessage m{portNames[size_t(port)], port, {}, std::min<size_t>(n, 3)};
                std::copy(bytes, bytes + m.n, m.bytes);
                held.push_back(std::move(m));
            }
            return;
        }
    }
    sendNow(port, bytes, n);
}

// Once the client is back and the names listed: what was held goes out,
// each to the destination of its name (the same index when that still bears
// it), and sends go straight out again. A send meanwhile is held behind the
// others, so the order stays.
void sendHeld()
{
    for (;;) {
        std::vector<HeldMessage> batch;
        {
            std::lock_guard lock(heldLock);
            if (held.empty()) {
                holding = false;
                return;
            }
            batch.swap(held);
        }
        std::shared_lock lock(midiLock);
        const int count = std::min<int>(findPortCountE.load(), int(portNames.size()));
        for (const HeldMessage& m : batch) {
            int index = m.index < count && portNames[size_t(m.index)] == m.destination ? m.index : -1;
            for (int k = 0; k < count && index < 0; ++k)
                if (portNames[size_t(k)] == m.destination)
                    index = k;
            if (index >= 0 && !midiIsOff())
                sendNow(index, m.bytes, m.n);
        }
    }
}

// No client came back: what was held goes nowhere.
void dropHeld()
{
    std::lock_guard lock(heldLock);
    held.clear();
    holding = false;
}

void sendMessage(int port, const unsigned char* bytes, size_t n)
{
    std::shared_lock lock(midiLock);
    sendLocked(port, bytes, n);
}

void printBytes(const unsigned char* bytes, size_t n)
{
    char line[32];
    size_t len = 0;
    for (size_t i = 0; i < n; ++i)
        len += size_t(std::snprintf(line + len, sizeof line - len, "%02X ", bytes[i]));
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Keys sounding per (owner, setup, destination index, channel). A note-off
// ends its key at the destination whoever played it.
struct SoundingPlace {
    NoteOwner owner;
    int setup, port, channel;
};
uint64_t soundingKey(const SoundingPlace& p)
{
    return uint64_t(p.owner) << 56 | uint64_t(uint8_t(p.setup)) << 48 | uint64_t(uint32_t(p.port)) << 8 |
           uint64_t(p.channel);
}
SoundingPlace soundingPlace(uint64_t key)
{
    return {NoteOwner(key >> 56), int((key >> 48) & 0xFF), int(int32_t(uint32_t(key >> 8))), int(key & 0xF)};
}
std::mutex soundingLock;
std::unordered_map<uint64_t, std::bitset<128>> sounding;
// The places whose changed-notes-only slots remember a note: when their
// setup stops playing there, the note is forgotten, so that the setup plays
// it again when it starts again.
std::unordered_set<uint64_t> remembering;

void remember(const SoundingPlace& place)
{
    std::lock_guard lock(soundingLock);
    remembering.insert(soundingKey(place));
}

template <class Match>
std::vector<SoundingPlace> takeRemembering(Match match)
{
    std::vector<SoundingPlace> taken;
    std::lock_guard lock(soundingLock);
    for (auto it = remembering.begin(); it != remembering.end();) {
        const SoundingPlace p = soundingPlace(*it);
        if (match(p)) {
            taken.push_back(p);
            it = remembering.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

void noteSent(const SoundingPlace& place, int note, bool on)
{
    std::lock_guard lock(soundingLock);
    if (on) {
        sounding[soundingKey(place)].set(size_t(note));
        return;
    }
    for (auto it = sounding.begin(); it != sounding.end();) {
        const SoundingPlace p = soundingPlace(it->first);
        if (p.port == place.port && p.channel == place.channel)
            it->second.reset(size_t(note));
        it = it->second.none() ? sounding.erase(it) : std::next(it);
    }
}

// Takes the sounding notes that match out of the table.
template <class Match>
std::vector<std::pair<SoundingPlace, std::bitset<128>>> takeSounding(Match match)
{
    std::vector<std::pair<SoundingPlace, std::bitset<128>>> taken;
    std::lock_guard lock(soundingLock);
    for (auto it = sounding.begin(); it != sounding.end();) {
        const SoundingPlace p = soundingPlace(it->first);
        if (match(p)) {
            taken.emplace_back(p, it->second);
            it = sounding.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

int sendReleases(const std::vector<std::pair<SoundingPlace, std::bitset<128>>>& notes)
{
    int sent = 0;
    for (const auto& [p, keys] : notes)
        for (int note = 0; note < 128; ++note)
            if (keys.test(size_t(note))) {
                // The peak engine plays its notes on the synthesiser too.
                WriteVNote(note, 0, 0, p.setup, p.channel, p.port, p.owner == NoteOwner::PeakEngine ? 1 : 0,
                           p.owner);
                ++sent;
            }
    return sent;
}

bool synthRoute(int setup, int port, int useSynth)
{
    if (!useSynth)
        return false;
    const int s = std::clamp(setup, 0, kMidiSetups - 1);
    return UseQTMIDIX[s].load() == 1 || port == findPortCountE.load();
}

using ChannelWriter = int (*)(int note, int on, int velocity);
constexpr ChannelWriter kChannelWriters[kChannels] = {
    WriteVNoteCAQtMidi,  WriteVNoteCBQtMidi,  WriteVNoteCCQtMidi,  WriteVNoteCDQtMidi,
    WriteVNoteCEQtMidi,  WriteVNoteCFQtMidi,  WriteVNoteCGQtMidi,  WriteVNoteCHQtMidi,
    WriteVNoteCA2QtMidi, WriteVNoteCB2QtMidi, WriteVNoteCC2QtMidi, WriteVNoteCD2QtMidi,
    WriteVNoteCE2QtMidi, WriteVNoteCF2QtMidi, WriteVNoteCG2QtMidi, WriteVNoteCH2QtMidi,
};

// A MIDI server that does not answer (stopped, its driver gone) holds every
// call into it. Such calls run on a thread of their own that the caller
// awaits while the server's cycles go on, at most kServerDeadline without
// one and kLongestCall in all; one that does not end by then keeps what it
// works on, and MIDI stays off until a later try gets an answer. A first
// answer from the server takes no cycles; opening a client takes a few.
constexpr auto kServerDeadline = std::chrono::milliseconds(10000);
constexpr auto kFirstAnswerDeadline = std::chrono::milliseconds(2000);
constexpr auto kLongestCall = std::chrono::seconds(60);
// Letting a client go needs nothing of the server's answer: quitting waits
// for it at most this long without a cycle, less when MIDI is already off.
constexpr auto kDisposeDeadline = std::chrono::milliseconds(2000);
constexpr auto kDisposeDeadlineWhenOff = std::chrono::milliseconds(250);
// Watches the JACK server's cycles (null on ALSA or before the first client).
std::mutex watchLock;
jack_client_t* serverWatch = nullptr;

// The watch of the server in use; an older one's end says nothing. Once
// its server ended the watch is not read again (what it read is gone).
intptr_t watchGeneration = 0; // guarded by watchLock
bool watchedServerEnded = false;

// The server's latest cycle, or nullopt when none is watched.
std::optional<uint32_t> serverCycle()
{
    std::lock_guard lock(watchLock);
    if (!serverWatch || watchedServerEnded)
        return std::nullopt;
    return platform::midi::jackCycleFrame(serverWatch);
}

void onServerGone(void* generation)
{
    {
        std::lock_guard lock(watchLock);
        if (reinterpret_cast<intptr_t>(generation) != watchGeneration)
            return;
        watchedServerEnded = true;
    }
    midiGoesOff(serverGone, kMidiServerGone);
}

// On a server call: the watch follows the server the client is opened on,
// and tells when that server ends. True when a JACK watch opened: a server runs.
bool watchServer(bool jack)
{
    intptr_t generation = 0;
    jack_client_t* old = nullptr;
    {
        std::lock_guard lock(watchLock);
        generation = ++watchGeneration;
        std::swap(serverWatch, old);
        // The JACK library cannot close a client of an ended server once
        // the process has opened one on another: that one stays as it is.
        if (watchedServerEnded) {
            static auto* kept = new std::vector<jack_client_t*>;
            kept->push_back(old);
            old = nullptr;
        }
        watchedServerEnded = false;
    }
    jack_client_t* watch =
        jack ? platform::midi::openJackWatch(onServerGone, reinterpret_cast<void*>(generation)) : nullptr;
    {
        std::lock_guard lock(watchLock);
        serverWatch = watch;
        // A server again: whether the last one ended no longer matters
        // (unless this one ended already).
        if (watch && !watchedServerEnded)
            serverGone = false;
    }
    platform::midi::closeJackWatch(old);
    return watch != nullptr;
}
std::atomic<int> serverCallsLeft{0}; // calls still under way past their deadline

struct ServerCall {
    std::mutex m;
    std::condition_variable ended;
    bool done = false, abandoned = false;
};

// True when work ended in time. Otherwise cleanup runs after it on its own
// thread, whenever that comes: what the work touched is never touched by the
// caller again, nor destroyed on the caller's thread.
bool callServer(std::function<void()> work, std::function<void()> cleanup = {},
                std::chrono::milliseconds deadline = kServerDeadline)
{
    auto call = std::make_shared<ServerCall>();
    // While an earlier call still waits for the server, this one would too.
    const bool wait = serverCallsLeft.load() == 0;
    if (!wait) {
        call->abandoned = true;
        serverCallsLeft.fetch_add(1);
    }
    std::thread([call, work = std::move(work), cleanup = std::move(cleanup)] {
        work();
        std::lock_guard lock(call->m);
        call->done = true;
        if (call->abandoned) {
            if (cleanup)
                cleanup();
            serverCallsLeft.fetch_sub(1);
        }
        call->ended.notify_all();
    }).detach();
    std::unique_lock lock(call->m);
    if (wait) {
        // A slow server still runs its cycles: it is waited for.
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        auto lastCycle = start;
        auto cycle = serverCycle();
        const auto step = std::min<std::chrono::milliseconds>(deadline, std::chrono::milliseconds(100));
        while (!call->ended.wait_for(lock, step, [&] { return call->done; })) {
            const auto now = Clock::now();
            if (const auto c = serverCycle(); c && c != cycle) {
                cycle = c;
                lastCycle = now;
            }
            if (now - lastCycle >= deadline || now - start >= kLongestCall)
                break;
        }
        if (call->done) {
            serverStalled = false;
            return true;
        }
    }
    if (!call->abandoned) {
        call->abandoned = true;
        serverCallsLeft.fetch_add(1);
    }
    midiGoesOff(serverStalled, kMidiServerStalled);
    return false;
}

// Opens the client, its endpoints and connections, printing what it finds;
// null without a MIDI system. Talks to the server: on a server call only.
std::unique_ptr<MidiClient> buildClient(platform::midi::Backend backend)
{
    static std::once_flag noBackendLine;
    if (backend == platform::midi::Backend::None) {
        std::call_once(noBackendLine, [] {
            std::printf("no MIDI backend\n");
            std::fflush(stdout);
        });
        return nullptr;
    }
    auto c = std::make_unique<MidiClient>(backend, "VELM MIDI");
    c->openVirtualDestination("VELM");
    c->openVirtualSource("from VELM");

    const auto devices = c->listDevices();
    std::printf("%d Devices\n", int(devices.size()));
    for (const auto& d : devices)
        std::printf("name=%.255s, manuf=%s, model=%s\n", d.c_str(), "", "");
    const auto sources = c->connectSources("VELM MIDI in port");
    std::printf("%d sources\n", int(sources.size()));
    for (const auto& s : sources)
        std::printf("name=%.255s \n", s.c_str());
    const auto dests = c->connectDestinations("VELM MIDI out port");
    std::printf("%d Destinations\n", int(dests.size()));
    for (size_t i = dests.size(); i-- > 0;)
        std::printf("name=%.255s \n", dests[i].c_str());
    std::printf("%d ExternalDevices\n", 0);
    std::fflush(stdout);
    return c;
}

// Lets a client go. One of a server that ended is kept as it is, for the
// process: the JACK library cannot close a client of an ended server once
// the process has opened one on another server (it crashes).
void letGo(std::unique_ptr<MidiClient>& client)
{
    if (!client)
        return;
    if (!serverGone.load()) {
        client.reset();
        return;
    }
    static std::mutex keptLock;
    static auto* kept = new std::vector<std::unique_ptr<MidiClient>>;
    std::lock_guard lock(keptLock);
    kept->push_back(std::move(client));
}

// Lets the old client go and finds the MIDI system: the ALSA sequencer, else
// a JACK server that the watch opens on. Each JACK client opened while the
// process holds none starts a thread of the JACK library's, whose object the
// library frees under it when the thread has not begun within a second (a
// stalled machine): the watch is that one client, asking for the server
// itself, and it stays open while the MIDI client opens its own.
// On a server call only.
platform::midi::Backend findServer(std::unique_ptr<MidiClient>& old)
{
    using platform::midi::Backend;
    letGo(old);
    const Backend backend = platform::midi::chooseBackend(platform::midi::kSequencerDevice, [] { return watchServer(true); });
    if (backend == Backend::Alsa) {
        serverGone = false;
        watchServer(false);
    }
    return backend;
}

// While a call still waits for the server, another would too: MIDI stays
// off without one.
bool serverBusy()
{
    if (serverCallsLeft.load() == 0)
        return false;
    midiGoesOff(serverStalled, kMidiServerStalled);
    return true;
}

// The client out of the table: sends meanwhile are held for the client
// that comes back (hold), or go nowhere.
std::shared_ptr<std::unique_ptr<MidiClient>> takeClient(bool hold)
{
    std::unique_lock lock(midiLock);
    if (hold) {
        std::lock_guard heldGuard(heldLock);
        holding = true;
    }
    return std::make_shared<std::unique_ptr<MidiClient>>(std::move(midiClient));
}

} // namespace

int mainMidi()
{
    if (runMIDI.load() == 0) {
        {
            std::unique_lock lock(midiLock);
            resizeNoteTable(std::max(notePorts, kMinNames), false);
            for (int s = 0; s < 8; ++s) {
                MIDIportX[s] = 0;
                MIDIportEX[s] = 0;
            }
        }
        // From the cleared table on, the engines' notes wait for the new
        // client: a changed-only note sent into the gap would never come again.
        auto old = takeClient(true);
        auto built = std::make_shared<std::unique_ptr<MidiClient>>();
        auto backend = std::make_shared<platform::midi::Backend>(platform::midi::Backend::None);
        bool installed = false;
        if (serverBusy()) {
            if (*old)
                callServer([old] { letGo(*old); });
        } else if (callServer([old, backend] { *backend = findServer(*old); }, {}, kFirstAnswerDeadline) &&
                   callServer([backend, built] { *built = buildClient(*backend); }, [built] { built->reset(); })) {
            std::unique_lock lock(midiLock);
            midiClient = std::move(*built);
            installed = midiClient != nullptr;
            noMidiSystem = *backend == platform::midi::Backend::None;
        }
        if (installed)
            sendHeld();
        else
            dropHeld();
        AUMIDIsetInit();
        AUMIDIsetOn(0, mProgram[0].load() & 0xFF);
    }
    runMIDI = 1;
    return 0;
}

namespace {

void dropClient(bool hold)
{
    // Notes still sounding end before their connections go.
    releaseAllMidiNotes();
    auto old = takeClient(hold);
    // Quitting waits for a server that does not answer only briefly.
    if (*old)
        callServer([old] { letGo(*old); }, {}, serverStalled.load() ? kDisposeDeadlineWhenOff : kDisposeDeadline);
}

} // namespace

void setMIDIRestart()
{
    // The MIDI system is chosen again by the next mainMidi: a JACK server may
    // have started or the sequencer appeared since. The engines play on
    // meanwhile; their notes wait for that client as during a listing (a
    // changed-only note dropped here would never come again).
    dropClient(true);
}

void disposeMidiClient() { dropClient(false); }

bool midiWithoutSystem() { return runMIDI.load() != 0 && noMidiSystem.load(); }

long midiListings() { return listings.load(); }

const char* midiServerProblem()
{
    if (serverGone.load())
        return kMidiServerGone;
    return serverStalled.load() ? kMidiServerStalled : "";
}

std::vector<std::string> strMIDIport()
{
    std::shared_lock lock(midiLock);
    return portNames;
}

std::vector<std::string> listMidiDestinations()
{
    auto client = takeClient(true);
    auto listed = std::make_shared<std::vector<std::string>>();
    std::vector<std::string> names;
    // A call that does not end in time keeps the client: it goes with it.
    bool kept = true;
    // An ended server lists nothing.
    if (*client && !serverGone.load() && !serverBusy()) {
        kept = callServer([client, listed] { *listed = (*client)->connectDestinations("VELM MIDI out port"); },
                          [client] { letGo(*client); });
        if (kept)
            names = *listed;
    }
    std::vector<std::string> result;
    bool back = false;
    {
        std::unique_lock lock(midiLock);
        if (kept)
            midiClient = std::move(*client);
        back = midiClient != nullptr;
        const int n = int(names.size());
        findPortCountE = n;
        // One more than the destinations: the synthesiser's index.
        if (n + 1 > notePorts)
            resizeNoteTable(n + 1, true);
        // Several system synthesisers share one name: number them.
        portNames.assign(std::max<size_t>(kMinNames, names.size()), "VELM");
        int synths = 0;
        for (int i = 0; i < n; ++i) {
            std::string text = names[size_t(i)];
            if (text == "DLSMusicDevice")
                text += ":" + std::to_string(++synths);
            if (text.size() > 255)
                text.resize(255);
            std::printf("name=%s \n", text.c_str());
            portNames[size_t(i)] = text;
        }
        std::fflush(stdout);
        result.assign(portNames.begin(), portNames.begin() + n);
        ++listings;
    }
    if (back)
        sendHeld();
    else
        dropHeld();
    return result;
}

int WriteVNote(int note, int on, int velocity, int setup, int channel, int port, int useSynth, NoteOwner owner)
{
    const int n = clamp7(note), v = clamp7(velocity), c = clampChannel(channel);
    const unsigned char bytes[3] = {static_cast<unsigned char>((on ? 0x90 : 0x80) + c),
                                    static_cast<unsigned char>(n),
                                    static_cast<unsigned char>(on ? v : 0)};
    sendMessage(port, bytes, 3);
    noteSent({owner, std::clamp(setup, 0, kMidiSetups - 1), port, c}, n, on && v > 0);
    if (synthRoute(setup, port, useSynth))
        kChannelWriters[c](n, on, v);
    return 0;
}

int MidiOutOn(int note, int velocity, int setup, int channel, int port, int useSynth, NoteOwner owner)
{
    return WriteVNote(note, 1, velocity, setup, channel, port, useSynth, owner);
}

int MidiOutOff(int note, int setup, int channel, int port, int useSynth, NoteOwner owner)
{
    return WriteVNote(note, 0, 0, setup, channel, port, useSynth, owner);
}

int releaseMidiNotes(NoteOwner owner, NoteKeep keep, const void* context)
{
    const auto stopped = [&](const SoundingPlace& p) {
        return p.owner == owner && !(keep && keep(context, p.setup, p.port));
    };
    const auto notes = takeSounding(stopped);
    const int sent = sendReleases(notes);
    // Ended there: a changed-notes-only slot plays its note again.
    for (const auto& [p, keys] : notes)
        forgetNotes(p.setup, p.channel, p.port);
    for (const SoundingPlace& p : takeRemembering(stopped))
        forgetNotes(p.setup, p.channel, p.port);
    return sent;
}

bool midiNotesToRelease(NoteOwner owner, NoteKeep keep, const void* context)
{
    const auto stopped = [&](uint64_t key) {
        const SoundingPlace p = soundingPlace(key);
        return p.owner == owner && !(keep && keep(context, p.setup, p.port));
    };
    std::lock_guard lock(soundingLock);
    return std::any_of(sounding.begin(), sounding.end(), [&](const auto& entry) { return stopped(entry.first); }) ||
           std::any_of(remembering.begin(), remembering.end(), stopped);
}

int releaseAllMidiNotes()
{
    const int sent = sendReleases(takeSounding([](const SoundingPlace&) { return true; }));
    takeRemembering([](const SoundingPlace&) { return true; });
    for (int s = 0; s < kMidiSetups; ++s)
        forgetNotes(s, -1, -1);
    return sent;
}

void forgetLastNotes(int setup)
{
    takeRemembering([setup](const SoundingPlace& p) { return p.setup == setup; });
    forgetNotes(setup, -1, -1);
}

namespace {

// Swaps the remembered note of a slot; returns the one it held, or -1 when
// the slot is outside the table.
int exchangeNote(int setup, int channel, int port, int slot, int note, NoteOwner owner)
{
    int old = -1;
    {
        std::shared_lock lock(midiLock);
        std::atomic<int>* cell = noteCell(setup, clampChannel(channel), port, slot);
        if (!cell)
            return -1;
        old = cell->exchange(note);
    }
    remember({owner, setup, port, clampChannel(channel)});
    return old;
}
} // namespace

int MidiOutOnOff(int note, int velocity, int setup, int channel, int port, int slot, int useSynth, NoteOwner owner)
{
    const int n = clamp7(note);
    std::lock_guard slotLock(noteSlotLock);
    if (slot >= 0 && slot < kSlots && exchangeNote(setup, channel, port, slot, n, owner) == n)
        return 0;
    WriteVNote(n, 1, velocity, setup, channel, port, useSynth, owner);
    WriteVNote(n, 0, 0, setup, channel, port, useSynth, owner);
    return 0;
}

int MidiOutOffOn(int note, int velocity, int setup, int channel, int port, int slot, int useSynth, NoteOwner owner)
{
    const int n = clamp7(note);
    std::lock_guard slotLock(noteSlotLock);
    if (slot >= 0 && slot < kSlots) {
        const int old = exchangeNote(setup, channel, port, slot, n, owner);
        if (old == n)
            return 0;
        WriteVNote(std::max(old, 0), 0, 0, setup, channel, port, useSynth, owner);
        WriteVNote(n, 1, velocity, setup, channel, port, useSynth, owner);
        return 0;
    }
    // Every time: the note of slot - 10 goes off, the new one is kept there.
    const int old = slot >= kSlots ? exchangeNote(setup, channel, port, (slot - kSlots) % kSlots, n, owner) : -1;
    WriteVNote(old >= 0 ? old : n, 0, 0, setup, channel, port, useSynth, owner);
    WriteVNote(n, 1, velocity, setup, channel, port, useSynth, owner);
    return 0;
}

int MidiCprogram(int program, int setup, int channel, int port, int useSynth)
{
    const int p = clamp7(program), c = clampChannel(channel);
    const unsigned char bytes[2] = {static_cast<unsigned char>(0xC0 + c), static_cast<unsigned char>(p)};
    sendMessage(port, bytes, 2);
    printBytes(bytes, 2);
    if (synthRoute(setup, port, useSynth))
        AUMIDIsetOn(c, p);
    return 0;
}

int MidiCpitch(int value, int setup, int channel, int port, int useSynth)
{
    const int v = clamp7(value), c = clampChannel(channel);
    const unsigned char bytes[3] = {static_cast<unsigned char>(0xE0 + c), 0, static_cast<unsigned char>(v)};
    sendMessage(port, bytes, 3);
    printBytes(bytes, 3);
    if (synthRoute(setup, port, useSynth)) {
        std::shared_lock lock(midiLock);
        if (synthGraph)
            synthGraph->pitchBend(c, v << 7);
    }
    return 0;
}

int MidiControlChange(int number, int value, int /*setup*/, int channel, int port, int /*useSynth*/)
{
    const int c = clampChannel(channel);
    const unsigned char bytes[3] = {static_cast<unsigned char>(0xB0 + c), static_cast<unsigned char>(clamp7(number)),
                                    static_cast<unsigned char>(clamp7(value))};
    sendMessage(port, bytes, 3);
    printBytes(bytes, 3);
    return 0;
}

long midiMessagesSent() { return messagesSent.load(std::memory_order_relaxed); }

double mtimeatMIDIs()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int strCompX(const char* a, const char* b)
{
    if (!a || !b)
        return a == b ? 1 : 0;
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

int CreateAUGraph(Synthesiser*& graph)
{
    delete graph;
    graph = nullptr;
    auto synth = std::make_unique<Synthesiser>();
    if (!synth->valid())
        return -1;
    const int rc = synth->loadSoundFont();
    graph = synth.release();
    return rc;
}

int AUMIDIsetInit()
{
    std::unique_lock lock(midiLock);
    // The old synthesiser goes before a new one is built beside it.
    Synthesiser* graph = synthGraph.release();
    const int rc = CreateAUGraph(graph);
    synthGraph.reset(graph);
    return rc;
}

int AUMIDIsetOn(int channel, int program)
{
    std::shared_lock lock(midiLock);
    if (!synthGraph)
        return -1;
    const int c = clampChannel(channel);
    synthGraph->controlChange(c, 0, 0);
    synthGraph->programChange(c, clamp7(program));
    return synthGraph->startAudio();
}

int WriteVNoteAUMidi(int channel, int /*program*/, int note, int velocity)
{
    std::shared_lock lock(midiLock);
    if (synthGraph)
        synthGraph->noteOn(clampChannel(channel), clamp7(note), clamp7(velocity));
    return 0;
}

Synthesiser* midiSynthesiser()
{
    std::shared_lock lock(midiLock);
    return synthGraph.get();
}

int lastMidiNote(int setup, int channel, int port, int slot)
{
    std::shared_lock lock(midiLock);
    const std::atomic<int>* cell = noteCell(setup, clampChannel(channel), port, slot);
    return cell ? cell->load() : 0;
}

} // namespace studio
