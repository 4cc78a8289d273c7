/*
 * Sends peak and brain-switch levels to listeners, leaving out those that have not changed. Each
 * tick reads the FFT peaks, then asks for an evaluation of each source with a chosen switch and
 * reads its results. Values pass through one comparison against tables of what was last sent.
 * Those tables have no lock, so two ticks must not run at once.
 */
#include "studio/outputs/LevelPublisher.h"

#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/NQvelm.h"
#include "studio/shell/NQAppController.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <cmath>
#include <cstdio>

namespace studio {

namespace {

// Last value sent under each symbol: the eight peak symbols, then the count
// and frequency of every switch of every source. Written only by the tick.
float lastPeak[8];
// Indexed by source, then switch. The tables start at zero, so a first value of 0 is not sent.
float lastCount[10][9];
float lastFrequency[10][9];

// The reference points into a table above, so a send updates the memory for that symbol alone.
void sendIfChanged(const char* symbol, float value, float& lastSent)
{
    if (!levelChanged(value, lastSent))
        return;
    NQvelm::sharedNQvelm().sendNotificationX(symbol, static_cast<double>(value));
    lastSent = value;
    ++levelPublisherStats().levelsSent;
}

} // namespace

LevelPublisherStats& levelPublisherStats()
{
    static LevelPublisherStats stats;
    return stats;
}

// Switch 3 of source 7 gives "BS3F7" for frequency and "BS3V7" for count.
std::string switchSymbol(int n, int source, bool frequency)
{
    char s[32];
    std::snprintf(s, sizeof s, frequency ? "BS%dF%d" : "BS%dV%d", n, source);
    return s;
}

// Plain != would report NaN as changed on every tick.
bool levelChanged(float value, float lastSent)
{
    if (std::isnan(value) && std::isnan(lastSent))
        return false;
    return value != lastSent;
}

void needupdateNotification()
{
    if (PublishAllX.load() == 0)
        return;
    auto& fft = NQFFT::sharedNQFFT();
    const auto a = fft.peaks(0)[0], b = fft.peaks(1)[0], d = fft.peaks(2)[0], e = fft.peaks(3)[0];
    // A group that is switched off keeps its last sent values, so switching it on again sends only
    // what differs from them.
    if (LRVX.load()) {
        sendIfChanged("peakLV", a.value, lastPeak[0]);
        sendIfChanged("peakRV", b.value, lastPeak[1]);
    }
    if (LRFX.load()) {
        sendIfChanged("peakLF", a.frequency, lastPeak[2]);
        sendIfChanged("peakRF", b.frequency, lastPeak[3]);
    }
    if (LRV2X.load()) {
        sendIfChanged("peak2LV", d.value, lastPeak[4]);
        sendIfChanged("peak2RV", e.value, lastPeak[5]);
    }
    if (LRF2X.load()) {
        sendIfChanged("peak2LF", d.frequency, lastPeak[6]);
        sendIfChanged("peak2RF", e.frequency, lastPeak[7]);
    }
    for (int s = 0; s < 10; ++s) {
        bool on[9];
        bool any = false;
        // The |= does not short-circuit, so all nine flags are filled in for the loop below.
        for (int n = 0; n < 9; ++n)
            any |= on[n] = publishSwitch(n, s);
        if (!any)
            continue;
        // One request serves all switches of the source, and sources without a chosen switch cost
        // none.
        NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().waven3DBSQC(s);
        ++levelPublisherStats().evaluationRequests;
        // The local copy lets counts and frequencies come from a single read.
        const BrainSwitchResultBlock block = NQ3DSpectrum::resultBlock(s);
        for (int n = 0; n < 9; ++n) {
            if (!on[n])
                continue;
            sendIfChanged(switchSymbol(n, s, false).c_str(), block.count(n), lastCount[s][n]);
            sendIfChanged(switchSymbol(n, s, true).c_str(), block.frequency(n), lastFrequency[s][n]);
        }
    }
}

} // namespace studio
