// The transport panel in the preferences window's "Control Panel" tab, wired
// the way the bundle wires it.
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortWatchdog.h"
#include "NQSerialFFT/TransportPanel.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "engine/Decoders.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Nib.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/VelmStudioWiring.h"
#include "studio/shell/WindowController.h"
#include "PreferencesPaneTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRegion>
#include <QSpinBox>
#include <QTest>

#include <cstdlib>
#include <string>
#include <thread>

using namespace studio;
namespace appkit = platform::appkit;

namespace {

// Each test starts from SetUp, which wires the hooks, puts the shared transport state at known
// values and only then opens the preferences pane. The tests then work the pane's real widgets,
// found by name, and check two sides: the shared values the widgets write and the texts they show.
class TransportPanelTest : public prefstest::PreferencesPaneTest {
protected:
    void SetUp() override
    {
        wireVelmStudioHooks();
        NQSerialPort::sharedNQSerialPort().initMalloc(2400);
        // These values are shared across the process and outlive a test, so they are set again
        // each time and before the pane opens. The rate of 120 is the base of the time sums below:
        // 120 position units make one second. Record mode starts at 1 and loop mode at 0, so that
        // a first click on play or loop has a change to show.
        SampleSpeed = 120;
        ploop = 0;
        ploopStart = 0;
        setPauseX = 1;
        setRecModeX = 1;
        setLoopModeX = 0;
        SelectDevice = DevicePacket;
        oldBluetooth = 0;
        TransportPanelTexts::sharedTransportPanelTexts().releaseAll();
        // Opened as the Control Panel menu item opens it: a strip the height of the transport row.
        WindowController::sharedWindowController()->setWframe(NQAppController::preferencesFrame(1, 0, 1024));
        // A fatal assertion inside a helper returns only from that helper. The macro passes the
        // failure on, so SetUp stops here and gtest skips the test body, which would otherwise use
        // a null panel.
        ASSERT_NO_FATAL_FAILURE(openPreferences(1));
        // The index must match the one given to openPreferences. The cast gives null when the pane
        // is of another type, which the next line turns into a failure.
        panel = dynamic_cast<TransportPanel*>(controller->paneView(1));
        ASSERT_TRUE(panel);
    }
    template <class T>
    T* control(const char* name)
    {
        return controlIn<T>(panel, name);
    }
    // Reads the widget anew on every call, so the wait conditions below see each update.
    QString label(const char* name) { return control<QLabel>(name)->text(); }

    // Borrowed from the controller; the fixture never deletes it.
    TransportPanel* panel = nullptr;
};

} // namespace

TEST_F(TransportPanelTest, ButtonsDriveTheTransportAndShowItsState)
{
    auto& transport = TypeTextHere::sharedTypeTextHere();
    control<QAbstractButton>("setPlay")->click();
    // click() emits its signal before it returns, so the shared value can be checked at once. The
    // button's text is given time to follow, as it may change only once events run.
    EXPECT_EQ(setRecModeX.load(), 0);
    (void)QTest::qWaitFor([&] { return control<QAbstractButton>("setPlay")->text() == QStringLiteral(">"); }, 60000);
    // The wait's result is dropped on purpose: after a timeout this assertion fails and prints the
    // text actually found, which a bare true or false would not.
    ASSERT_EQ(control<QAbstractButton>("setPlay")->text(), QStringLiteral(">"));
    EXPECT_EQ(control<QAbstractButton>("setRec")->text(), QString());

    control<QAbstractButton>("setLoopMode")->click();
    EXPECT_EQ(setLoopModeX.load(), 1);
    (void)QTest::qWaitFor([&] { return control<QAbstractButton>("setLoopMode")->text() == QStringLiteral("-"); }, 60000);
    ASSERT_EQ(control<QAbstractButton>("setLoopMode")->text(), QStringLiteral("-"));

    // A position set elsewhere reaches the slider and the time text, and
    // moving the slider moves the position.
    transport.setTimeSlider(600);
    (void)QTest::qWaitFor([&] { return control<QAbstractSlider>("setTimeSlider")->value() == 600; }, 60000);
    ASSERT_EQ(control<QAbstractSlider>("setTimeSlider")->value(), 600);
    (void)QTest::qWaitFor([&] { return label("displayHerecurrentTimePoint") == QStringLiteral(" 00:00:05.000"); }, 60000);
    // 600 units / 120 per second = 5 seconds, shown with a leading space and three decimals.
    ASSERT_EQ(label("displayHerecurrentTimePoint"), QStringLiteral(" 00:00:05.000"));
    control<QAbstractSlider>("setTimeSlider")->setValue(1200);
    EXPECT_EQ(ploop.load(), 1200);
    // Each arrow of a stepper moves by one whole second, once.
    control<QSpinBox>("setSetDatepicker")->stepUp();
    // Continues from the slider's 1200: 1200 + 120 = 1320. A step handled twice would give 1440.
    EXPECT_EQ(ploop.load(), 1320);
    control<QSpinBox>("setSetDatepickerStart")->stepUp();
    // The start position is kept apart from the current one, so it steps from SetUp's 0 to 120.
    EXPECT_EQ(ploopStart.load(), 120);

    control<QAbstractButton>("setRec")->click();
    EXPECT_EQ(setRecModeX.load(), 1);
    control<QAbstractButton>("setLoopMode")->click();
    EXPECT_EQ(setLoopModeX.load(), 0);
}

