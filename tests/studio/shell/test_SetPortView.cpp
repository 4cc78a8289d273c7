// The "Device" tab driven through its controls, with eegsim devices in a
// private device folder.
#include "studio/shell/SetPortView.h"

#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortTabDefaults.h"
#include "NQSerialFFT/PortWatchdog.h"
#include "studio/shell/SubViewController.h"

#include "../../NQSerialFFT/EegsimProcess.h"
#include "tests/support/PortPaneShown.h"
#include "tests/support/TempPath.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace studio;

namespace {

using velmtest::haveEegsim;

QStringList itemsOf(QComboBox* c)
{
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
        r << c->itemText(i);
    return r;
}

// Not a check: the pane as the user sees it, drawn whether or not it is kept.
void shoot(QWidget* w, const char* file)
{
    ASSERT_TRUE(w);
    const QPixmap shot = w->grab();
    EXPECT_FALSE(shot.isNull());
    if (const QString dir = QString::fromStdString(velmtest::shotsFolder()); !dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(shot.save(QDir(dir).filePath(QLatin1String(file))));
    }
}

class SetPortViewTest : public ::testing::Test {
protected:
    velmtest::DeviceFolder folder;
    std::vector<std::unique_ptr<velmtest::Eegsim>> sims;
    std::unique_ptr<SubViewController> owner;
    QPointer<QWidget> view;

    void SetUp() override
    {
        SelectDevice = 0;
        DeviceConfig = 1;
        SampleSpeed = 120;
        maxploop = 432000;
        NQSerialPort::sharedNQSerialPort().initMalloc(maxploop);
        FilterHCRatioX = 0.3333f;
        storePortName(PortChoice::Bvelm, kNoPort);
        if (!haveEegsim())
            return;
        for (auto [kind, name] : {std::pair{"0", "Wendr-pane"}, std::pair{"1", "USA19H-pane"}})
            sims.push_back(std::make_unique<velmtest::Eegsim>(std::vector<std::string>{
                "--kind", kind, "--battery", "6.0", "--dir", folder.path, "--name", name}));
    }
    void TearDown() override
    {
        PortSettings::sharedPortSettings().setoffSerialALL();
        NQInputStream::sharedNQInputStream().stopThreads();
        delete view.data();
    }
    void load()
    {
        registerSetPortViewNibClass();
        owner = std::make_unique<SubViewController>("SetPort", nullptr);
        view = owner->view();
        ASSERT_TRUE(view);
        // A click must not land before the second listing overwrites its status.
        ASSERT_TRUE(velmtest::showPortPaneRelisted(view));
        const QString listing = QString::fromStdString(PortSettings::sharedPortSettings().inputStatus());
        QLabel* status = find<QLabel>("displayINPortHere");
        ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == listing; }, 60000)) << status->text().toStdString();
    }
    template <class T>
    T* find(const char* name)
    {
        T* w = view->findChild<T*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    void settle() { QTest::qWait(50); }
};

