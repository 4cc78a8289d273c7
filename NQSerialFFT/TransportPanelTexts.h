// The transport panel's file texts, start-date stamp, battery display, device
// fields and mains-noise check: what the panel shows, kept without its
// controls. The panel (or the transport's tick) calls setCalendarDate and
// refreshTick; a view reads the shown values back.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace studio {

extern std::atomic<int> setNoiseCheckX;            // the noise check is on
extern std::atomic<int> noiseCount;                // ticks since the last noise report
extern std::atomic<float> setTextcutOffFrequncyX;  // cut-off kept while the check runs
extern std::atomic<float> FilterHCRatioXZ;         // committed filter ratio, 0.3333
extern std::atomic<int> CutoffFNumberX, CutoffFNumberOpenX;  // cut-offs shown, 40
extern std::atomic<int> BlueToothIOX;              // the opened file came from the wireless device

// --- pure rules ---
// Battery level shown: old firmware reads a record-buffer-0 sample, the new
// one the "bl" reply; at or below the threshold it shows 0, above 20 it shows 20.
float batteryLevel(bool oldFirmware, int32_t sample, double monitor, float threshold);
// "%.2f" in the "C" locale.
std::string batteryText(float level);
struct PeakReading {
    double microvolts;
    double hz;
};
struct NoiseResult {
    int noisy;     // some channel over 100 microvolt in the mains or slow-wave band
    double value;  // largest such peak (0 when none)
};
NoiseResult noiseOfPeaks(const std::array<PeakReading, 4>& firstPeaks);
std::string noiseText(double value);  // "%.1f"
// The local date now in a strftime format, in the "C" locale.
std::string localDateText(const char* format);
// trunc(rate x ratio + 0.5), formed in single precision.
int cutoffNumber(int rate, float ratio);
// The start stamp is due while ploop < ploopStart + 300 with the flag set.
bool startStampDue(long ploopNow, long ploopStartNow, int firstTime);

enum class HeaderItem {
    CurrentTimePoint, MaxTime, StartTime, Name, VELMversion, TotalChannelNumber, Info, Comment1, Comment2,
    DataTimeOpen, RecordingFiledataTimelengthOpen, NameOpen, VELMversionOpen, TotalChannelNumberOpen, InfoOpen,
    Comment1Open, Comment2Open,
};
inline constexpr int kHeaderItems = 17;

class TransportPanelTexts {
public:
    static TransportPanelTexts& sharedTransportPanelTexts();

    // The send...Text: actions and the stored texts.
    void sendText(HeaderItem item, const std::string& text);
    std::string storedText(HeaderItem item) const;
    void releaseAll();
    void totalChannelNumber(int n);
    std::string gettotalchannelnumberTextStr() const;

    // Start-date texts (40-byte buffers, cut to 39 characters).
    void NSStringToCX1(const std::string& s);
    void NSStringToCX2(const std::string& s);
    std::string getdataTimeTextStr() const;
    std::string getdataTimeTextStrX() const;

    // Date texts, start stamp and battery display.
    void setCalendarDate();
    // Going to the start: the date becomes the recording's start text.
    void startDateText(const std::string& date);
    // A new recording: the eight opened-file texts are emptied.
    void clearOpenedFileTexts();
    // Device fields and the noise check: one tick of the panel.
    void refreshTick();

    // Battery warning and noise.
    void sendWarningValue(float v);
    void setNoiseCheck(int on);
    int noiseCheck();

    // What the panel shows.
    struct Shown {
        std::string dateText, dateTextC, currentText;
        float battery = 0;
        std::string batteryText = "0.00";
        float batteryWarning = 5.1f;
        double noise = 0;
        std::string noiseText = "0.0";
        bool deviceFields = false, openedDeviceFields = false, noiseButton = false;
        int samplingF = 120, cutoff = 40, samplingFOpen = 120, cutoffOpen = 40;
    };
    Shown shown() const;

    // --- neighbours ---
    std::function<std::array<PeakReading, 4>()> peaksHook;  // first peaks of CH1..CH4
    std::function<void()> showTooManyNoiseHook;             // noise report (nothing)
    std::function<void()> changedHook;                      // shown values changed
    // Date now as text in a strftime format (localDateText; tests fix it).
    std::function<std::string(const char*)> dateHook;

private:
    TransportPanelTexts() = default;
    void showBattery(float threshold, bool atStart);
    std::string dateNow(const char* format) const;
    void changed();

    mutable std::mutex mutex_;
    std::string texts_[kHeaderItems];
    char CstrS_[40]{};
    char CstrC_[40]{};
    Shown shown_;
};

} // namespace studio
