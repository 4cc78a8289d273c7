// The menu controller's one-time set-up and the EEG test-signal menus.
#include "studio/shell/NQAppController.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <cmath>
#include <memory>

using namespace studio;

TEST(NQAppControllerInit, ObserversAndSerialOutputDefaultsOnceOnly)
{
    // No init call comes before the checks, so the set-up must have run by the time the shared
    // instance is returned.
    auto& c = NQAppController::sharedNQAppController();
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    EXPECT_EQ(firstTimeInitDeviceX.load(), 0);
    for (const char* n : {setEndofBufferNotification, setOptionPortNotification, setDistributeOFFXNotification})
        EXPECT_EQ(center.observerCount(n), 1) << n;
    for (int s = 0; s < kSwitchSources; ++s) {
        EXPECT_EQ(BS0ConditionX[s], 2);
        EXPECT_EQ(BS8ConditionX[s], 2);
        EXPECT_EQ(OptionOutputSendBS3Xint[s], 13);
        EXPECT_EQ(OptionOutputSendBS0Xstr[s], "string0");
        EXPECT_EQ(OptionOutputSendBS8Xstr[s], "string8");
        EXPECT_EQ(OptionOutputSendBS5EXstr[s], "stringX5");
        EXPECT_EQ(BS4ConditionEX[s], 0);
        EXPECT_EQ(OptionOutputSendBS4X[s], 0);
    }
    EXPECT_EQ(SerialOutX.load(), 0);
    EXPECT_EQ(OutportDatabit.load(), 2);

    // A second init, on the shared or another instance, changes nothing.
    OptionOutputSendBS2Xint[3] = 99;
    // Marker values that differ from the defaults: if a later init wrote its defaults again, slot
    // 3 would lose 99 and "mine".
    OptionOutputSendBS2Xstr[3] = "mine";
    c.init();
    NQAppController other;
    other.init();
    EXPECT_EQ(OptionOutputSendBS2Xint[3], 99);
    EXPECT_EQ(OptionOutputSendBS2Xstr[3], "mine");
    // A repeated registration would raise this to 2, and one post would then be handled twice.
    EXPECT_EQ(center.observerCount(setEndofBufferNotification), 1);
}

class TestSignal : public ::testing::Test {
protected:
    void SetUp() override
    {
        SampleSpeed = 120;
        store.initMalloc(4000);
        // Has to follow the allocation: it writes the cleared values the tests compare with, 49 in
        // buffer 0 and 0 in the channel buffers.
        store.recCleare();
        // Zero stands for no frequency chosen yet; an amplitude item then only stores its level.
        store.frequencyZ = 0.0f;
        PhaseN = 0;
        for (auto& a : actions)
            a = std::make_unique<QAction>();
        // The first ten actions serve the frequency items and the last four the amplitude items.
        // The controller gets raw pointers, and the fixture owns the objects.
        for (int i = 0; i < 10; ++i)
            c.sinWaveMenuItems[i] = actions[i].get();
        for (int i = 0; i < 4; ++i)
            c.testPowerMenuItems[i] = actions[10 + i].get();
    }
    void TearDown() override { maxploop = 432000; }
    int32_t at(int buffer, long i) const { return store.getIntFromBuffer(buffer, i); }
    // Repeats the generator's arithmetic step by step, since the samples are compared exactly: the
    // index is divided in float, the sine taken in double, and the product cut toward zero. With k
    // 1.91 and amplitude 184.32, index 1 gives 0.49997 * 184.32 = 92.15, so 92.
    static int32_t expected(float amplitude, float k, long i)
    {
        return static_cast<int32_t>(std::trunc(std::sin(static_cast<double>(static_cast<float>(i) / k)) * amplitude));
    }

    NQSerialPort& store = NQSerialPort::sharedNQSerialPort();
    NQAppController c; // outlets of a menu, not the shared instance
    std::unique_ptr<QAction> actions[14];
};

TEST_F(TestSignal, DivisorFollowsTheRateSoTheFrequencyDoesNot)
{
    // The divisor scales with the rate: at 120 per second it stays 1.91, at 256 it becomes 1.91 *
    // 256 / 120 = 4.0746665.
    EXPECT_FLOAT_EQ(NQAppController::sinWaveDivisor(1.91, 120), 1.91f);
    EXPECT_FLOAT_EQ(NQAppController::sinWaveDivisor(1.91, 256), 4.0746665f);
    SampleSpeed = 256;
    c.setAlphaSinWave();
    EXPECT_FLOAT_EQ(store.frequencyZ.load(), 4.0746665f);
    // 9.9993 Hz at either rate: 256 / (2 pi k).
    EXPECT_NEAR(256.0 / (2 * M_PI * store.frequencyZ.load()), 9.9993, 1e-3);
}

TEST_F(TestSignal, AlphaFillsEveryChannelInStepAndTicksItsItemOnly)
{
    // Theta goes first so that Alpha has an older tick to remove as well as its own to set.
    c.setThetaSinWave();
    c.setAlphaSinWave();
    EXPECT_TRUE(c.sinWaveMenuItems[3]->isChecked());
    EXPECT_FALSE(c.sinWaveMenuItems[2]->isChecked());
    const float amp = store.PPvolt.load();
    EXPECT_FLOAT_EQ(amp, 184.32f);
    for (long i : {0L, 1L, 17L, 3999L}) {
        EXPECT_EQ(at(1, i), expected(amp, 1.91f, i)) << i;
        for (int b : {0, 2, 3, 4})
            EXPECT_EQ(at(b, i), at(1, i)) << b << " " << i;
    }
}

