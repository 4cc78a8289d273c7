// The MIDI layer on real ports: a private JACK server, and the ALSA sequencer
// as well where its device opens. Every message is read back by midilisten.
#include "studio/outputs/MidiOutput.h"

#include "platform/midi/Synthesiser.h"
#include "studio/outputs/MidiSetupTables.h"
#include "studio/outputs/SetMIDI.h"
#include "tests/support/MidiTestKit.h"

#include "tests/studio/outputs/ProbeMidiTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace studio;
using platform::midi::Backend;

namespace {

// A fresh layer on a JACK server of the test's own, with a probe destination
// listed: index probe is where the probe listens.
class MidiLayer : public velmtest::ProbeMidiTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProbe());
        SetMIDI::sharedSetMIDI()->sendsetMIDIRestart();
        ASSERT_NO_FATAL_FAILURE(findProbe());
    }
};

} // namespace

TEST_F(MidiLayer, ProbeIsListedAndNotesReachIt)
{
    const auto names = strMIDIport();
    ASSERT_GE(names.size(), 24u);
    const int n = findPortCountE.load();
    EXPECT_EQ(names[size_t(n - 1)], "VELM") << "our own destination is last";
    EXPECT_EQ(names[size_t(n)], "VELM") << "past the list";

    MidiOutOn(60, 64, 0, 0, probe, 0);
    EXPECT_EQ(sentSoFar(), std::vector<std::string>{"90 3C 40"});
    MidiOutOn(60, 64, 0, 0, n, 0);     // the synthesiser's index: no port
    MidiOutOn(60, 64, 0, 0, n + 5, 0); // past the list
    MidiOutOn(60, 64, 0, 0, -1, 0);
    EXPECT_TRUE(sentSoFar().empty());
}

TEST_F(MidiLayer, LastIndexAlsoLeavesThroughFromVELM)
{
    velmtest::MidiListener fromVelm("--source", "from VELM");
    ASSERT_TRUE(fromVelm.ready());
    velmtest::settleJackConnections();
    MidiOutOn(62, 70, 0, 1, findPortCountE.load() - 1, 0);
    EXPECT_EQ(fromVelm.readLine(), "91 3E 46");
    MidiOutOn(62, 70, 0, 1, probe, 0);
    EXPECT_EQ(probe_->readLine(), "91 3E 46");
    EXPECT_TRUE(fromVelm.drain(200).empty()) << "other indexes stay off \"from VELM\"";
}

TEST_F(MidiLayer, ValuesAreClampedNeverRefused)
{
    struct Case {
        int note, velocity, channel;
        const char* bytes;
    } cases[] = {
        {200, 64, 0, "90 7F 40"}, {60, -5, 0, "90 3C 00"}, {60, 64, 16, "9F 3C 40"}, {60, 64, -1, "90 3C 40"},
    };
    for (const auto& c : cases) {
        MidiOutOn(c.note, c.velocity, 0, c.channel, probe, 0);
        EXPECT_EQ(probe_->readLine(), c.bytes) << c.note << " " << c.velocity << " " << c.channel;
    }
    MidiOutOff(-3, 0, 2, probe, 0);
    EXPECT_EQ(probe_->readLine(), "82 00 00");
}

TEST_F(MidiLayer, ControllerMessagesAreSentAndPrinted)
{
    ::testing::internal::CaptureStdout();
    MidiCprogram(5, 0, 2, probe, 0);
    MidiControlChange(7, 64, 0, 0, probe, 0);
    MidiCpitch(300, 0, 3, probe, 0);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "C2 05 \nB0 07 40 \nE3 00 7F \n");
    EXPECT_EQ(sentSoFar(), (std::vector<std::string>{"C2 05", "B0 07 40", "E3 00 7F"}));
}

