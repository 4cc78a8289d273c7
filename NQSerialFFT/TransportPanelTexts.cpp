/*
 * Keeps the values a transport panel displays behind one mutex and hands them out as a copy, so a
 * view does not read them half changed. Free functions hold the arithmetic for battery level,
 * noise and cut-off; the class feeds them from the shared atomics, stores the results and then
 * calls the change hook. That hook runs after the mutex is released, because a listener that reads
 * the values back takes the same non-recursive mutex. One tick method stamps dates and battery,
 * another refreshes the device fields and runs the noise check while it is on.
 */
#include "NQSerialFFT/TransportPanelTexts.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/PortWatchdog.h"
#include "NQSerialFFT/TypeTextHere.h"

#include "engine/Decoders.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace studio {

std::atomic<int> setNoiseCheckX{0};
std::atomic<int> noiseCount{0};
std::atomic<float> setTextcutOffFrequncyX{40.0f};
std::atomic<float> FilterHCRatioXZ{0.3333f};
std::atomic<int> CutoffFNumberX{40}, CutoffFNumberOpenX{40};
std::atomic<int> BlueToothIOX{0};

float batteryLevel(bool oldFirmware, int32_t sample, double monitor, float threshold)
{
    // Old firmware: sample 512 gives 2 x 512 / 409.6 = 2.5, and 4096 reaches the cap of 20. With
    // threshold 1, sample 204 gives about 0.996 and shows 0.
    const float level = oldFirmware ? 2.0f * static_cast<float>(sample) / 409.6f : static_cast<float>(monitor);
    float shown = level > threshold ? level : 0.0f;
    if (shown > 20.0f)
        shown = 20.0f;
    return shown;
}

std::string batteryText(float level)
{
    char buf[32];
    // The sign is dropped, so a negative zero prints as 0.00 and not as -0.00.
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(std::fabs(level)));
    return buf;
}

NoiseResult noiseOfPeaks(const std::array<PeakReading, 4>& firstPeaks)
{
    NoiseResult r{0, 0.0};
    for (const auto& p : firstPeaks) {
        // The ends 48, 62 and 2 Hz are outside, 0 Hz is inside. Peaks of 120 microvolts at 55 Hz
        // and 80 at 1 Hz give noisy 1 and value 120; 300 at 10 Hz is ignored.
        const bool inBand = (p.hz > 48.0 && p.hz < 62.0) || (p.hz >= 0.0 && p.hz < 2.0);
        if (!inBand)
            continue;
        if (p.microvolts > 100.0)
            r.noisy = 1;
        if (p.microvolts > r.value)
            r.value = p.microvolts;
    }
    return r;
}

std::string noiseText(double value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", std::fabs(value));
    return buf;
}

int cutoffNumber(int rate, float ratio)
{
    // Adding 0.5 before truncating rounds a non-negative product to the nearest integer: 120 x
    // 0.3333 + 0.5 = 40.496 gives 40.
    return static_cast<int>(std::trunc(static_cast<float>(rate) * ratio + 0.5f));
}

bool startStampDue(long ploopNow, long ploopStartNow, int firstTime)
{
    return ploopNow < ploopStartNow + 300 && firstTime == 1;
}

// ---------------------------------------------------------------------------

TransportPanelTexts& TransportPanelTexts::sharedTransportPanelTexts()
{
    // Never destroyed: the transport's tick reaches it while the process exits.
    static TransportPanelTexts* instance = new TransportPanelTexts;
    return *instance;
}

void TransportPanelTexts::changed()
{
    // Calling an empty std::function throws, so the hook stays optional.
    if (changedHook)
        changedHook();
}

void TransportPanelTexts::sendText(HeaderItem item, const std::string& text)
{
    {
        std::lock_guard lock(mutex_);
        texts_[static_cast<int>(item)] = text;
    }
    changed();
}

std::string TransportPanelTexts::storedText(HeaderItem item) const
{
    std::lock_guard lock(mutex_);
    return texts_[static_cast<int>(item)];
}

void TransportPanelTexts::releaseAll()
{
    {
        std::lock_guard lock(mutex_);
        // Clears the recording's and the opened file's texts alike; the two date buffers and the
        // shown values stay.
        for (auto& t : texts_)
            t.clear();
    }
    changed();
}

