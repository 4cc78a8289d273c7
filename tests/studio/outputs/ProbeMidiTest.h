// A fixture for the MIDI setup engines: a JACK server of the test's own with a
// probe destination listed, and what the probe received.
#pragma once

#include "studio/outputs/MidiOutput.h"
#include "tests/support/MidiTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace velmtest {

// Arguments for the tests' QApplication.
inline int argc = 1;
inline char arg0[] = "test";
inline char* argv[] = {arg0, nullptr};

// The engines' MIDI client is the process's own: it goes before the test's
// JACK server does, or its ports would be unregistered from a dead server.
struct MidiClientOfThisServer {
    ~MidiClientOfThisServer() { studio::disposeMidiClient(); }
};

class ProbeMidiTest : public ::testing::Test {
protected:
    // Before the engine restarts its MIDI layer (ASSERT_NO_FATAL_FAILURE).
    void startProbe()
    {
        ASSERT_TRUE(jack_.running()) << jack_.log();
        probe_ = std::make_unique<MidiListener>("--virtual", "probe");
        ASSERT_TRUE(probe_->ready());
    }
    // After the restart: the probe's index among the listed ports.
    void findProbe()
    {
        const auto names = studio::strMIDIport();
        probe = int(std::find(names.begin(), names.end(), "probe") - names.begin());
        ASSERT_LT(probe, studio::findPortCountE.load());
    }
    std::vector<std::string> sent() { return probe_->drain(300); }
    // The note-ons among the lines.
    static std::vector<std::string> ons(const std::vector<std::string>& lines)
    {
        std::vector<std::string> v;
        for (const auto& l : lines)
            if (l[0] == '9')
                v.push_back(l);
        return v;
    }

    JackServer jack_;
    MidiClientOfThisServer client_;
    std::unique_ptr<MidiListener> probe_;
    int probe = -1;
};

} // namespace velmtest