TEST_F(MidiLayer, ChangedNotesOnlyForms)
{
    // Short notes: slot 0 plays a repeated note once, slot 10 every time.
    MidiOutOnOff(60, 90, 3, 0, probe, 0, 0);
    MidiOutOnOff(60, 90, 3, 0, probe, 0, 0);
    EXPECT_EQ(sentSoFar(), (std::vector<std::string>{"90 3C 5A", "80 3C 00"}));
    MidiOutOnOff(60, 90, 3, 0, probe, 10, 0);
    MidiOutOnOff(60, 90, 3, 0, probe, 10, 0);
    EXPECT_EQ(sentSoFar(), (std::vector<std::string>{"90 3C 5A", "80 3C 00", "90 3C 5A", "80 3C 00"}));

    // Off-on: the remembered note goes off, the new one on.
    MidiOutOffOn(60, 80, 3, 0, probe, 1, 0);
    EXPECT_EQ(sentSoFar(), (std::vector<std::string>{"80 00 00", "90 3C 50"}));
    MidiOutOffOn(64, 80, 3, 0, probe, 1, 0);
    EXPECT_EQ(sentSoFar(), (std::vector<std::string>{"80 3C 00", "90 40 50"}));
    MidiOutOffOn(64, 80, 3, 0, probe, 1, 0);
    EXPECT_TRUE(sentSoFar().empty());

    // Every time (slot 11) switches off the note of slot 1 and keeps the new one there.
    MidiOutOffOn(67, 80, 3, 0, probe, 11, 0);
    EXPECT_EQ(sentSoFar(), (std::vector<std::string>{"80 40 00", "90 43 50"}));
    EXPECT_EQ(lastMidiNote(3, 0, probe, 1), 67);
}

TEST_F(MidiLayer, LastNotesOfDistantSetupsAndPortsDoNotAlias)
{
    // Setups past 7 and slots past 2 once shared cells with other ports.
    MidiOutOffOn(50, 80, 100, 5, probe, 9, 0);
    MidiOutOffOn(70, 80, 0, 5, probe + 1, 0, 0);
    EXPECT_EQ(lastMidiNote(100, 5, probe, 9), 50);
    EXPECT_EQ(lastMidiNote(0, 5, probe + 1, 0), 70);
    EXPECT_EQ(lastMidiNote(100, 5, probe + 1, 9), 0);
    sentSoFar();
    MidiOutOffOn(50, 80, 100, 5, probe, 9, 0);
    EXPECT_TRUE(sentSoFar().empty());
}

TEST_F(MidiLayer, RestartClearsTheLastNotes)
{
    MidiOutOffOn(50, 80, 1, 0, probe, 0, 0);
    ASSERT_EQ(lastMidiNote(1, 0, probe, 0), 50);
    SetMIDI::sharedSetMIDI()->sendsetMIDIRestart();
    EXPECT_EQ(lastMidiNote(1, 0, probe, 0), 0);
    EXPECT_EQ(runMIDI.load(), 1);
    // A second mainMidi without a restart changes nothing.
    MidiOutOffOn(50, 80, 1, 0, probe, 0, 0);
    mainMidi();
    EXPECT_EQ(lastMidiNote(1, 0, probe, 0), 50);
}

// A changed-notes-only slot forgets its note once the note was ended, so the
// setup plays the same note again when it plays again.
TEST_F(MidiLayer, EndedNotesAreForgottenByTheChangedOnlySlots)
{
    MIDIportX[1] = probe;
    MIDIchannelX[1] = 0;
    struct End {
        const char* how;
        void (*end)();
    } ends[] = {
        {"every note ended (quit, restart)", [] { releaseAllMidiNotes(); }},
        {"the setup's notes shut down", [] {
             SetupNX = 1;
             SetMIDI::sharedSetMIDI()->sendMidiShutDown();
             SetupNX = 0;
         }},
        {"the setup stopped playing", [] { releaseMidiNotes(NoteOwner::PeakEngine, nullptr, nullptr); }},
    };
    using Play = int (*)(int, int, int, int, int, int, int, NoteOwner);
    const Play forms[] = {MidiOutOnOff, MidiOutOffOn};
    for (Play play : forms)
        for (const End& e : ends) {
            SCOPED_TRACE(e.how);
            play(55, 90, 1, 0, probe, 0, 0, NoteOwner::PeakEngine);
            ASSERT_EQ(ons(sentSoFar()), std::vector<std::string>{"90 37 5A"});
            e.end();
            sentSoFar();
            play(55, 90, 1, 0, probe, 0, 0, NoteOwner::PeakEngine);
            EXPECT_EQ(ons(sentSoFar()), std::vector<std::string>{"90 37 5A"}) << "the note is played again";
            releaseAllMidiNotes();
            sentSoFar();
        }
}

