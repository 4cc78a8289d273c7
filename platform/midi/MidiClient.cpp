#include "platform/midi/MidiClient.h"

#include <RtMidi.h>
#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <exception>
#include <set>

namespace platform::midi {

namespace {

RtMidi::Api apiOf(Backend b)
{
    return b == Backend::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

// RtMidi reports through this instead of throwing or printing.
void onRtMidiError(RtMidiError::Type type, const std::string& text, void*)
{
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
        return;
    logOnce("rtmidi:" + text, text);
}

void dropInput(double, std::vector<unsigned char>*, void*) {}

// RtMidi's JACK ports keep their client to themselves; their API data begins with it.
struct OutputApiAccess : RtMidiOut {
    static MidiApi* api(RtMidiOut& out) { return out.*(&OutputApiAccess::rtapi_); }
};
struct InputApiAccess : RtMidiIn {
    static MidiApi* api(RtMidiIn& in) { return in.*(&InputApiAccess::rtapi_); }
};
struct ApiDataAccess : MidiApi {
    static void* data(MidiApi& api) { return api.*(&ApiDataAccess::apiData_); }
};

// The head of RtMidi's JACK output data: its client, its port, and the ring
// that carries each message (its length, then its bytes) to the process
// thread. Sending spins while the ring is full.
struct JackOutputHead {
    jack_client_t* client;
    jack_port_t* port;
    jack_ringbuffer_t* ring;
};

JackOutputHead* jackOutputOf(RtMidiOut& out)
{
    if (out.getCurrentApi() != RtMidi::UNIX_JACK)
        return nullptr;
    MidiApi* api = OutputApiAccess::api(out);
    return api ? static_cast<JackOutputHead*>(ApiDataAccess::data(*api)) : nullptr;
}

// An input's data begins the same way (its ring unused).
struct JackInputHead {
    jack_client_t* client;
    jack_port_t* port;
};

const JackInputHead* jackInputOf(RtMidiIn& in)
{
    if (in.getCurrentApi() != RtMidi::UNIX_JACK)
        return nullptr;
    MidiApi* api = InputApiAccess::api(in);
    return api ? static_cast<const JackInputHead*>(ApiDataAccess::data(*api)) : nullptr;
}

// Waits until ready() or the deadline; false when the deadline came first.
template <class Ready>
bool waitFor(Ready ready, std::chrono::steady_clock::time_point deadline)
{
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

template <class F>
auto guarded(const char* what, F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const std::exception& e) {
        logOnce(std::string(what) + ":" + e.what(), std::string(what) + ": " + e.what());
    }
    return decltype(f())();
}

} // namespace

MidiClient::MidiClient(Backend backend, std::string clientName)
    : backend_(backend), clientName_(std::move(clientName))
{
    if (backend_ == Backend::Jack) {
        period_ = jackPeriodSeconds();
        epoch_ = jackClientsEpoch(); // after the probe: its open may drop other clients, never ours
    }
}

bool MidiClient::dropped() const { return backend_ == Backend::Jack && jackClientsEpoch() != epoch_; }

void MidiClient::abandon()
{
    logOnce("MIDI dropped clients", "the MIDI server ended: the program's MIDI ports there are gone");
    for (auto& d : dests_)
        (void)d.out.release();
    dests_.clear();
    for (auto& in : inputs_)
        (void)in.release();
    inputs_.clear();
    (void)virtualDest_.release();
    {
        std::lock_guard lock(virtualSourceLock_);
        (void)virtualSource_.release();
    }
    (void)lister_.release();
    (void)sourceLister_.release();
}

bool MidiClient::sendPaced(RtMidiOut& out, Burst& burst, const unsigned char* bytes, size_t n)
{
    // A JACK output's process thread moves everything in its ring into the
    // port's buffer of one cycle, which holds about 16 KB, and drops what
    // does not fit there without a word. A shutdown sends thousands of
    // note-offs at once: after kBurst messages the sender waits until the
    // process thread has taken them and a new cycle has begun, so a cycle
    // that comes late delays the messages and loses none. Only a server that
    // stops taking them for kStall costs messages (RtMidi would spin on a
    // full ring for good); then no more waits until the ring drains again.
    constexpr int kBurst = 512;
    constexpr auto kStall = std::chrono::seconds(2);
    const JackOutputHead* head = backend_ == Backend::Jack ? jackOutputOf(out) : nullptr;
    if (head && head->client && head->ring) {
        // The caller holds a JackClientsUse: the waits end once the clients are deleted.
        const auto drained = [head] { return jack_ringbuffer_read_space(head->ring) == 0; };
        const jack_nframes_t frame = jack_last_frame_time(head->client);
        if (drained() && frame != burst.frame)
            burst = {0, frame, false};
        const auto deadline = std::chrono::steady_clock::now() + kStall;
        if (burst.count >= kBurst && !burst.stalled) {
            if (waitFor([&] { return dropped() || drained(); }, deadline) && !dropped()) {
                const jack_nframes_t taken = jack_last_frame_time(head->client);
                if (waitFor([&] { return dropped() || jack_last_frame_time(head->client) != taken; }, deadline) &&
                    !dropped())
                    burst = {0, jack_last_frame_time(head->client), false};
            }
            burst.stalled = burst.count >= kBurst;
        }
        if (dropped())
            return false;
        const auto fits = [&] { return jack_ringbuffer_write_space(head->ring) >= sizeof(int) + n; };
        const bool fitsNow = fits() || (!burst.stalled && waitFor([&] { return dropped() || fits(); }, deadline));
        if (dropped())
            return false;
        if (!fitsNow) {
            burst.stalled = true;
            refused_.fetch_add(1);
            logOnce("MIDI dropped", "a MIDI server does not take the messages sent to it: some are lost");
            return false;
        }
        ++burst.count;
    }
    return guarded("sending MIDI", [&] {
        out.sendMessage(bytes, n);
        return true;
    });
}

MidiClient::~MidiClient()
{
    if (dropped()) {
        abandon();
        return;
    }
    std::vector<RtMidiOut*> outs{virtualSource_.get()};
    for (const auto& d : dests_)
        outs.push_back(d.out.get());
    closeOutputPorts(outs);
    std::vector<RtMidiIn*> ins{virtualDest_.get()};
    for (const auto& in : inputs_)
        ins.push_back(in.get());
    closeInputPorts(ins);
    // Their server may have ended meanwhile, and its clients gone with it.
    if (dropped()) {
        abandon();
        return;
    }
    // RtMidi closes its ports in its destructors; keep any failure inside.
    // Closing a client waits for the library's lock, which a deletion holds
    // while it waits for the uses: no use is held here.
    guarded("closing MIDI ports", [&] {
        dests_.clear();
        inputs_.clear();
        virtualDest_.reset();
        virtualSource_.reset();
        lister_.reset();
        sourceLister_.reset();
        return 0;
    });
}

namespace {

void leaveGraph(const std::vector<jack_client_t*>& clients, uint64_t epoch)
{
    // libjack's notification thread walks an active client's ports after
    // any change of the server's graph (another port or client coming or
    // going), and unregistering a port erases it from under that walk,
    // which then reads freed memory: a client leaves the graph before its
    // port goes, and hears no more of it then.
    // A process thread ended mid-cycle never reports that cycle done, and a
    // synchronous server waits for it for good: the cycles under way are let
    // end first (such a server starts a cycle only when every client has
    // ended the last), so the threads end between two.
    if (clients.empty())
        return;
    // A stalled server is not waited for long.
    waitJackCyclesOn(clients.front(), 2, std::chrono::steady_clock::now() + std::chrono::seconds(1));
    if (jackClientsEpoch() != epoch)
        return;
    for (jack_client_t* client : clients)
        jack_deactivate(client);
}

} // namespace

void MidiClient::closeOutputPorts(const std::vector<RtMidiOut*>& outs)
{
    // RtMidi's JACK output frees its message buffer before it closes its
    // client, so a process cycle under way then reads freed memory: taking
    // the client out of the graph first ends its process thread. What its
    // ring still holds goes out before: once the ring is empty and two
    // cycles have begun, the cycle that took the last message is over.
    JackClientsUse use;
    if (backend_ != Backend::Jack || dropped())
        return;
    std::vector<JackOutputHead*> heads;
    for (RtMidiOut* out : outs)
        if (JackOutputHead* head = out ? jackOutputOf(*out) : nullptr; head && head->client)
            heads.push_back(head);
    if (heads.empty())
        return;
    // A stalled server is not waited for long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (const JackOutputHead* head : heads)
        if (head->port && head->ring)
            waitFor([&] { return dropped() || jack_ringbuffer_read_space(head->ring) == 0; }, deadline);
    std::vector<jack_client_t*> clients;
    for (const JackOutputHead* head : heads)
        clients.push_back(head->client);
    leaveGraph(clients, epoch_);
    if (dropped())
        return;
    // RtMidi's own close would wait a second for a cycle to drain the port,
    // which no longer comes: the port goes here, and its close then finds none.
    for (JackOutputHead* head : heads)
        if (head->port) {
            jack_port_unregister(head->client, head->port);
            head->port = nullptr;
        }
}

void MidiClient::closeInputPorts(const std::vector<RtMidiIn*>& ins)
{
    JackClientsUse use;
    if (backend_ != Backend::Jack || dropped())
        return;
    std::vector<jack_client_t*> clients;
    for (RtMidiIn* in : ins)
        if (const JackInputHead* head = in ? jackInputOf(*in) : nullptr; head && head->client && head->port)
            clients.push_back(head->client);
    leaveGraph(clients, epoch_); // RtMidi's close then unregisters the port
}

void MidiClient::waitOutCycles(const std::vector<std::string>& connected) const
{
    // The cycle under way and the next, counted by the server: a loaded
    // server runs late, and a message sent before the new graph's first
    // cycle is lost. A guess in time when no server answers.
    if (backend_ == Backend::Jack && waitJackCycles(2, 10.0, connected))
        return;
    const double period = period_ > 0 ? period_ : 0.02;
    std::this_thread::sleep_for(std::chrono::duration<double>(2 * period + 0.001));
}

std::unique_ptr<RtMidiOut> MidiClient::newOut()
{
    if (backend_ == Backend::None)
        return nullptr;
    return guarded("MIDI output", [&] {
        auto out = std::make_unique<RtMidiOut>(apiOf(backend_), clientName_);
        out->setErrorCallback(onRtMidiError, nullptr);
        return out;
    });
}

std::unique_ptr<RtMidiIn> MidiClient::newIn()
{
    if (backend_ == Backend::None)
        return nullptr;
    return guarded("MIDI input", [&] {
        auto in = std::make_unique<RtMidiIn>(apiOf(backend_), clientName_);
        in->setErrorCallback(onRtMidiError, nullptr);
        in->setCallback(dropInput, nullptr);
        return in;
    });
}

bool MidiClient::openVirtualDestination(const std::string& name)
{
    auto in = newIn();
    if (!in || dropped()) {
        (void)in.release();
        return false;
    }
    // A client that failed to open tries again here: that, too, may drop ours.
    const bool ok = guarded("virtual destination", [&] {
        in->openVirtualPort(name);
        return true;
    });
    if (dropped()) {
        (void)in.release();
        return false;
    }
    if (ok) {
        closeInputPorts({virtualDest_.get()});
        virtualDest_ = std::move(in);
        virtualDestName_ = name;
    }
    return ok;
}

bool MidiClient::openVirtualSource(const std::string& name)
{
    auto out = newOut();
    if (!out || dropped()) {
        (void)out.release();
        return false;
    }
    const bool ok = guarded("virtual source", [&] {
        out->openVirtualPort(name);
        return true;
    });
    if (dropped()) {
        (void)out.release();
        return false;
    }
    if (ok) {
        std::lock_guard lock(virtualSourceLock_);
        closeOutputPorts({virtualSource_.get()});
        virtualSource_ = std::move(out);
        virtualSourceName_ = name;
    }
    return ok;
}

bool MidiClient::sendFromVirtualSource(const unsigned char* bytes, size_t n)
{
    std::lock_guard lock(virtualSourceLock_);
    JackClientsUse use;
    if (!virtualSource_ || dropped())
        return false;
    return sendPaced(*virtualSource_, virtualSourceBurst_, bytes, n);
}

std::vector<MidiClient::Listed> MidiClient::listPorts(bool outputs)
{
    std::vector<Listed> ports;
    if (backend_ == Backend::None || dropped())
        return ports;
    guarded("listing MIDI ports", [&] {
        RtMidi* lister = nullptr;
        if (outputs) {
            if (!lister_)
                lister_ = newOut();
            lister = lister_.get();
        } else {
            if (!sourceLister_) {
                sourceLister_ = newIn();
                // A lister has no port: stop it from queueing anything.
            }
            lister = sourceLister_.get();
        }
        // Opening the lister's client may be what drops the others.
        if (!lister || dropped())
            return 0;
        const unsigned n = lister->getPortCount();
        for (unsigned i = 0; i < n; ++i) {
            const std::string full = lister->getPortName(i);
            if (!full.empty())
                ports.push_back({full, splitPortName(backend_, full)});
        }
        return 0;
    });
    if (dropped())
        ports.clear();
    return ports;
}

std::vector<std::string> MidiClient::listSources()
{
    std::vector<std::string> names;
    for (const auto& p : listPorts(false))
        if (!isOwnClient(p.parts.client, clientName_))
            names.push_back(p.parts.port);
    return names;
}

std::vector<std::string> MidiClient::connectSources(const std::string& portName)
{
    if (dropped())
        return {};
    std::vector<RtMidiIn*> ins;
    for (const auto& in : inputs_)
        ins.push_back(in.get());
    closeInputPorts(ins);
    inputs_.clear();
    std::vector<std::string> names;
    for (const auto& p : listPorts(false)) {
        if (isOwnClient(p.parts.client, clientName_))
            continue;
        auto in = newIn();
        if (!in || dropped()) {
            (void)in.release();
            break;
        }
        const bool ok = guarded("connecting a MIDI source", [&] {
            // Port numbers move as clients come and go: find ours by name.
            const unsigned n = in->getPortCount();
            for (unsigned i = 0; i < n; ++i)
                if (in->getPortName(i) == p.listed) {
                    in->openPort(i, portName);
                    return true;
                }
            return false;
        });
        if (dropped()) {
            (void)in.release();
            break;
        }
        names.push_back(p.parts.port);
        if (ok)
            inputs_.push_back(std::move(in));
    }
    return names;
}

std::vector<std::string> MidiClient::listDestinations()
{
    std::vector<std::string> names, own;
    for (const auto& p : listPorts(true)) {
        if (!isOwnClient(p.parts.client, clientName_))
            names.push_back(p.parts.port);
        else if (!virtualDestName_.empty() && p.parts.port == virtualDestName_)
            own.push_back(p.parts.port);
    }
    names.insert(names.end(), own.begin(), own.end());
    return names;
}

std::vector<std::string> MidiClient::connectDestinations(const std::string& portName)
{
    if (dropped())
        return {};
    std::vector<Destination> old = std::move(dests_);
    dests_.clear();
    std::vector<Destination> own;
    std::vector<std::string> opened;
    for (const auto& p : listPorts(true)) {
        const bool ours = isOwnClient(p.parts.client, clientName_);
        if (ours && (virtualDestName_.empty() || p.parts.port != virtualDestName_))
            continue;
        Destination d;
        d.listed = p.listed;
        d.name = p.parts.port;
        d.own = ours;
        d.lock = std::make_unique<std::mutex>();
        if (!ours) {
            auto kept = std::find_if(old.begin(), old.end(), [&](const Destination& o) {
                return o.listed == p.listed && o.out;
            });
            if (kept != old.end()) {
                d.out = std::move(kept->out);
            } else if (auto out = newOut()) {
                if (dropped()) {
                    (void)out.release();
                    break;
                }
                const bool ok = guarded("connecting a MIDI destination", [&] {
                    const unsigned n = out->getPortCount();
                    for (unsigned i = 0; i < n; ++i)
                        if (out->getPortName(i) == p.listed) {
                            out->openPort(i, portName);
                            return true;
                        }
                    return false;
                });
                if (dropped()) {
                    (void)out.release();
                    break;
                }
                if (ok) {
                    d.out = std::move(out);
                    opened.push_back(p.listed);
                }
            }
        }
        (ours ? own : dests_).push_back(std::move(d));
    }
    for (auto& d : own)
        dests_.push_back(std::move(d));
    // What was opened may have dropped every client, and so may the wait
    // (it opens one): the old outputs are let go untouched then.
    const auto releaseOld = [&] {
        for (auto& d : old)
            (void)d.out.release();
    };
    if (dropped()) {
        releaseOld();
        return {};
    }
    std::vector<RtMidiOut*> gone;
    for (const auto& d : old)
        gone.push_back(d.out.get());
    closeOutputPorts(gone);
    // A JACK connection takes effect from a later process cycle: a message
    // sent at once could pass before it. Wait two cycles after new ones.
    if (!opened.empty() && period_ > 0)
        waitOutCycles(opened);
    if (dropped()) {
        releaseOld();
        return {};
    }
    guarded("closing MIDI ports", [&] {
        old.clear();
        return 0;
    });
    std::vector<std::string> names;
    for (const auto& d : dests_)
        names.push_back(d.name);
    return names;
}

size_t MidiClient::destinationCount() const { return dests_.size(); }

bool MidiClient::send(size_t index, const unsigned char* bytes, size_t n)
{
    if (index >= dests_.size())
        return false;
    Destination& d = dests_[index];
    if (d.own)
        return !dropped(); // our own destination drops what it receives
    if (!d.out)
        return false;
    std::lock_guard lock(*d.lock);
    JackClientsUse use;
    return !dropped() && sendPaced(*d.out, d.burst, bytes, n);
}

std::vector<std::string> MidiClient::listDevices()
{
    std::set<std::string> seen;
    std::vector<std::string> devices;
    for (bool outputs : {false, true})
        for (const auto& p : listPorts(outputs))
            if (!isOwnClient(p.parts.client, clientName_) && !p.parts.client.empty() &&
                seen.insert(p.parts.client).second)
                devices.push_back(p.parts.client);
    return devices;
}

} // namespace platform::midi
