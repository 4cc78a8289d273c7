// The level publisher: what a tick sends, its window and menu items. Levels
// are read back from the session bus by an observer of this process.
#include "studio/outputs/LevelPublisher.h"

#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "platform/foundation/DistributedNotificationCenter.h"
#include "studio/outputs/OutputsWiring.h"
#include "studio/shell/NQAppController.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "tests/support/BusRoundTrip.h"
#include "tests/support/TempPath.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QTest>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace studio;
using platform::foundation::DistributedNotificationCenter;

namespace {

using Level = std::pair<std::string, double>;

// Fixture for driving the publisher by hand: a test sets peaks, counts and switches, calls tick(),
// and compares what the bus brought back into `got`. The inputs are globals of the process, so
// TearDown clears the switches and flags for the next test; peaks and counts stay as they were
// written.
class LevelPublisherTest : public ::testing::Test {
protected:
    std::vector<Level> got;
    bool probed = false;
    // 0 means no observer was added, as after the skip without a bus; TearDown runs then too and
    // tests for it.
    int token = 0;

    void SetUp() override
    {
        NQAppController::sharedNQAppController();  // start-up values
        auto& center = DistributedNotificationCenter::defaultCenter();
        if (!center.isConnected())
            GTEST_SKIP() << "no session bus";
        // The callback captures this fixture, so TearDown has to remove it before the object goes.
        token = center.addObserver(kVelmLevelNotification, {}, [this](const DistributedNotificationCenter::Notification& n) {
            // Probes still on their way after SetUp must not count.
            if (n.text(kVelmSymbolKey) == "probe") {
                probed = true;
                return;
            }
            const auto* v = n.find(kVelmLevelKey);
            // -999.0 marks a level that is missing or not a double, so that a comparison fails
            // with a visible value instead of std::get throwing.
            got.emplace_back(n.text(kVelmSymbolKey), v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : -999.0);
        }, true);
        // Delivery is asynchronous: one probe that comes back shows that the observer hears the
        // bus, so a level missing later is the publisher's doing.
        ASSERT_TRUE(velmtest::postUntilBack(
            [&] { center.postNotification(kVelmLevelNotification, "probe", {{kVelmSymbolKey, "probe"}}); },
            [this] { return probed; }))
            << "no probe came back";
        got.clear();
        // The peaks and result blocks stay as the test writes them: no
        // analysis timer, no evaluation.
        NQFFT::sharedNQFFT().stopTimer();
        ShowWindow3DWaterFallBS = 1;
        PublishAllX = 1;
    }
    void TearDown() override
    {
        if (token)
            DistributedNotificationCenter::defaultCenter().removeObserver(token);
        PublishAllX = 0;
        LRVX = LRFX = LRV2X = LRF2X = 0;
        for (int n = 0; n < 9; ++n)
            for (int s = 0; s < 10; ++s)
                setSwitch(n, s, 0);
        ShowWindow3DWaterFallBS = 0;
    }
    // Each switch number has an array of its own, so a run-time n needs one test per array; the
    // lock is held across the write.
    static void setSwitch(int n, int source, int on)
    {
        std::lock_guard lock(serialOutputMutex);
// For k = 3 this becomes `if (n == 3) BS3XA[source] = on;`.
#define VELM4_SET(k) if (n == k) BS##k##XA[source] = on;
        VELM4_SWITCH_FAMILY(VELM4_SET)
#undef VELM4_SET
    }
    // Writes the first entry of the list alone, under the mutex that guards the analysis results.
    static void setPeak(PeakPair* list, float v, float f)
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        list[0].value = v;
        list[0].frequency = f;
    }
    // Sources 0 to 3 are FFT blocks, those from 4 on coherence blocks. The coherence array takes
    // the source number itself: source 4 is peakSWcoherenceCount[4], not [0].
    static void setCount(int source, int n, float count, float hz)
    {
        std::lock_guard lock(NQ3DSpectrum::blockMutex(source));
        BrainSwitchResultBlock& b = source < 4 ? peakSWfftCount[source] : peakSWcoherenceCount[source];
        b.marker[n][0].value = count;
        b.marker[n][0].frequency = hz;
    }
    // The levels of one tick, as they arrive.
    std::vector<Level> tick()
    {
        got.clear();
        // levelsSent is a running total, so the difference across the call tells how many arrivals
        // to wait for. A wait that times out is not reported here; it shows as a short list in the
        // caller's comparison.
        const long before = levelPublisherStats().levelsSent;
        needupdateNotification();
        const long sent = levelPublisherStats().levelsSent - before;
        (void)QTest::qWaitFor([&] { return static_cast<long>(got.size()) >= sent; }, 60000);
        QTest::qWait(30);  // and no more than that
        return got;
    }
};

} // namespace