TEST_F(TransportPanelTest, EachButtonShowsItsPictureUnderNoOtherLabel)
{
    // visibleRegion() is empty for a hidden widget, so the window must be on screen before the
    // checks below mean anything.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const char* const buttons[] = {"setRec", "setPlay", "setPause", "setLoopMode", "setGotoBeginning"};
    for (const char* name : buttons) {
        SCOPED_TRACE(name);
        auto* button = control<QAbstractButton>(name);
        auto* own = control<QLabel>((std::string(name) + "Label").c_str());
        ASSERT_TRUE(button && own);
        EXPECT_FALSE(button->icon().isNull());
        // Its label sits under it, centred on it.
        const QRect b(button->mapTo(panel, QPoint(0, 0)), button->size());
        const QRect l(own->mapTo(panel, QPoint(0, 0)), own->size());
        // QRect::bottom() is top + height - 1. A button 30 high at y 0 has bottom 29, so a label
        // touching it starts at 30 and gives a difference of 1; up to 12 is accepted.
        EXPECT_GE(l.top(), b.bottom());
        EXPECT_LE(l.top() - b.bottom(), 12);
        // The point takes the button's own vertical centre, so only the horizontal position of the
        // label's centre is tested.
        EXPECT_TRUE(b.contains(QPoint(l.center().x(), b.center().y())));
        // A label narrower than its size hint would cut its text.
        EXPECT_LE(own->sizeHint().width(), l.width());
        // The strip shows the button and its label whole, without scrolling.
        EXPECT_EQ(button->visibleRegion(), QRegion(button->rect()));
        EXPECT_EQ(own->visibleRegion(), QRegion(own->rect()));
        // No other transport label is nearer to the button.
        for (const char* other : buttons)
            if (other != name) {
                const QRect o(control<QLabel>((std::string(other) + "Label").c_str())->mapTo(panel, QPoint(0, 0)),
                              own->size());
                EXPECT_GT(std::abs(o.center().x() - b.center().x()), std::abs(l.center().x() - b.center().x()))
                    << other;
            }
    }
}

TEST_F(TransportPanelTest, HeaderFieldsStoreTheirTextsAndRecordingClearsTheOpenedOnes)
{
    auto& texts = TransportPanelTexts::sharedTransportPanelTexts();
    auto* field = control<QLineEdit>("comment1Text");
    field->setText(QStringLiteral("eyes closed"));
    // setText() does not emit this signal, which Qt sends on Return or loss of focus, so the test
    // sends it by hand to finish the edit.
    emit field->editingFinished();
    EXPECT_EQ(texts.storedText(HeaderItem::Comment1), "eyes closed");
    EXPECT_EQ(label("displayHerecomment1"), QStringLiteral("eyes closed"));

    texts.sendText(HeaderItem::NameOpen, "last file");
    (void)QTest::qWaitFor([&] { return label("displayHerenameOpen") == QStringLiteral("last file"); }, 60000);
    ASSERT_EQ(label("displayHerenameOpen"), QStringLiteral("last file"));
    control<QAbstractButton>("setRec")->click(); // a new recording
    // The stored text is already empty when click() returns; the label is waited for below. The
    // typed comment must survive, as only the opened file's texts are cleared.
    EXPECT_EQ(texts.storedText(HeaderItem::NameOpen), "");
    EXPECT_EQ(texts.storedText(HeaderItem::Comment1), "eyes closed");
    (void)QTest::qWaitFor([&] { return label("displayHerenameOpen") == QString(); }, 60000);
    ASSERT_EQ(label("displayHerenameOpen"), QString());
}