TEST_F(TestSignal, OffsetShiftsChannelsAndTakesEffectWithTheNextFrequency)
{
    c.setPhase(90);
    EXPECT_EQ(PhaseN.load(), 90);
    EXPECT_EQ(at(2, 5), 0); // an offset item alone writes nothing
    c.setAlphaSinWave();
    // The first p, 2p, 3p samples of CH2..CH4 keep the cleared value.
    EXPECT_EQ(at(2, 89), 0);
    EXPECT_EQ(at(3, 179), 0);
    EXPECT_EQ(at(4, 269), 0);
    // With an offset of 90, CH2 lags by 90 samples and CH4 by 270, so their slots 97 and 277 hold
    // what CH1 has at 7.
    EXPECT_EQ(at(2, 90 + 7), at(1, 7));
    EXPECT_EQ(at(4, 270 + 7), at(1, 7));
    // Source index 3999 would land at 4269; targets beyond the end are held at slot 4000, where
    // the last write wins.
    EXPECT_EQ(at(4, 4000), expected(184.32f, 1.91f, 3999)); // the tail piles up in the last slot
}

TEST_F(TestSignal, AmplitudeRegeneratesInStepOrWaitsForAFrequency)
{
    // Before any frequency item: only the amplitude is kept.
    c.set10microV();
    EXPECT_TRUE(c.testPowerMenuItems[1]->isChecked());
    // The scale is 6.144 per microvolt: 10 gives 61.44, 20 gives 122.88 and the initial 30 gives
    // 184.32.
    EXPECT_FLOAT_EQ(store.PPvolt.load(), 61.44f);
    EXPECT_EQ(at(1, 3), 0);
    EXPECT_EQ(at(0, 3), 49); // cleared marker buffer untouched

    c.setPhase(30);
    c.setAlphaSinWave();
    EXPECT_EQ(at(1, 3), expected(61.44f, 1.91f, 3));
    EXPECT_EQ(at(2, 30 + 3), at(1, 3));

    c.set20microV(); // regenerates with all channels in step
    EXPECT_FLOAT_EQ(store.PPvolt.load(), 122.88f);
    EXPECT_EQ(at(1, 3), expected(122.88f, 1.91f, 3));
    // The offset of 30 is not applied here: CH2 matches CH1 at slot 3 itself, no longer at slot
    // 33.
    EXPECT_EQ(at(2, 3), at(1, 3));
    EXPECT_FALSE(c.testPowerMenuItems[1]->isChecked());

    store.initMalloc(4000); // a reallocation brings back 30 microvolt
    c.setAlphaSinWave();
    EXPECT_EQ(at(1, 3), expected(184.32f, 1.91f, 3));
}

TEST_F(TestSignal, SoundItemsKeepOnlyTheirChecksAndPhase)
{
    QWidget menuOwner;
    c.buildMenus(&menuOwner);
    c.setAlphaSinWave();
    // A sample of the EEG test signal; it is compared again after the sound items, which must not
    // write to the store.
    const int32_t before = at(1, 5);
    c.setSoundPhase(135);
    c.setSoundSinWave(440.0f);
    c.setSoundTestPower(5.0f);
    EXPECT_EQ(SoundPhaseN.load(), 135);
    EXPECT_EQ(at(1, 5), before);

    // The "Sound Test" menu: eleven frequencies, six levels, fourteen phases,
    // each group ticking one item.
    for (QAction* a : c.soundSinWaveMenuItems)
        ASSERT_NE(a, nullptr);
    for (QAction* a : c.soundTestPowerMenuItems)
        ASSERT_NE(a, nullptr);
    for (QAction* a : c.soundPhaseMenuItems)
        ASSERT_NE(a, nullptr);
    EXPECT_TRUE(c.soundSinWaveMenuItems[4]->isChecked()); // 440 Hz
    EXPECT_TRUE(c.soundTestPowerMenuItems[2]->isChecked()); // 30 mV
    EXPECT_EQ(c.soundSinWaveMenuItems[0]->text(), QStringLiteral("27.5 Hz"));
    EXPECT_EQ(c.soundTestPowerMenuItems[5]->text(), QStringLiteral("1 V"));
    // Triggering the action instead of calling the method also tests the connection made by
    // buildMenus.
    c.soundPhaseMenuItems[13]->trigger();
    EXPECT_EQ(SoundPhaseN.load(), 360);
    c.soundSinWaveMenuItems[10]->trigger();
    c.soundTestPowerMenuItems[0]->trigger();
    // Counts the ticks of a group. The single checks below would miss a group that ticks the new
    // item but leaves the old one ticked.
    auto checked = [](const auto& items) {
        int n = 0;
        for (QAction* a : items)
            n += a->isChecked();
        return n;
    };
    EXPECT_TRUE(c.soundSinWaveMenuItems[10]->isChecked());
    EXPECT_TRUE(c.soundTestPowerMenuItems[0]->isChecked());
    EXPECT_TRUE(c.soundPhaseMenuItems[13]->isChecked());
    EXPECT_EQ(checked(c.soundSinWaveMenuItems), 1);
    EXPECT_EQ(checked(c.soundTestPowerMenuItems), 1);
    EXPECT_EQ(checked(c.soundPhaseMenuItems), 1);
    EXPECT_EQ(at(1, 5), before);
}
