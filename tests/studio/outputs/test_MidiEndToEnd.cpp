// The whole road on real ports: eegsim's 10 Hz (CH1) and 20 Hz (CH2) read by
// velmstudio in velmhost, menus driven as a person would, the MIDI read back
// from "from VELM" on a private JACK server.
#include "tests/support/EegsimProcess.h"
#include "tests/support/MidiTestKit.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

class MidiEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "velmhost needs a display";
        jack_ = std::make_unique<velmtest::JackServer>();
        ASSERT_TRUE(jack_->running()) << jack_->log();
        devices_ = std::make_unique<velmtest::DeviceFolder>();
        ASSERT_EQ(velmtest::spawnEegsim({"--kind", "0", "--dir", devices_->path, "--name", "Wendr1", "--channels",
                                         "10:50;20:30"},
                                        sim_, simOut_),
                  0);
        ASSERT_FALSE(velmtest::readFirstLine(simOut_).empty());
    }
    void TearDown() override
    {
        if (sim_ > 0) {
            ::kill(sim_, SIGTERM);
            ::waitpid(sim_, nullptr, 0);
            ::close(simOut_);
        }
    }
    // Runs velmhost on the studio composition with the menus and controls
    // given and a listener on "from VELM" (it waits for the source); fills
    // printed and heard.
    void run(std::vector<std::string> menus, const char* seconds, std::vector<std::string> controls = {})
    {
        int listenOut = -1;
        const pid_t listener = velmtest::spawnWithPipe(
            {VELM4_BINARY_DIR "/bin/midilisten", "--source", "from VELM", "--seconds", "20"}, listenOut);
        ASSERT_GT(listener, 0);
        std::vector<std::string> args{VELM4_BINARY_DIR "/bin/velmhost",
                                      VELM4_SOURCE_DIR "/host/compositions/studio.json",
                                      "--plugins",
                                      VELM4_BINARY_DIR "/plugins",
                                      "--device-dir",
                                      devices_->path,
                                      "--seconds",
                                      seconds,
                                      "--no-window"};
        for (auto& m : menus) {
            args.push_back("--menu");
            args.push_back(m);
        }
        for (auto& c : controls) {
            args.push_back("--control");
            args.push_back(c);
        }
        int hostOut = -1;
        const pid_t host = velmtest::spawnWithPipe(args, hostOut);
        ASSERT_GT(host, 0);
        printed = velmtest::readAll(hostOut);
        int status = 0;
        ::waitpid(host, &status, 0);
        ::close(hostOut);
        // What the host sent last reaches the listener a server cycle later.
        platform::midi::waitJackCycles(3, 5.0);
        ::kill(listener, SIGTERM);
        heard = linesOf(velmtest::readAll(listenOut));
        ::waitpid(listener, nullptr, 0);
        ::close(listenOut);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed.substr(0, 2000);
    }
    bool heardLine(const std::string& line) const
    {
        return std::find(heard.begin(), heard.end(), line) != heard.end();
    }
    // What is not a note-off, for the failure messages.
    std::string notes() const
    {
        std::string s;
        for (const auto& l : heard)
            if (l.compare(0, 1, "8") != 0 && s.size() < 600)
                s += l + "\n";
        return s;
    }

    std::unique_ptr<velmtest::JackServer> jack_;
    std::unique_ptr<velmtest::DeviceFolder> devices_;
    pid_t sim_ = -1;
    int simOut_ = -1;
    std::string printed;
    std::vector<std::string> heard;
};

} // namespace

TEST_F(MidiEndToEnd, PeakPresetFivePlaysTheBandPeaksOfTwoChannels)
{
    // The first preset (off) opens the pane and builds MIDI; preset 5 at 5 s.
    run({"MIDI/Simple MIDI Play/OFF", "MIDI/Simple MIDI Play/5@5"}, "9");
    EXPECT_NE(printed.find("C0 00 \n"), std::string::npos);
    EXPECT_NE(printed.find("C1 01 \n"), std::string::npos);
    // Note = trunc(30 + (f - 2) * 60 / 38), velocity 127 (the value window is 0..3).
    EXPECT_TRUE(heardLine("90 2A 7F") || heardLine("90 2B 7F")) << notes();
    EXPECT_TRUE(heardLine("91 39 7F") || heardLine("91 3A 7F")) << notes();
    EXPECT_TRUE(heardLine("C0 00"));
}