void TransportPanelTexts::totalChannelNumber(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", n);
    sendText(HeaderItem::TotalChannelNumber, buf);
}

std::string TransportPanelTexts::gettotalchannelnumberTextStr() const
{
    // Comes from DeviceConfig and not from the text totalChannelNumber stored: a DeviceConfig of 3
    // reads "4".
    return std::to_string(DeviceConfig.load() + 1);
}

namespace {

void keepText(char (&into)[40], const std::string& s)
{
    const size_t n = std::min<size_t>(s.size(), sizeof into - 1);
    std::memcpy(into, s.data(), n);
    into[n] = '\0';
}

} // namespace

void TransportPanelTexts::NSStringToCX1(const std::string& s)
{
    std::lock_guard lock(mutex_);
    keepText(CstrS_, s);
    std::printf("NSStringToCX1 = %s\n", CstrS_);
    std::fflush(stdout);
}

void TransportPanelTexts::NSStringToCX2(const std::string& s)
{
    std::lock_guard lock(mutex_);
    keepText(CstrC_, s);
}

std::string TransportPanelTexts::getdataTimeTextStr() const
{
    std::lock_guard lock(mutex_);
    std::printf("getdataTimeTextStr = %s\n", CstrS_);
    std::fflush(stdout);
    // The returned string is built before the guard unlocks, so the buffer cannot change during
    // the copy.
    return CstrS_;
}

std::string TransportPanelTexts::getdataTimeTextStrX() const
{
    std::lock_guard lock(mutex_);
    std::printf("getdataTimeTextStrX = %s\n", CstrC_);
    std::fflush(stdout);
    return CstrC_;
}

std::string TransportPanelTexts::dateNow(const char* format) const
{
    return dateHook ? dateHook(format) : localDateText(format);
}

void TransportPanelTexts::startDateText(const std::string& date)
{
    // Locks the mutex itself, so it must stay outside the block below.
    NSStringToCX1(date);
    {
        std::lock_guard lock(mutex_);
        shown_.dateText = date;
    }
    changed();
}

void TransportPanelTexts::clearOpenedFileTexts()
{
    {
        std::lock_guard lock(mutex_);
        // Relies on the enum's order: DataTimeOpen is index 9 and the opened file's items run from
        // there to 16. A recording item added behind it would be emptied too.
        for (int i = static_cast<int>(HeaderItem::DataTimeOpen); i < kHeaderItems; ++i)
            texts_[i].clear();
    }
    changed();
}

