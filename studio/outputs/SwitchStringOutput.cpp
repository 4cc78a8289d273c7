/*
 * Builds one tick's serial text from the brain-switch counts and writes it to the port. The tick
 * sends the reports that are switched on, then takes a copy of the switch settings and reads the
 * counts. switchStrings turns both into an ordered list of texts without touching the port, and
 * BSCondition decides between a switch's main and else text.
 */
#include "studio/outputs/SwitchStringOutput.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/outputs/SerialReports.h"


namespace studio {

int BSCondition(int code, float c, int v)
{
    const float x = static_cast<float>(v);
    static constexpr float kTolerance[5] = {1.0f, 2.0f, 5.0f, 10.0f, 20.0f};
    switch (code) {
    case 0: return c == x;
    case 1: return c != x;
    case 2: return c > x;
    case 3: return c < x;
    case 4: return c >= x;
    case 5: return c <= x;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: {
        const float t = kTolerance[code - 6];
        // Both ends are excluded: code 6 with v = 10 has tolerance 1, so 9.5 holds while 9 and 11
        // fail.
        return c - t < x && x < c + t;
    }
    default: return -1;
    }
}

std::vector<std::string> switchStrings(const SerialSwitchSettings& settings, const SwitchCounts& counts)
{
    std::vector<std::string> out;
    for (int s = 0; s < 10; ++s)
        for (int n = 0; n < 9; ++n) {
            const SerialSwitchSetting& w = settings[s][n];
            // A code outside 0..10 silences the switch completely, so its else string is not
            // written either.
            if (w.condition < 0 || w.condition > 10)
                continue;
            // With send at 0 the test is skipped and the else branch still applies, so such a
            // switch can write its else string on every tick.
            if (w.send != 0 && BSCondition(w.condition, counts[s][n], w.value) == 1)
                out.push_back(w.text);
            else if (w.elseOn == 1)
                out.push_back(w.elseText);
        }
    return out;
}

void readSwitchCounts(SwitchCounts& out)
{
    for (int s = 0; s < 10; ++s) {
        const BrainSwitchResultBlock b = NQ3DSpectrum::resultBlock(s);
        for (int n = 0; n < 9; ++n)
            out[s][n] = b.count(n);
    }
}

void needupdateSerialOutNotification()
{
    // The shared controller's first use applies the start-up values (and
    // with them every one-time reset of the output).
    NQAppController::sharedNQAppController();
    // The output switch is tested only after the controller exists, because creating it applies
    // the start-up values.
    if (SerialOutX.load() == 0)
        return;
    const int format = OptionOutputFormatX.load();
    if (OptionOutputSendRawdataX.load())
        SerialReports::OutputSendRawdata(format);
    if (OptionOutputSendCoherenceX.load())
        SerialReports::OutputSendCoherence(format);
    if (OptionOutputSendLRCoherenceX.load())
        SerialReports::OutputSendLRCoherence(format, OptionBrainRhythmFormatX.load());
    static thread_local SerialSwitchSettings settings;
    static thread_local SwitchCounts counts;
    copySerialSwitchSettings(settings);
    readSwitchCounts(counts);
    auto& port = NQSerialPort::sharedNQSerialPort();
    for (const std::string& text : switchStrings(settings, counts))
        port.sendSerialOutBS(text);
}

} // namespace studio
