// The level notification on the session bus, as another program sees it
// (dbus-monitor) and sends it (gdbus), and the analyzer's own subscribers.
#include "studio/outputs/VelmNotification.h"

#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "studio/outputs/NQObserver.h"
#include "studio/outputs/NQvelm.h"
#include "tests/support/BusRoundTrip.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

using namespace studio;
using platform::foundation::DistributedNotificationCenter;

namespace {

// Without a session bus nothing can be delivered, so each test checks this first and skips instead
// of failing.
bool haveBus() { return DistributedNotificationCenter::defaultCenter().isConnected(); }

// dbus-monitor on the centre's interface, started before anything is posted.
class Monitor {
public:
    Monitor()
    {
        process_.start("dbus-monitor",
                       {"--session", "type='signal',interface='org.velm4.DistributedNotificationCenter'"});
        // This only tells that the process runs; whether it already receives signals is settled by
        // listening().
        started_ = process_.waitForStarted(30000);
    }
    ~Monitor()
    {
        process_.kill();
        // Reaps the killed process, so that QProcess is not destroyed while its child still runs.
        process_.waitForFinished(2000);
    }
    bool started() const { return started_; }
    // Its match rule is in place once it prints a probe.
    bool listening()
    {
        return velmtest::postUntilBack([] { SendNotification("monitorProbe", 0.0); },
                                       [this] { return read().contains("monitorProbe"); });
    }
    // Everything printed so far, whitespace runs collapsed to one blank.
    QString text(const QString& waitFor, int ms = 60000)
    {
        (void)QTest::qWaitFor([&] { return read().contains(waitFor); }, ms);
        // Returned on a timeout too, so the caller has to check the content.
        return out_;
    }

private:
    const QString& read()
    {
        // Output arrives in pieces and is kept, so a search also finds text printed earlier.
        // simplified() trims both ends of a piece; the added blank keeps the last word of one
        // apart from the first of the next.
        out_ += QString::fromUtf8(process_.readAllStandardOutput()).simplified() + " ";
        return out_;
    }
    QProcess process_;
    QString out_;
    bool started_ = false;
};

// What reaches a subscriber. Other test programs may post on the same bus
// meanwhile: only the symbols a test uses count (all of them when empty).
struct Received {
    // Symbols in order of arrival, duplicates included.
    std::vector<std::string> symbols;
    std::vector<int> tokens;
    std::vector<std::string> only;
    // When set, notifications posted by other processes are ignored.
    bool ownOnly = false;
    void observe(const std::string& object)
    {
        // The callback holds this, so the object must stay where it is until its destructor has
        // removed the subscription.
        tokens.push_back(DistributedNotificationCenter::defaultCenter().addObserver(
            kVelmLevelNotification, object, [this](const DistributedNotificationCenter::Notification& n) {
                // Empty when the symbol is missing or is not a string; the batch test counts such
                // notifications under "".
                const std::string s = n.text(kVelmSymbolKey);
                if (ownOnly && !n.fromThisProcess)
                    return;
                if (only.empty() || std::find(only.begin(), only.end(), s) != only.end())
                    symbols.push_back(s);
            }));
    }
    ~Received()
    {
        for (int t : tokens)
            DistributedNotificationCenter::defaultCenter().removeObserver(t);
    }
};

// Runs the event loop until done() holds or the time is up. The result is dropped because the
// expectations after each call decide, and they print the actual values.
void waitFor(const std::function<bool()>& done, int ms = 60000)
{
    (void)QTest::qWaitFor(done, ms);
}

} // namespace

TEST(VelmNotification, ALevelAsAnotherProgramSeesIt)
{
    if (!haveBus())
        GTEST_SKIP() << "no session bus";
    Monitor monitor;
    ASSERT_TRUE(monitor.started()) << "dbus-monitor";
    ASSERT_TRUE(monitor.listening()) << "dbus-monitor";
    NQvelm::sharedNQvelm().sendNotificationX("peakLV", 12.5);
    // The probes carried level 0.0, so 12.5 can only come from the notification under test.
    const QString seen = monitor.text("double 12.5");
    const QRegularExpression expected(
        "member=Notification string \"Velm Level Changed Notification\" string \"peakLV\" array \\[ "
        "dict entry\\( string \"Velm Symbol\" variant string \"peakLV\" \\) "
        "dict entry\\( string \"New Level\" variant double 12.5 \\) \\]");
    EXPECT_TRUE(expected.match(seen).hasMatch()) << seen.toStdString();
}

