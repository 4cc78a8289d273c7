/*
 * Checks that a synthesiser is silent until played, fades after release, stays under its limiter's
 * ceiling and survives a missing sound font, then drives the limiter alone with hand-placed peaks.
 * Rendered audio lands in separate left and right buffers, which the two helpers reduce to a level
 * or a peak for comparison. The tests that expect sound need the default sound font to load.
 */
#include "platform/midi/PeakLimiter.h"
#include "platform/midi/Synthesiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace platform::midi;

namespace {
// Sums in double so long buffers lose little precision; an empty buffer gives 0 instead of
// dividing by zero.
float rms(const std::vector<float>& v)
{
    double s = 0;
    for (float x : v)
        s += double(x) * x;
    return v.empty() ? 0.0f : float(std::sqrt(s / double(v.size())));
}

float peak(const std::vector<float>& v)
{
    float p = 0;
    for (float x : v)
        p = std::max(p, std::fabs(x));
    return p;
}
} // namespace

TEST(Synthesiser, NoteSoundsAndDecaysAfterNoteOff)
{
    Synthesiser synth;
    ASSERT_TRUE(synth.valid());
    ASSERT_EQ(synth.loadSoundFont(), 0) << Synthesiser::defaultSoundFont();
    const int block = int(synth.sampleRate() / 10); // 100 ms
    std::vector<float> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));

    synth.render(l.data(), r.data(), block);
    EXPECT_LT(peak(l), 1e-6f) << "silence before any note";

    synth.programChange(0, 0);
    synth.noteOn(0, 60, 100);
    synth.render(l.data(), r.data(), block);
    const float sounding = rms(l) + rms(r);
    EXPECT_GT(sounding, 1e-3f);
    EXPECT_GT(synth.activeVoices(), 0);

    synth.noteOn(0, 60, 0); // velocity 0 is the note off
    // Overwritten each round, so only the last 100 ms block is compared: it must be below a
    // twentieth of the sounding level, about 26 dB down.
    float after = sounding;
    for (int i = 0; i < 20; ++i) { // two seconds of release
        synth.render(l.data(), r.data(), block);
        after = rms(l) + rms(r);
    }
    EXPECT_LT(after, sounding / 20);
}

TEST(Synthesiser, LoudChordStaysUnderTheCeiling)
{
    Synthesiser synth;
    ASSERT_EQ(synth.loadSoundFont(), 0);
    // 16 channels with 20 notes each make 320 note-ons at full velocity.
    for (int ch = 0; ch < 16; ++ch) {
        synth.controlChange(ch, 7, 127);
        for (int n = 36; n < 96; n += 3)
            synth.noteOn(ch, n, 127);
    }
    std::vector<float> l(4096), r(4096);
    synth.render(l.data(), r.data(), 4096);
    EXPECT_LE(std::max(peak(l), peak(r)), PeakLimiter().ceiling() + 1e-6f);
    // Without this lower bound, plain silence would pass the ceiling check.
    EXPECT_GT(peak(l), 0.1f);
}

TEST(Synthesiser, MissingSoundFontFailsAndStaysSilent)
{
    Synthesiser synth;
    EXPECT_NE(synth.loadSoundFont("/nonexistent/none.sf2"), 0);
    EXPECT_FALSE(synth.hasSoundFont());
    synth.noteOn(0, 60, 100);
    std::vector<float> l(1024), r(1024);
    synth.render(l.data(), r.data(), 1024);
    EXPECT_LT(peak(l) + peak(r), 1e-6f);
}

TEST(PeakLimiter, HoldsPeaksAndRecovers)
{
    PeakLimiter lim(1000.0f, 0.5f);
    std::vector<float> l(200, 0.1f), r(200, 0.1f);
    // A peak of 4.0 needs a gain of 0.125 to fit under 0.5.
    l[10] = 4.0f;
    r[11] = -3.0f;
    l[12] = std::nanf("");
    lim.process(l.data(), r.data(), 200);
    for (int i = 0; i < 200; ++i) {
        EXPECT_LE(std::fabs(l[size_t(i)]), 0.5f + 1e-6f) << i;
        EXPECT_LE(std::fabs(r[size_t(i)]), 0.5f + 1e-6f) << i;
    }
    EXPECT_EQ(l[12], 0.0f);
    EXPECT_LT(l[13], 0.1f) << "gain still down just after the peak";
    EXPECT_NEAR(l[199], 0.1f, 0.01f) << "recovered within a few release times";
}