TEST_F(LevelPublisherTest, PeaksInOrderOnlyWhenChanged)
{
    LRVX = LRFX = LRV2X = LRF2X = 1;
    setSwitch(3, 0, 1);
    // With publishing off, the peak flags and a switch that are on must cause neither a level nor
    // an evaluation request.
    PublishAllX = 0;
    const long requests = levelPublisherStats().evaluationRequests;
    setPeak(peakFFTA, 10.0f, 9.5f);
    EXPECT_TRUE(tick().empty());
    EXPECT_EQ(levelPublisherStats().evaluationRequests, requests);  // nothing asked either
    setSwitch(3, 0, 0);

    PublishAllX = 1;
    // peakFFTA still holds the 10.0 and 9.5 written while publishing was off. They were never
    // sent, so they count as changed in the next tick.
    setPeak(peakFFTB, 20.0f, 19.5f);
    setPeak(peakFFTD, 3.0f, 4.5f);
    setPeak(peakFFTE, 5.0f, 6.5f);
    EXPECT_EQ(tick(), (std::vector<Level>{{"peakLV", 10.0}, {"peakRV", 20.0}, {"peakLF", 9.5}, {"peakRF", 19.5},
                                          {"peak2LV", 3.0}, {"peak2RV", 5.0}, {"peak2LF", 4.5}, {"peak2RF", 6.5}}));
    EXPECT_TRUE(tick().empty());
    // Only the voltage moves, 10 to 11; the frequency stays at 9.5, so peakLF is not sent again.
    setPeak(peakFFTA, 11.0f, 9.5f);
    EXPECT_EQ(tick(), (std::vector<Level>{{"peakLV", 11.0}}));
    // A NaN goes out once, not on every tick.
    setPeak(peakFFTA, std::numeric_limits<float>::quiet_NaN(), 9.5f);
    const auto nan = tick();
    ASSERT_EQ(nan.size(), 1u);
    // NaN is unequal to itself, so comparing whole lists would fail even on the right result;
    // symbol and value are checked apart.
    EXPECT_EQ(nan[0].first, "peakLV");
    EXPECT_TRUE(std::isnan(nan[0].second));
    EXPECT_TRUE(tick().empty());
    // TearDown does not reset the peaks, and a NaN left here would reach later tests.
    setPeak(peakFFTA, 0.0f, 0.0f);
}

TEST_F(LevelPublisherTest, SwitchSymbolsSourcesAndRequests)
{
    // The symbol is BS, the switch number, V for the count or F for the frequency, then the
    // source.
    EXPECT_EQ(switchSymbol(3, 0, false), "BS3V0");
    EXPECT_EQ(switchSymbol(8, 9, true), "BS8F9");
    setCount(0, 3, 7.0f, 9.5f);
    setSwitch(3, 0, 1);
    EXPECT_EQ(tick(), (std::vector<Level>{{"BS3V0", 7.0}, {"BS3F0", 9.5}}));
    setSwitch(3, 0, 0);

    // BS2 of source 4 comes from the coherence blocks; source 4 is asked once per tick.
    setCount(4, 2, 33.0f, 10.0f);
    setSwitch(2, 4, 1);
    const long requests = levelPublisherStats().evaluationRequests;
    EXPECT_EQ(tick(), (std::vector<Level>{{"BS2V4", 33.0}, {"BS2F4", 10.0}}));
    EXPECT_TRUE(tick().empty());
    // Two ticks make two requests: the second tick sent no level but still asked for an
    // evaluation.
    EXPECT_EQ(levelPublisherStats().evaluationRequests, requests + 2);
    setSwitch(2, 4, 0);

    // Equal counts of two sources: each symbol goes out once, then not again.
    setCount(0, 1, 4.0f, 12.0f);
    // If the last value were remembered per switch and not per symbol, BS1V1 would be held back,
    // its 4.0 being equal to the 4.0 just sent as BS1V0.
    setCount(1, 1, 4.0f, 12.0f);
    setSwitch(1, 0, 1);
    setSwitch(1, 1, 1);
    EXPECT_EQ(tick(), (std::vector<Level>{{"BS1V0", 4.0}, {"BS1F0", 12.0}, {"BS1V1", 4.0}, {"BS1F1", 12.0}}));
    EXPECT_TRUE(tick().empty());
}

