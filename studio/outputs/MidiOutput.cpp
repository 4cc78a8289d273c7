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

// Caller holds midiLock (either way). Null for a cell outside the table.
std::atomic<int>* noteCell(int setup, int channel, int port, int slot)
{
    if (!noteOld || setup < 0 || setup >= kMidiSetups || port < 0 || port >= notePorts || slot < 0 ||
        slot >= kSlots)
        return nullptr;
    return &noteOld[((size_t(setup) * kChannels + channel) * notePorts + port) * kSlots + slot];
}

int clamp7(int v) { return std::clamp(v, 0, 127); }
int clampChannel(int c) { return std::clamp(c, 0, 15); }

std::atomic<long> messagesSent{0};

// Caller holds midiLock shared.
void sendLocked(int port, const unsigned char* bytes, size_t n)
{
    if (!midiClient || port < 0)
        return;
    midiClient->send(size_t(port), bytes, n);
    messagesSent.fetch_add(1, std::memory_order_relaxed);
    if (port == findPortCountE.load() - 1)
        midiClient->sendFromVirtualSource(bytes, n);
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
constexpr auto kServerDeadline = std::chrono::seconds(10);
constexpr auto kFirstAnswerDeadline = std::chrono::seconds(2);
constexpr auto kLongestCall = std::chrono::seconds(60);
// Watches the JACK server's cycles (null on ALSA or before the first client).
std::mutex watchLock;
jack_client_t* serverWatch = nullptr;

// The server's latest cycle, or nullopt when none is watched.
std::optional<uint32_t> serverCycle()
{
    std::lock_guard lock(watchLock);
    if (!serverWatch)
        return std::nullopt;
    return platform::midi::jackCycleFrame(serverWatch);
}

// On a server call: the watch follows the server the client was opened on.
void watchServer(bool jack)
{
    jack_client_t* watch = jack ? platform::midi::openJackWatch() : nullptr;
    {
        std::lock_guard lock(watchLock);
        std::swap(serverWatch, watch);
    }
    platform::midi::closeJackWatch(watch);
}
std::atomic<bool> serverStalled{false};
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
                std::chrono::seconds deadline = kServerDeadline)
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
        const auto start = std::chrono::steady_clock::now();
        auto cycle = serverCycle();
        while (!call->ended.wait_for(lock, deadline, [&] { return call->done; })) {
            const auto now = serverCycle();
            if (!now || now == cycle || std::chrono::steady_clock::now() - start >= kLongestCall)
                break;
            cycle = now;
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
    serverStalled = true;
    platform::midi::logOnce("server stalled", kMidiServerStalled);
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

// While a call still waits for the server, another would too: MIDI stays
// off without one.
bool serverBusy()
{
    if (serverCallsLeft.load() == 0)
        return false;
    serverStalled = true;
    return true;
}

// The client out of the table: sends meanwhile go nowhere.
std::shared_ptr<std::unique_ptr<MidiClient>> takeClient()
{
    std::unique_lock lock(midiLock);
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
        auto old = takeClient();
        auto built = std::make_shared<std::unique_ptr<MidiClient>>();
        auto backend = std::make_shared<platform::midi::Backend>(platform::midi::Backend::None);
        if (serverBusy()) {
            if (*old)
                callServer([old] { old->reset(); });
        } else if (callServer(
                       [old, backend] {
                           old->reset();
                           *backend = platform::midi::chooseBackend();
                       },
                       {}, kFirstAnswerDeadline) &&
                   callServer(
                       [backend, built] {
                           watchServer(*backend == platform::midi::Backend::Jack);
                           *built = buildClient(*backend);
                       },
                       [built] { built->reset(); })) {
            std::unique_lock lock(midiLock);
            midiClient = std::move(*built);
        }
        AUMIDIsetInit();
        AUMIDIsetOn(0, mProgram[0].load() & 0xFF);
    }
    runMIDI = 1;
    return 0;
}

void setMIDIRestart()
{
    // The MIDI system is chosen again by the next mainMidi: a JACK server may
    // have started or the sequencer appeared since.
    disposeMidiClient();
}

void disposeMidiClient()
{
    // Notes still sounding end before their connections go.
    releaseAllMidiNotes();
    auto old = takeClient();
    if (*old)
        callServer([old] { old->reset(); });
}

const char* midiServerProblem() { return serverStalled.load() ? kMidiServerStalled : ""; }

std::vector<std::string> strMIDIport()
{
    std::shared_lock lock(midiLock);
    return portNames;
}

std::vector<std::string> listMidiDestinations()
{
    auto client = takeClient();
    auto listed = std::make_shared<std::vector<std::string>>();
    std::vector<std::string> names;
    // A call that does not end in time keeps the client: it goes with it.
    bool kept = true;
    if (*client && !serverBusy()) {
        kept = callServer([client, listed] { *listed = (*client)->connectDestinations("VELM MIDI out port"); },
                          [client] { client->reset(); });
        if (kept)
            names = *listed;
    }
    std::unique_lock lock(midiLock);
    if (kept)
        midiClient = std::move(*client);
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
    return std::vector<std::string>(portNames.begin(), portNames.begin() + n);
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
    return sendReleases(takeSounding([&](const SoundingPlace& p) {
        return p.owner == owner && !(keep && keep(context, p.setup, p.port));
    }));
}

bool midiNotesToRelease(NoteOwner owner, NoteKeep keep, const void* context)
{
    std::lock_guard lock(soundingLock);
    return std::any_of(sounding.begin(), sounding.end(), [&](const auto& entry) {
        const SoundingPlace p = soundingPlace(entry.first);
        return p.owner == owner && !(keep && keep(context, p.setup, p.port));
    });
}

int releaseAllMidiNotes()
{
    return sendReleases(takeSounding([](const SoundingPlace&) { return true; }));
}

namespace {
// A slot's note swap and the messages it sends are one step: the engine's
// thread and a pane on the main thread may play the same slot, and two
// swaps whose messages interleave would leave a note sounding for good.
std::mutex noteSlotLock;

// Swaps the remembered note of a slot; returns the one it held, or -1 when
// the slot is outside the table.
int exchangeNote(int setup, int channel, int port, int slot, int note)
{
    std::shared_lock lock(midiLock);
    std::atomic<int>* cell = noteCell(setup, clampChannel(channel), port, slot);
    return cell ? cell->exchange(note) : -1;
}
} // namespace

int MidiOutOnOff(int note, int velocity, int setup, int channel, int port, int slot, int useSynth, NoteOwner owner)
{
    const int n = clamp7(note);
    std::lock_guard slotLock(noteSlotLock);
    if (slot >= 0 && slot < kSlots && exchangeNote(setup, channel, port, slot, n) == n)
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
        const int old = exchangeNote(setup, channel, port, slot, n);
        if (old == n)
            return 0;
        WriteVNote(std::max(old, 0), 0, 0, setup, channel, port, useSynth, owner);
        WriteVNote(n, 1, velocity, setup, channel, port, useSynth, owner);
        return 0;
    }
    // Every time: the note of slot - 10 goes off, the new one is kept there.
    const int old = slot >= kSlots ? exchangeNote(setup, channel, port, (slot - kSlots) % kSlots, n) : -1;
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