std::string localDateText(const char* format)
{
    const std::time_t t = std::time(nullptr);
    std::tm tm {};
    localtime_r(&t, &tm);
    char buf[64];
    // %a and %p are the "C" locale's: the process keeps that locale.
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

void TransportPanelTexts::showBattery(float threshold, bool atStart)
{
    const bool old = oldBluetooth != 0;
    int32_t sample = 0;
    if (old) {
        // Takes the sample just before ploop, held at index 0 when ploop is 0; a start stamp reads
        // index 0 wherever ploop is.
        const long at = atStart ? 0 : std::max(0, ploop.load() - 1);
        sample = NQSerialPort::sharedNQSerialPort().getIntFromBuffer(0, at);
    }
    const float level = batteryLevel(old, sample, engine::batteryMonitor.load(), threshold);
    std::lock_guard lock(mutex_);
    shown_.battery = level;
    shown_.batteryText = batteryText(level);
}

void TransportPanelTexts::setCalendarDate()
{
    // Formatted once, so the shown texts and both buffers carry the same second.
    const std::string full = dateNow("%a %d/%m/%Y %I:%M:%S %p");
    {
        std::lock_guard lock(mutex_);
        shown_.currentText = setPauseX == 0 ? ": Current" : ": Stop";
    }
    // Clearing the flag below makes this a single stamp; later calls only update the battery until
    // a jump to the beginning or end sets the flag again.
    if (startStampDue(ploop, ploopStart, firsttimeSetCalander)) {
        // The playback clock's origin becomes now.
        {
            std::lock_guard lock(clockMutex);
            StartTimeDouble = mtimeatNewwaveAX();
        }
        {
            std::lock_guard lock(mutex_);
            shown_.dateText = full;
        }
        NSStringToCX1(full);
        std::printf("ploop<(ploopStart+300)) && firsttimeSetCalander\n");
        std::fflush(stdout);
        showBattery(1.0f, true);
        firsttimeSetCalander = 0;
    } else if (ploop > 0) {
        // The new firmware's threshold is higher here than at the stamp: a monitor value of 3.9
        // shows at the start but reads 0 afterwards.
        showBattery(oldBluetooth ? 1.0f : 4.0f, false);
    }
    {
        std::lock_guard lock(mutex_);
        shown_.dateTextC = full;
    }
    NSStringToCX2(full);
    changed();
}

void TransportPanelTexts::refreshTick()
{
    const int rate = setsamplingFnumber(TypeTextHere::sharedTypeTextHere().samplingModeXZ);
    const int cutoff = cutoffNumber(rate, FilterHCRatioX);
    {
        std::lock_guard lock(mutex_);
        shown_.deviceFields = SelectDevice == DevicePacket;
        // The numbers follow only while their flag is true; otherwise the last ones stay beside a
        // false flag.
        if (shown_.deviceFields) {
            shown_.samplingF = rate;
            shown_.cutoff = cutoff;
            CutoffFNumberX = cutoff;
            shown_.batteryWarning = WarningValue;
        }
        shown_.openedDeviceFields = BlueToothIOX == 1;
        if (shown_.openedDeviceFields) {
            shown_.samplingFOpen = SampleSpeed;
            shown_.cutoffOpen = cutoffNumber(SampleSpeed, FilterHCRatioXZ);
            CutoffFNumberOpenX = shown_.cutoffOpen;
        }
        // The second condition keeps the button up during the check, as setNoiseCheck asks for a
        // cut-off of 60, which is not below 49.
        shown_.noiseButton = setTextcutOffFrequncyA < 49.0f || setNoiseCheckX == 1;
        if (!shown_.deviceFields)
            shown_.noiseButton = false;
    }
    if (setNoiseCheckX == 1) {
        // noiseCheck stands first so the noise display is renewed on each tick, even when no
        // report is due. The count goes from 0 to 1 in the reporting tick, so reports lie at least
        // 31 ticks apart.
        if (noiseCheck() == 1 && noiseCount > 30) {
            if (showTooManyNoiseHook)
                showTooManyNoiseHook();
            noiseCount = 0;
        }
        ++noiseCount;
    }
    changed();
}

void TransportPanelTexts::sendWarningValue(float v)
{
    // refreshTick copies WarningValue into the shown state, so storing only the shown value would
    // be undone by a later tick.
    WarningValue = v;
    {
        std::lock_guard lock(mutex_);
        shown_.batteryWarning = v;
    }
    changed();
}

void TransportPanelTexts::setNoiseCheck(int on)
{
    // exchange tells a real switch from a repeated call. A second "on" would otherwise save the
    // check's own 60 as the cut-off to restore.
    const int was = setNoiseCheckX.exchange(on ? 1 : 0);
    auto& pane = PortSettings::sharedPortSettings();
    if (on && !was) {
        setTextcutOffFrequncyX = setTextcutOffFrequncyA.load();
        pane.setTextcutOffFrequncy(60.0f);
    } else if (!on && was) {
        pane.setTextcutOffFrequncy(setTextcutOffFrequncyX);
    }
    changed();
}

int TransportPanelTexts::noiseCheck()
{
    if (setNoiseCheckX == 0)
        return 0;
    // Without a hook the readings are all zero: 0 Hz lies in the band, but 0 microvolts gives no
    // noise and the text 0.0.
    std::array<PeakReading, 4> peaks{};
    if (peaksHook)
        peaks = peaksHook();
    const NoiseResult r = noiseOfPeaks(peaks);
    {
        std::lock_guard lock(mutex_);
        shown_.noise = r.value;
        shown_.noiseText = noiseText(r.value);
    }
    changed();
    return r.noisy;
}

TransportPanelTexts::Shown TransportPanelTexts::shown() const
{
    std::lock_guard lock(mutex_);
    return shown_;
}

} // namespace studio
