#include "platform/midi/MidiBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform::midi;

TEST(MidiBackend, PortNamesLoseClientAndNumbers)
{
    struct Case {
        Backend backend;
        const char* listed;
        const char* client;
        const char* port;
    } cases[] = {
        {Backend::Alsa, "Midi Through:Midi Through Port-0 14:0", "Midi Through", "Midi Through Port-0"},
        {Backend::Alsa, "VELM MIDI:VELM 130:0", "VELM MIDI", "VELM"},
        // A port whose own name ends in a word, not in numbers, keeps it.
        {Backend::Alsa, "Synth:Out 2", "Synth", "Out 2"},
        {Backend::Jack, "VELM MIDI-01:from VELM", "VELM MIDI-01", "from VELM"},
        {Backend::Jack, "probe:A 1:2", "probe", "A 1:2"},
        {Backend::Jack, "nocolon", "", "nocolon"},
    };
    for (const auto& c : cases) {
        const PortName n = splitPortName(c.backend, c.listed);
        EXPECT_EQ(n.client, c.client) << c.listed;
        EXPECT_EQ(n.port, c.port) << c.listed;
    }
}

TEST(MidiBackend, OwnClientsIncludeJacksNumberedCopies)
{
    EXPECT_TRUE(isOwnClient("VELM MIDI", "VELM MIDI"));
    EXPECT_TRUE(isOwnClient("VELM MIDI-03", "VELM MIDI"));
    EXPECT_FALSE(isOwnClient("VELM MIDI-x", "VELM MIDI"));
    EXPECT_FALSE(isOwnClient("VELM MIDIS", "VELM MIDI"));
    EXPECT_FALSE(isOwnClient("VELM", "VELM MIDI"));
}

TEST(MidiBackend, NothingAnswersMeansNone)
{
    ::setenv("JACK_DEFAULT_SERVER", "velm-no-such-server", 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    EXPECT_EQ(chooseBackend("/nonexistent/seq"), Backend::None);
    EXPECT_STREQ(backendName(Backend::None), "none");
}
