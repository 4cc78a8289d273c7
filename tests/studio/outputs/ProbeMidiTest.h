// A fixture for the MIDI layer and its setup engines: a JACK server of the
// test's own with a probe destination listed, what the probe received, and
// the checks both engines share.
#pragma once

#include "platform/appkit/Nib.h"
#include "studio/outputs/MidiOutput.h"
#include "studio/outputs/SetMIDI.h"
#include "tests/support/MidiTestKit.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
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

// The pane a nib builds, and the view that holds it (null where the nib
// does not load); the caller owns the view.
template <class Pane>
std::pair<QWidget*, Pane*> loadPaneNib(const char* nib)
{
    QWidget* view = platform::appkit::loadNibNamed(QString::fromLatin1(nib), nullptr);
    Pane* pane = nullptr;
    if (view)
        for (QObject* o : view->findChildren<QObject*>())
            if (!pane)
                pane = dynamic_cast<Pane*>(o);
    return {view, pane};
}

class ProbeMidiTest : public ::testing::Test {
protected:
    // The probe started, the engine's MIDI layer restarted by `restart` (what
    // it prints returned) and the probe found among the listed ports
    // (ASSERT_NO_FATAL_FAILURE).
    template <class Restart>
    void restartWithProbe(Restart&& restart, std::string* printed = nullptr)
    {
        ASSERT_NO_FATAL_FAILURE(startProbe());
        ::testing::internal::CaptureStdout();
        restart();
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (printed)
            *printed = out;
        ASSERT_NO_FATAL_FAILURE(findProbe());
    }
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
    // What the probe received of this thread's sends until now, without
    // waiting for a quiet time that a loaded machine may break: a marker
    // (note-off 127 on channel 16) sent last comes after all of it, as one
    // port keeps its messages in order.
    std::vector<std::string> sentSoFar()
    {
        studio::MidiOutOff(127, 0, 15, probe, 0);
        std::vector<std::string> lines;
        for (std::string l; (l = probe_->readLine(60000)) != "8F 7F 00";) {
            if (l.empty()) {
                ADD_FAILURE() << "the marker never reached the probe";
                break;
            }
            lines.push_back(l);
        }
        return lines;
    }
    // The note-ons among the lines.
    static std::vector<std::string> ons(const std::vector<std::string>& lines)
    {
        std::vector<std::string> v;
        for (const auto& l : lines)
            if (l[0] == '9')
                v.push_back(l);
        return v;
    }


    // A setup engine's idle test: the solo flag, the current setup and one
    // switched-on setup (-1: none), and whether a tick has work then.
    struct WorkCase {
        int solo, current, on;
        bool work;
        const char* what;
    };
    // Each case set on the engine's globals and taken back; play-all with
    // setup 0 current afterwards.
    template <class Engine, class Solo, class Current, class On>
    static void expectWork(Engine& engine, Solo& solo, Current& current, On& on,
                           std::initializer_list<WorkCase> cases)
    {
        for (const WorkCase& c : cases) {
            solo = c.solo;
            current = c.current;
            if (c.on >= 0)
                on[size_t(c.on)] = 1;
            EXPECT_EQ(engine.hasWork(), c.work) << c.what;
            if (c.on >= 0)
                on[size_t(c.on)] = 0;
        }
        solo = 1;
        current = 0;
    }
    // Two document saves in a row: each arms one all-off (checked by
    // `afterAllOff(save)`), then the engine idles until the save ends.
    template <class Engine, class AfterAllOff>
    static void expectWorkAroundSaves(Engine& engine, AfterAllOff&& afterAllOff)
    {
        for (int save = 0; save < 2; ++save) {
            studio::startToSaveData = 1;
            EXPECT_TRUE(engine.hasWork()) << "the all-off of save " << save;
            engine.timerUpdate();
            afterAllOff(save);
            EXPECT_FALSE(engine.hasWork()) << "it waits while the save lasts";
            studio::startToSaveData = 0;
            EXPECT_TRUE(engine.hasWork()) << "after the save the all-off is armed again";
            engine.timerUpdate();
            EXPECT_FALSE(engine.hasWork());
        }
    }

    JackServer jack_;
    MidiClientOfThisServer client_;
    std::unique_ptr<MidiListener> probe_;
    int probe = -1;
};

} // namespace velmtest