TEST(VelmNotification, SymbolFiltersAndTheEverySymbolSubscription)
{
    if (!haveBus())
        GTEST_SKIP() << "no session bus";
    // filtered keeps its only list empty: whatever the centre hands it is recorded, so a symbol
    // let through by mistake would show.
    Received filtered, all;
    all.only = {"probe", "peakRV", "peakLV", "BS3V0"};
    all.ownOnly = filtered.ownOnly = true;
    filtered.observe("peakLV");
    all.observe("");
    ASSERT_TRUE(velmtest::postUntilBack([] { SendNotification("probe", 0.0); }, [&] { return !all.symbols.empty(); }))
        << "no probe came back";
    // Probes still on their way must not count.
    all.only = {"peakRV", "peakLV", "BS3V0"};
    // Cleared after the list is narrowed, so the probe already recorded goes and later ones are
    // not added.
    all.symbols.clear();
    for (const char* s : {"peakRV", "peakLV", "BS3V0"})
        ASSERT_TRUE(SendNotification(s, 1.0));
    waitFor([&] { return all.symbols.size() >= 3; });
    EXPECT_EQ(filtered.symbols, std::vector<std::string>{"peakLV"});
    // The subscription to the empty object gets all three, in posting order.
    EXPECT_EQ(all.symbols, (std::vector<std::string>{"peakRV", "peakLV", "BS3V0"}));
}

TEST(VelmNotification, OnlyThisProcessesVelmDropsTheWaitingBatch)
{
    if (!haveBus())
        GTEST_SKIP() << "no session bus";
    NQObserver::sharedNQObserver().addVelm();
    Received all;
    // The empty entry admits the notifications without a usable symbol, which are waited for
    // below.
    all.only = {"velm", "Velm", "VELM", ""};
    all.observe("");
    auto emitFromOutside = [](const char* symbol) {
        const QString sym = QString::fromLatin1(symbol);
        return QProcess::execute("gdbus", {"emit", "--session", "--object-path", "/org/velm4/DistributedNotificationCenter",
                                           "--signal", "org.velm4.DistributedNotificationCenter.Notification",
                                           "'Velm Level Changed Notification'", "'" + sym + "'",
                                           "{'Velm Symbol': <'" + sym + "'>, 'New Level': <1.0>}"});
    };
    // Another program's "velm" reaches us, and changes nothing.
    onBuffer = 1;
    // execute() blocks until gdbus ends and returns its exit code; a gdbus that cannot be started
    // gives a negative code and fails here too.
    ASSERT_EQ(emitFromOutside("velm"), 0) << "gdbus";
    auto seen = [&](const std::string& symbol) { return std::count(all.symbols.begin(), all.symbols.end(), symbol); };
    waitFor([&] { return seen("velm") > 0; });
    ASSERT_GT(seen("velm"), 0);
    // Our recorder having seen the signal does not prove that the observer has run, so it gets a
    // little longer before the buffer is checked.
    QTest::qWait(100);
    EXPECT_EQ(onBuffer.load(), 1);
    // Ours with another case, or a notification without a symbol: nothing either.
    SendNotification("Velm", 1.0);
    SendNotification("VELM", 1.0);
    // Both are posted for object "velm", one with no symbol and one with a number in its place.
    // The buffer must stay at 1, so the object name alone does not drop the batch.
    DistributedNotificationCenter::defaultCenter().postNotification(kVelmLevelNotification, "velm", {});
    DistributedNotificationCenter::defaultCenter().postNotification(kVelmLevelNotification, "velm",
                                                                    {{kVelmSymbolKey, 2.0}});
    waitFor([&] { return seen("") >= 2; });
    EXPECT_EQ(seen("Velm"), 1);
    EXPECT_EQ(seen("VELM"), 1);
    EXPECT_EQ(onBuffer.load(), 1);
    // Our own "velm" drops it.
    SendNotification("velm", 1.0);
    // Delivery goes through the event loop, so the drop is awaited rather than expected at once.
    waitFor([] { return onBuffer.load() == 0; });
    EXPECT_EQ(onBuffer.load(), 0);
    NQObserver::sharedNQObserver().removeVelm();
    onBuffer = 1;
    SendNotification("velm", 1.0);
    // That nothing happens cannot be polled for, hence a fixed wait. The buffer staying at 1 shows
    // that removeVelm() ended the subscription.
    QTest::qWait(300);
    EXPECT_EQ(onBuffer.load(), 1);
    // onBuffer is shared by the process, so it is put back to empty for later tests.
    onBuffer = 0;
}