TEST_F(LevelPublisherTest, WorkerRatesAndPause)
{
    // Indexes 0 to 6 have rates of their own; 7 and -1 lie outside and fall back to one second.
    const struct {
        int index;
        long micros;
    } rates[] = {{0, 1000000}, {1, 500000}, {2, 333000}, {3, 250000}, {4, 200000}, {5, 100000}, {6, 10000},
                 {7, 1000000}, {-1, 1000000}};
    for (const auto& r : rates)
        EXPECT_EQ(NQInputStream::publishSleepMicros(r.index), r.micros) << r.index;

    // The bundle's wiring: the worker ticks the publisher at the window's rate,
    // and not while the transport is paused.
    wireOutputs();
    auto& workers = NQInputStream::sharedNQInputStream();
    // Index 6 is 10 ms, so the 300 ms wait below has room for about 30 ticks if the pause failed
    // to hold them.
    DistributeTimingX = 6;
    EXPECT_EQ(workers.publishRateHook(), 6);
    // A tick asks for an evaluation when a switch is on, which makes the request counter a count
    // of ticks even while no level changes.
    setSwitch(0, 0, 1);
    // Set before the threads start, or a tick could slip in before `before` is read.
    setPauseX = 1;
    workers.initializeThred();
    const long before = levelPublisherStats().evaluationRequests;
    QTest::qWait(300);
    EXPECT_EQ(levelPublisherStats().evaluationRequests, before);
    setPauseX = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return levelPublisherStats().evaluationRequests > before + 5; }, 60000))
        << levelPublisherStats().evaluationRequests - before;
    // The threads end before the globals their ticks read are put back.
    workers.stopThreads();
    DistributeTimingX = 2;
}

