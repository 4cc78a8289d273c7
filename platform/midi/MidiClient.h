// The program's MIDI client on a real MIDI system (ALSA sequencer or JACK,
// through RtMidi): input ports on every source, output ports towards every
// destination, and the client's own virtual destination and source.
// No RtMidi exception leaves this class: failures are logged once and the
// call reports false or an empty list.
#pragma once

#include "platform/midi/MidiBackend.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtMidiIn;
class RtMidiOut;

namespace platform::midi {

class MidiClient {
public:
    explicit MidiClient(Backend backend, std::string clientName = "VELM MIDI");
    ~MidiClient();
    MidiClient(const MidiClient&) = delete;
    MidiClient& operator=(const MidiClient&) = delete;

    Backend backend() const { return backend_; }
    const std::string& clientName() const { return clientName_; }

    // A destination that other programs send to; what arrives is dropped.
    bool openVirtualDestination(const std::string& name);
    // A source that other programs listen to; fed by sendFromVirtualSource.
    bool openVirtualSource(const std::string& name);
    bool sendFromVirtualSource(const unsigned char* bytes, size_t n);

    // Names of the sources of other clients.
    std::vector<std::string> listSources();
    // Opens an input port named portName on every source of another client
    // (what arrives is dropped); returns the sources' names.
    std::vector<std::string> connectSources(const std::string& portName);

    // Port names of the destinations: other clients' in the system's order,
    // then our virtual destination last. Our other ports are left out.
    std::vector<std::string> listDestinations();
    // Lists the destinations again and opens an output port named portName
    // towards each; send() then addresses them by their index in the list.
    // Connections to destinations still listed are kept.
    std::vector<std::string> connectDestinations(const std::string& portName);
    size_t destinationCount() const;
    // One message to destination index; false when the index is outside the
    // list or the system refused it. Safe from several threads.
    bool send(size_t index, const unsigned char* bytes, size_t n);

    // Clients other than ours that have ports (the closest thing to devices).
    std::vector<std::string> listDevices();

    // How many messages were given up because the server stopped taking
    // them (a JACK server that does not run its cycles).
    long refusedByServer() const { return refused_.load(); }

private:
    // Messages of one JACK output since its ring was last seen empty at a
    // new server cycle (see sendPaced).
    struct Burst {
        int count = 0;
        uint32_t frame = 0;   // the server cycle then
        bool stalled = false; // a wait for the server ran out: no more waits until it drains
    };
    struct Destination {
        std::string listed; // the backend's full name
        std::string name;   // port name shown to the user
        bool own = false;   // our virtual destination: data dropped there
        std::unique_ptr<RtMidiOut> out;
        std::unique_ptr<std::mutex> lock;
        Burst burst;
    };
    bool sendPaced(RtMidiOut& out, Burst& burst, const unsigned char* bytes, size_t n);
    struct Listed {
        std::string listed;
        PortName parts;
    };
    std::vector<Listed> listPorts(bool outputs);
    std::unique_ptr<RtMidiOut> newOut();
    // Ports about to go: their clients leave the server's graph first.
    void closeOutputPorts(const std::vector<RtMidiOut*>& outs);
    void closeInputPorts(const std::vector<RtMidiIn*>& ins);
    // After new connections (the destinations' full names).
    void waitOutCycles(const std::vector<std::string>& connected) const;
    std::unique_ptr<RtMidiIn> newIn();
    // The JACK library deleted our clients (their server ended and a client
    // was opened since): every RtMidi object of ours refers to freed memory.
    bool dropped() const;
    // Lets go of every RtMidi object without touching it (their destructors
    // would use the freed clients): a dropped client's only way out.
    void abandon();

    Backend backend_;
    std::string clientName_;
    std::string virtualDestName_, virtualSourceName_;
    std::unique_ptr<RtMidiIn> virtualDest_;
    std::unique_ptr<RtMidiOut> virtualSource_;
    std::mutex virtualSourceLock_;
    Burst virtualSourceBurst_;
    double period_ = 0; // a JACK cycle, seconds
    std::unique_ptr<RtMidiOut> lister_;
    std::unique_ptr<RtMidiIn> sourceLister_;
    std::vector<std::unique_ptr<RtMidiIn>> inputs_;
    std::vector<Destination> dests_;
    std::atomic<long> refused_{0};
    uint64_t epoch_ = 0; // jackClientsEpoch() when opened
};

} // namespace platform::midi