TEST_F(TransportPanelTest, DeviceFieldsBatteryAndStartDate)
{
    engine::batteryMonitor = 4.6;
    ploop = 900;
    TypeTextHere::sharedTypeTextHere().samplingModeXZ = 4; // the default rate item, 120/s
    TransportPanelTexts::sharedTransportPanelTexts().setCalendarDate();
    TransportPanelTexts::sharedTransportPanelTexts().refreshTick();
    (void)QTest::qWaitFor([&] { return label("batteryText") == QStringLiteral("4.60"); }, 60000);
    ASSERT_EQ(label("batteryText"), QStringLiteral("4.60"));
    // The bar holds whole numbers, hundredths of the reading: 4.6 becomes 460.
    EXPECT_EQ(control<QProgressBar>("BatteryValue")->value(), 460);
    EXPECT_EQ(label("SamplingFNumber"), QStringLiteral("120"));
    // isVisibleTo() tells whether the label would show if the panel did, so the answer does not
    // depend on the window being on screen.
    EXPECT_TRUE(control<QWidget>("batteryText")->isVisibleTo(panel));

    // Going to the start stamps the recording's start date.
    TypeTextHere::sharedTypeTextHere().SetselectsetGotoBeginning(1);
    // The expected date is read back from the store, so the test needs no fixed clock or date
    // format.
    const std::string start = TransportPanelTexts::sharedTransportPanelTexts().getdataTimeTextStr();
    EXPECT_FALSE(start.empty());
    (void)QTest::qWaitFor([&] { return label("dataTimeTextField") == QString::fromStdString(start); }, 60000);
    ASSERT_EQ(label("dataTimeTextField"), QString::fromStdString(start));

    SelectDevice = DeviceOneByte;
    TransportPanelTexts::sharedTransportPanelTexts().refreshTick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !control<QWidget>("batteryText")->isVisibleTo(panel); }, 60000));
    SelectDevice = DevicePacket;
    // SetUp does not reset this value, so it is cleared here to keep 4.6 out of later tests.
    engine::batteryMonitor = 0.0;
}

// Needs no pane, so it runs without the fixture.
TEST(ClosedPortAlert, IsAModalAlertWithTheDefaultButtonOnly)
{
    // The record is shared by the process; the counts below rely on starting from zero.
    appkit::clearRecordedAlerts();
    NQSerialPort::modalAlert("Can not open port. Port Closed", "Check battery, power switch and try again");
    // Must come before any wait, since waiting runs the event loop that lets the alert appear.
    EXPECT_TRUE(appkit::recordedAlerts().empty()); // the caller does not wait for the user
    (void)QTest::qWaitFor([&] { return appkit::recordedAlerts().size() == size_t(1); }, 60000);
    ASSERT_EQ(appkit::recordedAlerts().size(), size_t(1));
    const auto alerts = appkit::recordedAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Can not open port. Port Closed"));
    EXPECT_EQ(alerts[0].buttons, QStringList{QStringLiteral("OK")});
    // From another thread the alert waits for the main thread.
    std::thread([] { NQSerialPort::sharedNQSerialPort().alertHook("T", "M"); }).join();
    // The thread has been joined, so its call returned without the main thread's help; had it
    // waited for the alert, join() would never end. The count is still 1 because the main thread
    // has not run its events yet.
    EXPECT_EQ(appkit::recordedAlerts().size(), 1u);
    (void)QTest::qWaitFor([&] { return appkit::recordedAlerts().size() == size_t(2); }, 60000);
    ASSERT_EQ(appkit::recordedAlerts().size(), size_t(2));
}