TEST_F(MidiEndToEnd, RhythmPushPlaysTheBandsOfTwoChannels)
{
    // Both setups play bands 1..8 on channels 1..8; the tab's "CH 9-16" moves
    // the shown setup 1 to channels 9..16, so that each note says its setup.
    run({"Outputs/Send Brain Rhythm to Phone"}, "7", {"Preferences/CH 9-16@1"});
    // Every 0.1 s eight note-ons of setup 1 (CH1), then eight of setup 2
    // (CH2): from the first note on channel 9 on, runs of one setup's notes.
    auto ofSetup1 = [](const std::string& on) { return std::stoi(on.substr(1, 1), nullptr, 16) >= 8; };
    std::vector<std::vector<std::string>> groups;
    bool moved = false;
    for (const auto& l : heard) {
        if (l.size() != 8 || l[0] != '9')
            continue;
        const bool setup1 = ofSetup1(l);
        moved = moved || setup1;
        if (!moved)
            continue;
        if (groups.empty() || ofSetup1(groups.back()[0]) != setup1)
            groups.emplace_back();
        groups.back().push_back(l);
    }
    // The click may fall while the engine sends setup 1's group: that tick is
    // left out.
    groups.erase(groups.begin(), groups.begin() + std::min<size_t>(2, groups.size()));
    ASSERT_GE(groups.size(), 10u) << notes();
    // The band of the highest note as its status byte; empty while every band
    // is silent (the analysis still filling its window, or the device between
    // two reads).
    auto loudest = [](const std::vector<std::string>& g) {
        size_t best = 0;
        for (size_t b = 1; b < g.size(); ++b)
            if (std::stoi(g[b].substr(3, 2), nullptr, 16) > std::stoi(g[best].substr(3, 2), nullptr, 16))
                best = b;
        return std::stoi(g[best].substr(3, 2), nullptr, 16) > 0 ? g[best].substr(0, 2) : std::string();
    };
    int sounding[2] = {0, 0};
    // The last run may be cut by the end of the run.
    for (size_t k = 0; k + 1 < groups.size(); ++k) {
        const auto& g = groups[k];
        const bool setup1 = ofSetup1(g[0]);
        // A lost note shortens a run; a lost group joins two of the other
        // setup's into one run of 16.
        ASSERT_EQ(g.size(), 8u) << "group " << k << " of setup " << (setup1 ? 1 : 2) << "\n" << notes();
        for (size_t b = 0; b < 8; ++b)
            EXPECT_EQ(g[b].substr(0, 2), "9" + std::string(1, "0123456789ABCDEF"[b + (setup1 ? 8 : 0)]))
                << "band " << b + 1 << " of group " << k;
        const std::string band = loudest(g);
        if (band.empty())
            continue;
        ++sounding[setup1 ? 0 : 1];
        if (setup1)
            EXPECT_EQ(band, "9B") << "10 Hz: band 4 of CH1";
        else
            EXPECT_EQ(band, "95") << "20 Hz: band 6 of CH2";
    }
    EXPECT_GE(sounding[0], 5) << notes();
    EXPECT_GE(sounding[1], 5) << notes();
}

TEST_F(MidiEndToEnd, QuittingEndsEveryNoteThatSounds)
{
    // The rhythm push leaves each band's note-on sounding; peak preset 5
    // switches each note off only when the next one comes.
    run({"Outputs/Send Brain Rhythm to Phone", "MIDI/Simple MIDI Play/OFF", "MIDI/Simple MIDI Play/5@2"}, "5");
    // A key sounds from its note-on until a note-off of it (or a note-on
    // with velocity 0) on the same channel.
    std::set<std::string> sounding;
    int ons = 0;
    for (const auto& l : heard) {
        if (l.size() != 8 || (l[0] != '9' && l[0] != '8'))
            continue;
        const std::string key = l.substr(1, 4);
        if (l[0] == '9' && l.substr(6) != "00") {
            sounding.insert(key);
            ++ons;
        } else {
            sounding.erase(key);
        }
    }
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](const std::string& l) { return l.rfind("90 2", 0) == 0; }))
        << "the peak setups played";
    EXPECT_GT(ons, 100) << notes();
    std::string left;
    for (const auto& k : sounding)
        left += k + "\n";
    EXPECT_TRUE(sounding.empty()) << "still sounding (channel, key):\n" << left;
}