TEST_F(SetPortViewTest, ListsOpensAndClosesThroughItsControls)
{
    if (!haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    load();
    auto* wireless = find<QComboBox>("popupBvelmP");
    EXPECT_EQ(itemsOf(wireless), (QStringList{"USA19H-pane", "Wendr-pane", "no port"}));
    EXPECT_TRUE(wireless->isVisible());
    EXPECT_FALSE(find<QComboBox>("popupVelm1P")->isVisible());
    EXPECT_EQ(itemsOf(find<QComboBox>("popupNvelmP")).size(), 6);
    EXPECT_EQ(itemsOf(find<QComboBox>("popupFilterHCRatio")).first(), "Default (0.3333)");

    wireless->setCurrentIndex(1);
    emit wireless->activated(1);
    EXPECT_EQ(storedPortName(PortChoice::Bvelm), "Wendr-pane");
    find<QAbstractButton>("setonSerialX")->click();
    settle();
    auto* status = find<QLabel>("displayINPortHere");
    EXPECT_EQ(status->text(), "Port 1 initialized successfully");
    EXPECT_EQ(find<QLabel>("deviceStatusHere")->text(), "Device Wendr-pane connected");
    EXPECT_EQ(openPort.load(), 1);
    EXPECT_TRUE(find<QLabel>("CH1ON")->isVisible());
    EXPECT_FALSE(find<QLabel>("CH1OFF")->isVisible());

    shoot(view.data(), "setport-wireless.png");

    find<QAbstractButton>("setoffSerialX")->click();
    settle();
    EXPECT_EQ(status->text(), "Port closed");
    EXPECT_EQ(find<QLabel>("deviceStatusHere")->text(), "");
    EXPECT_EQ(offSerialByManualy.load(), 1);
    EXPECT_TRUE(find<QLabel>("CH1OFF")->isVisible());

    find<QAbstractButton>("setGetOUTPort")->click();
    settle();
    EXPECT_NE(find<QLabel>("displayOUTPortHere")->text(), "ufoifo");

    // Kind 1: port pop-ups by layout, the rate back at 120.
    find<QRadioButton>("setDeviceSelectCell1")->click();
    settle();
    EXPECT_EQ(SelectDevice.load(), 1);
    EXPECT_EQ(SampleSpeed.load(), 120);
    EXPECT_TRUE(find<QComboBox>("popupVelm2P")->isVisible());
    EXPECT_FALSE(find<QComboBox>("popupVelm3P")->isVisible());
    EXPECT_FALSE(find<QWidget>("filterGroup")->isVisible());

    // Both devices, one on each port.
    auto* second = find<QComboBox>("popupVelm2P");
    second->setCurrentIndex(1);
    emit second->activated(1);
    auto* first = find<QComboBox>("popupVelm1P");
    first->setCurrentIndex(0);
    emit first->activated(0);
    settle();
    EXPECT_EQ(storedPortName(PortChoice::Velm2), "Wendr-pane");
    EXPECT_EQ(first->currentText(), "USA19H-pane");
    EXPECT_EQ(second->currentText(), "Wendr-pane");
    shoot(view.data(), "setport.png");
}

// Port 1's saved device is not there: its pop-up shows it as not found,
// never the device port 2 holds; choosing it again keeps its name, ON opens
// nothing in its place, and once it is plugged in ON opens it and the pop-up
// shows it as found.
TEST_F(SetPortViewTest, APortWhoseDeviceIsMissingShowsItsOwnChoice)
{
    if (!haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    SelectDevice = 1;
    DeviceConfig = 1;
    storePortName(PortChoice::Velm1, "USA19H-gone");
    storePortName(PortChoice::Velm2, "USA19H-pane");
    auto& port = NQSerialPort::sharedNQSerialPort();
    const auto keptAlert = port.alertHook;
    std::vector<std::string> alerts;
    port.alertHook = [&](const std::string& title, const std::string&) { alerts.push_back(title); };
    load();
    auto* first = find<QComboBox>("popupVelm1P");
    auto* second = find<QComboBox>("popupVelm2P");
    EXPECT_EQ(itemsOf(first), (QStringList{"USA19H-pane", "Wendr-pane", "no port", "USA19H-gone (not found)"}));
    EXPECT_EQ(first->currentText(), "USA19H-gone (not found)");
    EXPECT_EQ(second->currentText(), "USA19H-pane");
    // Chosen again as the pop-up shows it: its own name, not the title.
    first->setCurrentIndex(3);
    emit first->activated(3);
    EXPECT_EQ(storedPortName(PortChoice::Velm1), "USA19H-gone");
    find<QAbstractButton>("setonSerialX")->click();
    settle();
    EXPECT_EQ(openPort.load(), 0);
    EXPECT_EQ(storedPortName(PortChoice::Velm1), "USA19H-gone");
    EXPECT_EQ(find<QLabel>("deviceStatusHere")->text(),
              QString::fromStdString("Device USA19H-gone not found: no cu.USA19H-gone in " + folder.path));
    EXPECT_EQ(first->currentText(), "USA19H-gone (not found)");
    EXPECT_EQ(alerts, std::vector<std::string>{"Device USA19H-gone not found"});
    shoot(view.data(), "setport-missing.png");

    // Plugged in: ON opens it, and the pop-up lists it as found.
    sims.push_back(std::make_unique<velmtest::Eegsim>(
        std::vector<std::string>{"--kind", "1", "--dir", folder.path, "--name", "USA19H-gone"}));
    find<QAbstractButton>("setonSerialX")->click();
    settle();
    EXPECT_EQ(openPort.load(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->currentText() == "USA19H-gone"; }, 10000))
        << first->currentText().toStdString();
    EXPECT_FALSE(itemsOf(first).join(",").contains("not found")) << itemsOf(first).join(",").toStdString();
    EXPECT_EQ(second->currentText(), "USA19H-pane");
    EXPECT_EQ(alerts.size(), 1u);
    port.alertHook = keptAlert;
    storePortName(PortChoice::Velm1, kNoPort);
    storePortName(PortChoice::Velm2, kNoPort);
}

TEST_F(SetPortViewTest, RateAndFilterFields)
{
    load();
    find<QRadioButton>("setsamplingFCell0")->click();  // 128 per second
    settle();
    EXPECT_EQ(SampleSpeed.load(), 128);
    EXPECT_EQ(maxploop.load(), 460800);

    auto* ratio = find<QLineEdit>("FilterHCRatioField");
    ratio->setText("0.05");
    emit ratio->editingFinished();
    settle();
    EXPECT_EQ(find<QLabel>("displayHereFilterHCRatio")->text(), "0.1000");
    EXPECT_EQ(find<QComboBox>("popupFilterHCRatio")->currentIndex(), 3);

    auto* cut = find<QLineEdit>("cutOffFrequncyField");
    cut->setText("5");
    emit cut->editingFinished();
    settle();
    EXPECT_EQ(find<QLabel>("displayHerecutOffFrequncy")->text(), "13");  // 128 / 10, whole hertz
    // The device's comment line names the same number.
    EXPECT_EQ(find<QLabel>("CommentCutoffF")->text() + " " + find<QLabel>("CommentCutoffFHz")->text(),
              "Device filter: cut-off frequency 13 Hz (set below).");
}

// A kind set from outside the pane (a preferences file or note loaded)
// changes what the pane says of the device, as a click does.
TEST_F(SetPortViewTest, TheDeviceCommentFollowsALoadedKind)
{
    load();
    const struct {
        int kind;
        bool wireless;
        const char* comment;
    } cases[] = {
        {2, false, "Wired device: two channels on port 1"},
        {1, false, "USB adapters: one channel per port"},
        {0, true, nullptr},
    };
    for (const auto& c : cases) {
        PortSettings::sharedPortSettings().setDeviceSelect(c.kind);
        auto* comment = find<QLabel>("CommentUSB");
        auto* cell = find<QRadioButton>(QStringLiteral("setDeviceSelectCell%1").arg(c.kind).toLatin1().constData());
        ASSERT_TRUE(QTest::qWaitFor([&] { return cell->isChecked(); }, 10000)) << c.kind;
        EXPECT_EQ(comment->isVisible(), !c.wireless) << c.kind;
        EXPECT_EQ(find<QLabel>("CommentBlueTooth")->isVisible(), c.wireless) << c.kind;
        if (c.comment)
            EXPECT_TRUE(comment->text().startsWith(c.comment)) << comment->text().toStdString();
    }
}

TEST_F(SetPortViewTest, LoadingThePaneAgainKeepsLoadedSettings)
{
    load();
    // What a settings reader puts in after the first start-up.
    OptionOutputSendBSPPXint[3][5] = 77;
    setOptionOutputSendBSPPXstr(3, 5, "AHX");
    // What the user set in the copy: a switch on for the entry shown.
    const int entry = brainChannelPX.load();
    OptionOutputSendBSPX[4][size_t(entry)] = 1;
    delete view.data();
    load();
    EXPECT_EQ(OptionOutputSendBSPPXint[3][5].load(), 77);
    EXPECT_EQ(optionOutputSendBSPPXstr(3, 5), "AHX");
    EXPECT_EQ(optionOutputSendBSPPXstr(0, 0), "AHB, ALB");
    // Reopening shows the copy as the user left it rather than the defaults.
    EXPECT_EQ(OptionOutputSendBSPX[4][size_t(entry)].load(), 1);
    EXPECT_TRUE(find<QAbstractButton>("setOptionOutputSendBS4")->isChecked());
    OptionOutputSendBSPX[4][size_t(entry)] = 0;
}

} // namespace