TEST_F(LevelPublisherTest, WindowSwitchesMenusAndHoverlune)
{
    auto& c = NQAppController::sharedNQAppController();
    QWidget bar;
    const QList<QMenu*> menus = c.buildMenus(&bar);
    PublishAllX = 0;
    const QStringList ten{"CH 1", "CH 2", "CH 3", "CH 4", "Coherence CH 1 & CH 2", "Coherence CH 3 & CH 4",
                          "Coherence CH 1 & CH 3", "Coherence CH 2 & CH 4", "Coherence CH 1 & CH 4",
                          "Coherence CH 2 & CH 3"};
    // The order of the rows matters: the titles carry over from one layout to the next, so layout
    // 7 expects what layout 3 left.
    const struct {
        int layout;
        QStringList items;
        const char* lr2v;
        const char* lr2f;
    } layouts[] = {
        {0, {"CH 1", "-", "CH 1 Play only", "-", "-", "-", "-", "-"}, "Left Right Voltage (CH1,2 Play only)",
         "Left Right Frequency (CH1,2 Play only)"},
        {1, {"CH 1 (L)", "CH 2 (R)", "CH 1 (L) Play only", "CH 2 (R) Play only", "Coherence", "Coherence Play only", "---", "---"},
         "Left Right Voltage (CH1,2 Play only)", "Left Right Frequency (CH1,2 Play only)"},
        {3, ten, "Left Right Voltage (CH3,4)", "Left Right Frequency (CH3,4)"},
        {7, ten, "Left Right Voltage (CH3,4)", "Left Right Frequency (CH3,4)"},  // titles unchanged
        {2, {"CH 1", "CH 2", "CH 3", "-", "Coherence CH 1 & CH 2", "--", "Coherence CH 1 & CH 3", "---"},
         "Left Right Voltage (CH3,4)", "Left Right Frequency (CH3,4)"},
    };
    QWidget* w = nullptr;
    QComboBox* popup = nullptr;
    for (const auto& l : layouts) {
        DeviceConfig = l.layout;
        c.setShowVorlatNotificationsSetup();
        w = c.publishing.DistributedVorlatWindow;
        popup = c.publishing.popupVELMchannel;
        ASSERT_TRUE(w && popup);
        EXPECT_TRUE(w->isVisible());
        QStringList items;
        for (int i = 0; i < popup->count(); ++i)
            items << popup->itemText(i);
        EXPECT_EQ(items, l.items) << "layout " << l.layout;
        EXPECT_EQ(c.publishing.setLR2V->text(), l.lr2v) << "layout " << l.layout;
        EXPECT_EQ(c.publishing.setLR2F->text(), l.lr2f) << "layout " << l.layout;
    }
    // Item 3 "-" is source 3 (CH4).
    popup->setCurrentIndex(3);
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // the test emits it.
    emit popup->activated(3);
    EXPECT_EQ(VELMchannelY.load(), 3);

    // Source 5, then BS3: entry 5 of BS3XA alone.
    c.setpopupVELMchannel(5);
    c.publishing.setBS[3]->click();
    for (int s = 0; s < 10; ++s)
        EXPECT_EQ(publishSwitch(3, s), s == 5) << s;
    EXPECT_EQ(BS3X.load(), 1);
    // All on inverts the toggle and sets the nine switches of the source.
    AllBSONX = 0;
    c.setAllBSON(0);
    for (int n = 0; n < 9; ++n)
        EXPECT_TRUE(publishSwitch(n, 5) && c.publishing.setBS[n]->isChecked()) << n;
    // The neighbouring source stays off: the button acts on the chosen source alone.
    EXPECT_FALSE(publishSwitch(0, 4));
    // Both calls pass the state before the flip: 0 ended with all nine on, 1 ends with all nine
    // off.
    c.setAllBSON(1);
    for (int n = 0; n < 9; ++n)
        EXPECT_FALSE(publishSwitch(n, 5)) << n;
    // A restored source out of range indexes nothing outside the arrays.
    VELMchannelY = 42;
    // Source 42 is brought down to the last entry, 9.
    c.setBS(1, 1);
    EXPECT_TRUE(publishSwitch(1, 9));
    // Switched off while the source is still 42, so that it reaches entry 9 again; after the reset
    // it would clear entry 0.
    c.setBS(1, 0);
    VELMchannelY = 0;

    // Menu items and check box keep each other in step.
    ASSERT_TRUE(c.setDistributeONMenuItem && c.setDistributeOFFMenuItem);
    c.setDistributeONMenuItem->trigger();
    EXPECT_EQ(PublishAllX.load(), 1);
    EXPECT_TRUE(c.publishing.setPublishAll->isChecked());
    EXPECT_TRUE(c.setDistributeONMenuItem->isChecked());
    EXPECT_FALSE(c.setDistributeOFFMenuItem->isChecked());
    c.publishing.setPublishAll->click();
    EXPECT_EQ(PublishAllX.load(), 0);
    EXPECT_FALSE(c.setDistributeONMenuItem->isChecked());
    EXPECT_TRUE(c.setDistributeOFFMenuItem->isChecked());
    // Publishing is already off here. A checkable action flips its own tick when triggered, so
    // choosing OFF twice must not leave it unticked.
    c.setDistributeOFFMenuItem->trigger();
    EXPECT_EQ(PublishAllX.load(), 0);
    EXPECT_TRUE(c.setDistributeOFFMenuItem->isChecked());

    // Hoverlune: its script does not run here, publishing and peak voltages go on.
    c.showNQHoverlune();
    // Publishing was off just before, so the 1 comes from showing Hoverlune.
    EXPECT_EQ(PublishAllX.load(), 1);
    EXPECT_EQ(LRVX.load(), 1);
    EXPECT_TRUE(c.publishing.setLRV->isChecked());
    EXPECT_TRUE(c.setDistributeONMenuItem->isChecked());
    if (const QString dir = QString::fromStdString(velmtest::shotsFolder()); !dir.isEmpty()) {
        QDir().mkpath(dir);
        w->grab().save(QDir(dir).filePath("level-publishing.png"));
    }
    c.CloseDistributedVorlatNotifications();
    EXPECT_FALSE(w->isVisible());
    // The loop left layout 2, and TearDown does not touch DeviceConfig.
    DeviceConfig = 1;
}
