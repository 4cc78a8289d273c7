// The transport panel's battery display, noise check, device fields and
// start-date texts.
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/PortWatchdog.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "NQSerialFFT/TypeTextHere.h"

#include "engine/Decoders.h"

#include <gtest/gtest.h>

using namespace studio;

namespace {

// The panel, the store and the device settings are process-wide, so what one test leaves behind
// reaches the next. SetUp puts back the values these tests depend on; the noise hooks and the
// battery reading are not among them, so the tests that set those clear them at their end.
class TransportPanelTextsTest : public ::testing::Test {
protected:
    TransportPanelTexts& panel = TransportPanelTexts::sharedTransportPanelTexts();
    NQSerialPort& store = NQSerialPort::sharedNQSerialPort();
    void SetUp() override
    {
        SampleSpeed = 120;
        maxploop = 432000;
        store.initMalloc(maxploop);
        ploop = 0;
        ploopStart = 0;
        oldBluetooth = 0;
        SelectDevice = 0;
        // At 120 samples a second this ratio gives a cut-off of about 40 Hz, the value the cut-off
        // checks expect.
        FilterHCRatioX = 0.3333f;
        setNoiseCheckX = 0;
        noiseCount = 0;
        // A fixed text in place of the clock, so the start stamp can be compared word for word.
        panel.dateHook = [](const char*) { return std::string("Mon 14/12/2026 09:01:46 AM"); };
    }
};

TEST_F(TransportPanelTextsTest, BatteryDisplay)
{
    // Without the old flag the monitor value counts: below the threshold it shows as 0.00 (3.9
    // against 4.0), and 25.0 is capped at 20.00. With the flag the sample counts instead: -4096
    // shows 0.00 although the monitor says 9.
    const struct {
        bool old;
        int32_t sample;
        double monitor;
        float threshold;
        const char* shown;
    } cases[] = {
        {false, 0, 3.9, 4.0f, "0.00"},   {false, 0, 4.1, 4.0f, "4.10"}, {false, 0, 25.0, 4.0f, "20.00"},
        {false, 0, 1.5, 1.0f, "1.50"},   {true, 1024, 0, 1.0f, "5.00"}, {true, 200, 0, 1.0f, "0.00"},
        {true, -4096, 9, 1.0f, "0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(batteryText(batteryLevel(c.old, c.sample, c.monitor, c.threshold)), c.shown)
            << c.monitor << " / " << c.sample;

    // Through the date refresh: the start stamp uses threshold 1, later 4.
    engine::batteryMonitor = 1.5;
    firsttimeSetCalander = 1;
    // The last count at which the stamp is still due. The first refresh clears the flag, so the
    // second takes the later threshold at the same count, and 1.5 falls below 4.
    ploop = 299;
    panel.setCalendarDate();
    EXPECT_EQ(panel.shown().batteryText, "1.50");
    EXPECT_EQ(firsttimeSetCalander.load(), 0);
    EXPECT_EQ(panel.getdataTimeTextStr(), "Mon 14/12/2026 09:01:46 AM");
    panel.setCalendarDate();
    EXPECT_EQ(panel.shown().batteryText, "0.00");
    engine::batteryMonitor = 0.0;
}

TEST_F(TransportPanelTextsTest, StartStampIsDueBelow300SamplesFromTheStart)
{
    // 1299 - 1000 = 299 is still inside the limit and 300 is not. A zero flag refuses the stamp
    // even at the start itself.
    EXPECT_TRUE(startStampDue(1299, 1000, 1));
    EXPECT_FALSE(startStampDue(1300, 1000, 1));
    EXPECT_FALSE(startStampDue(0, 0, 0));
}

TEST_F(TransportPanelTextsTest, NoiseCheck)
{
    // The second number of a peak decides whether it counts: 0, 1, 50 and 60 do, while 2, 48 and
    // 62 are passed over even at 300. A counted peak of 80 is reported as the value but is not yet
    // noisy; 120 is.
    const struct {
        PeakReading peaks[4];
        int noisy;
        double value;
    } cases[] = {
        {{{150, 50}, {0, 10}, {0, 10}, {0, 10}}, 1, 150},
        {{{0, 10}, {80, 60}, {0, 10}, {0, 10}}, 0, 80},
        {{{0, 10}, {0, 10}, {200, 1}, {0, 10}}, 1, 200},
        {{{300, 48}, {300, 62}, {300, 2}, {0, 10}}, 0, 0},
        {{{120, 0}, {0, 10}, {0, 10}, {0, 10}}, 1, 120},
    };
    for (const auto& c : cases) {
        const NoiseResult r = noiseOfPeaks({c.peaks[0], c.peaks[1], c.peaks[2], c.peaks[3]});
        EXPECT_EQ(r.noisy, c.noisy) << c.value;
        EXPECT_DOUBLE_EQ(r.value, c.value);
    }

    std::array<PeakReading, 4> peaks{{{150, 50}, {0, 10}, {0, 10}, {0, 10}}};
    int reports = 0;
    panel.peaksHook = [&] { return peaks; };
    panel.showTooManyNoiseHook = [&] { ++reports; };
    EXPECT_EQ(panel.noiseCheck(), 0) << "the check is off";
    // Set before the check goes on, since switching it off must bring this value back after the 60
    // Hz in between.
    setTextcutOffFrequncyA = 40.0f;
    panel.setNoiseCheck(1);
    EXPECT_FLOAT_EQ(FilterHCRatioX.load(), 0.5f) << "the device cut-off goes to 60 Hz";
    EXPECT_EQ(panel.noiseCheck(), 1);
    EXPECT_EQ(panel.shown().noiseText, "150.0");
    // 63 ticks hold two full rounds of 31 with one left over. The count starts from the zero set
    // in SetUp.
    for (int i = 0; i < 63; ++i)
        panel.refreshTick();
    EXPECT_EQ(reports, 2) << "one report per 31 ticks";
    panel.setNoiseCheck(0);
    EXPECT_FLOAT_EQ(setTextcutOffFrequncyA.load(), 40.0f);
    EXPECT_EQ(PortSettings::sharedPortSettings().cutoffDisplay(), 40);
    // Both hooks refer to locals of this test, while the panel outlives it.
    panel.peaksHook = nullptr;
    panel.showTooManyNoiseHook = nullptr;
}

TEST_F(TransportPanelTextsTest, DeviceFieldsFollowTheRateItem)
{
    const struct {
        int item, rate;
    } items[] = {{4, 120}, {10, 1920}, {11, 120}, {0, 128}};
    for (const auto& c : items)
        EXPECT_EQ(setsamplingFnumber(c.item), c.rate);
    // 120 * 0.3333 is 39.996, so cutting off the fraction would give 39.
    EXPECT_EQ(cutoffNumber(120, 0.3333f), 40);
    TypeTextHere::sharedTypeTextHere().samplingModeXZ = 4;
    panel.refreshTick();
    EXPECT_TRUE(panel.shown().deviceFields);
    EXPECT_EQ(panel.shown().cutoff, 40);
    EXPECT_EQ(CutoffFNumberX.load(), 40);
    SelectDevice = 1;
    // The shown fields change on a tick, so the new device kind needs one before it can be
    // checked.
    panel.refreshTick();
    EXPECT_FALSE(panel.shown().deviceFields);
    EXPECT_FALSE(panel.shown().noiseButton);
}

TEST_F(TransportPanelTextsTest, StartDateTextsAreCutTo39Characters)
{
    panel.NSStringToCX1(std::string(50, 'x'));
    EXPECT_EQ(panel.getdataTimeTextStr(), std::string(39, 'x'));
    panel.NSStringToCX2("");
    EXPECT_EQ(panel.getdataTimeTextStrX(), "");
    panel.sendText(HeaderItem::Comment1, "left eye");
    EXPECT_EQ(panel.storedText(HeaderItem::Comment1), "left eye");
    panel.releaseAll();
    EXPECT_EQ(panel.storedText(HeaderItem::Comment1), "");
}

} // namespace