// The destinations listed again, or MIDI reset, while an engine plays: the
// client is out of the table meanwhile, and what the engine sends then goes
// out after, in its order.
TEST_F(MidiLayer, NotesSentWhileTheClientIsAwayAllArriveInOrder)
{
    struct Away {
        const char* what;
        int times;
        void (*run)();
    } aways[] = {
        {"the ports listed", 20, [] { listMidiDestinations(); }},
        {"Reset MIDI", 3, [] { SetMIDI::sharedSetMIDI()->sendsetMIDIRestart(); }},
    };
    for (const Away& away : aways) {
        SCOPED_TRACE(away.what);
        std::atomic<bool> busy{true};
        std::atomic<int> sentCount{0};
        // The layer holds up to 16384 messages while the client is away and
        // drops the rest; on a loaded machine the client may stay away for
        // many seconds, so the engine sends fewer than that in all.
        constexpr int kMostSent = 12000;
        std::thread engine([&] {
            while ((busy.load() || sentCount.load() == 0) && sentCount.load() < kMostSent) {
                const int k = sentCount.load();
                MidiOutOn(k % 128, 1 + k / 128 % 126, 0, 0, probe, 0);
                sentCount = k + 1;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        ::testing::internal::CaptureStdout();
        for (int i = 0; i < away.times; ++i)
            away.run();
        ::testing::internal::GetCapturedStdout();
        busy = false;
        engine.join();
        // A reset also ends the notes sounding: only the engine's note-ons count.
        const auto lines = ons(sentSoFar());
        ASSERT_EQ(int(lines.size()), sentCount.load());
        for (int k = 0; k < sentCount.load(); ++k) {
            char expected[16];
            std::snprintf(expected, sizeof expected, "90 %02X %02X", k % 128, 1 + k / 128 % 126);
            ASSERT_EQ(lines[size_t(k)], expected) << "message " << k;
        }
        releaseAllMidiNotes();
        sentSoFar();
    }
}

TEST_F(MidiLayer, SynthesiserPlaysWhenTheSetupAsks)
{
    platform::midi::Synthesiser* synth = midiSynthesiser();
    ASSERT_NE(synth, nullptr);
    const int n = findPortCountE.load();
    UseQTMIDIX[4] = 0;
    MidiOutOn(60, 100, 4, 0, probe, 1);
    EXPECT_EQ(probe_->readLine(), "90 3C 64");
    EXPECT_EQ(synth->activeVoices(), 0) << "a setup without the synthesiser switch";
    MidiOutOn(60, 100, 4, 0, n, 0);
    EXPECT_EQ(synth->activeVoices(), 0) << "useSynth 0 never reaches it";
    MidiOutOn(60, 100, 4, 0, n, 1);
    EXPECT_GT(synth->activeVoices(), 0) << "the synthesiser's own index";
    UseQTMIDIX[4] = 1;
    MidiOutOn(64, 100, 4, 1, probe, 1);
    EXPECT_EQ(probe_->readLine(), "91 40 64") << "and still to the destination";
    UseQTMIDIX[4] = 0;
}

TEST(MidiLayerHelpers, TextsAndClock)
{
    EXPECT_EQ(strCompX("VELM", "VELM"), 1);
    EXPECT_EQ(strCompX("VELM", "VELM MIDI"), 0);
    EXPECT_EQ(strCompX("", ""), 1);
    const double a = mtimeatMIDIs(), b = mtimeatMIDIs();
    EXPECT_GE(b, a);
}

TEST(MidiLayerWithoutBackend, OneLineAndSendsGoNowhere)
{
    ::setenv("JACK_DEFAULT_SERVER", "velm-no-such-server", 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    if (platform::midi::chooseBackend() != Backend::None)
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    ::testing::internal::CaptureStdout();
    mainMidi();
    SetMIDI::sharedSetMIDI()->setGetOutMIDIPort();
    MidiOutOn(60, 64, 0, 0, 0, 0);
    MidiOutOn(60, 64, 0, 0, 0, 1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("no MIDI backend\n"), std::string::npos);
    EXPECT_EQ(out.find("Destinations"), std::string::npos);
    EXPECT_EQ(findPortCountE.load(), 0);
    EXPECT_EQ(runMIDI.load(), 1);

    // The synthesiser still plays (index 0 is its index with no destination).
    platform::midi::Synthesiser* synth = midiSynthesiser();
    ASSERT_NE(synth, nullptr);
    std::vector<float> l(4410), r(4410);
    synth->render(l.data(), r.data(), 4410);
    float peak = 0;
    for (float x : l)
        peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.0f);
}

namespace {

// The clients that come and go on a JACK server, in order, as another client
// of it hears them: "+name" and "-name".
class ClientsHeard {
public:
    ClientsHeard()
    {
        client_ = jack_client_open("velm-test-clients", JackNoStartServer, nullptr);
        if (!client_)
            return;
        jack_set_client_registration_callback(client_, heard, this);
        // Only an active client hears of others.
        if (jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    ~ClientsHeard()
    {
        if (client_)
            jack_client_close(client_);
    }
    bool listening() const { return client_ != nullptr; }
    std::vector<std::string> events()
    {
        std::lock_guard lock(m_);
        return events_;
    }

private:
    static void heard(const char* name, int registered, void* self)
    {
        auto* h = static_cast<ClientsHeard*>(self);
        std::lock_guard lock(h->m_);
        h->events_.push_back((registered ? "+" : "-") + std::string(name));
    }
    jack_client_t* client_ = nullptr;
    std::mutex m_;
    std::vector<std::string> events_;
};

} // namespace

// Each JACK client opened while the process holds none starts a thread of the
// JACK library's, which the library frees under it when the thread has not
// begun within a second (a crash on a stalled machine): MIDI's start opens one
// such client, and holds it until the MIDI client and its ports are open.
TEST(MidiLayerStart, HoldsItsFirstJackClientUntilTheMidiClientIsOpen)
{
    velmtest::JackServer jack;
    ASSERT_TRUE(jack.running()) << jack.log();
    velmtest::MidiClientOfThisServer midi;
    ClientsHeard clients;
    ASSERT_TRUE(clients.listening());
    ::testing::internal::CaptureStdout();
    SetMIDI::sharedSetMIDI()->sendsetMIDIRestart();
    ::testing::internal::GetCapturedStdout();
    const auto isMidiClient = [](const std::string& e) {
        return e[0] == '+' && platform::midi::isOwnClient(e.substr(1), "VELM MIDI");
    };
    std::vector<std::string> events;
    for (int i = 0; i < 3000; ++i) {
        events = clients.events();
        if (std::any_of(events.begin(), events.end(), isMidiClient))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string all;
    for (const auto& e : events)
        all += e + " ";
    const auto built = std::find_if(events.begin(), events.end(), isMidiClient);
    ASSERT_NE(built, events.end()) << all;
    ASSERT_FALSE(events.empty());
    const std::string first = events.front().substr(1);
    EXPECT_EQ(std::find(events.begin(), built, "-" + first), built)
        << "the first client, " << first << ", left before the MIDI client opened: " << all;
}
