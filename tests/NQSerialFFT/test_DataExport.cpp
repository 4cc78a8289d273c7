/*
 * Works the export window through its controls and checks what reaches the shared settings, the
 * labels and the written file. The fixture puts known values into global settings, opens a window
 * and finds its controller; the tests then click, type or step and read the globals back. A hook
 * takes the place of the save panel, so a save runs to its end without a user. The settings are
 * global and outlive the window, so a change that SetUp does not undo carries over to the next
 * test.
 */
#include "studio/exportwindow/DataExport.h"

#include <gtest/gtest.h>
#include "tests/support/WindowTestMain.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "NQSerialFFT/ExportController.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Alert.h"
#include "tests/support/TempPath.h"

using namespace studio;
namespace fs = std::filesystem;

namespace {

class ExportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // At 120 samples a second the store of 1200 holds 10 s, and ploop puts the current sample
        // at 500. All of this has to be set before the window opens, because the range and the
        // labels are filled from it.
        SampleSpeed = 120;
        NQSerialPort::sharedNQSerialPort().initMalloc(1200);
        ploop = 500;
        ploopStartB = 250;
        Sall = 3;
        showbit = 0;
        setSamplingdataInMicroVX = 1;
        setSamplingdataInIntegerX = setFrequencyBandpowerX = setFrequencyBandpowerIntegerX = 0;
        setFrequencyBandpowerAverageX = setCoherenceBandX = setCoherenceBandAverageX = 0;
        setCH1X = setCH2X = 1;
        setCH3X = setCH4X = 0;
        window = showSelectEasyExportBrainData();
        ASSERT_NE(window, nullptr);
        controller = window->findChild<DataExport*>("DataExport");
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override
    {
        // After ClosingReleasesTheController the window is already gone; the QPointer is then null
        // and the delete does nothing.
        delete window.data();
        DataExport::savePanelHook() = nullptr;
        platform::appkit::setAlertRecordMode(false);
    }
    const DataExport::Controls& ui() const { return controller->controls(); }

    QPointer<QWidget> window;
    // Found among the window's children, so it is valid only while the window lives.
    DataExport* controller = nullptr;
};

TEST_F(ExportWindow, OpensWithItsSettingsAndRange)
{
    ASSERT_NE(ui().popupNumberColumn, nullptr);
    EXPECT_EQ(ui().popupNumberColumn->count(), 5);
    EXPECT_EQ(ui().popupNumberColumn->itemText(4), "other...");
    ASSERT_NE(ui().popupDeliChar, nullptr);
    EXPECT_EQ(ui().popupDeliChar->count(), 7);
    EXPECT_EQ(ui().popupDeliChar->itemText(0), "Tab");
    EXPECT_EQ(ui().setEndTimeSlider->maximum(), 1200);
    EXPECT_EQ(ploopB.load(), 500);  // the end moves to the current sample
    EXPECT_EQ(ui().setStartTimeSlider->value(), 250);
    // 500 / 120 = 4.1666..., cut after three decimals and not rounded up to .167.
    EXPECT_EQ(ui().displayHereEndTime->text(), " 00:00:04.166");
    EXPECT_EQ(ui().displayHereMAXTime->text(), " 00:00:10.000");
    EXPECT_TRUE(ui().setCH1->isChecked());
    EXPECT_FALSE(ui().setCH3->isChecked());
    EXPECT_TRUE(ui().setSamplingdataInMicroV->isChecked());
}

TEST_F(ExportWindow, ModesAreExclusiveAndHideTheValuesPerLine)
{
    // isVisible() is true only if the parents are shown too, so the visibility checks below need
    // an open window.
    window->show();
    ui().popupNumberColumn->setCurrentIndex(3);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the test sends
    // the signal itself.
    emit ui().popupNumberColumn->activated(3);
    // The setting counts from 1 and the list from 0: index 3 is stored as 4.
    EXPECT_EQ(NuParLine.load(), 4);
    EXPECT_EQ(ui().displayHereNumberColumn->text(), "128 Column");

    ui().setFrequencyBandpower->click();
    EXPECT_EQ(Sall.load(), 4);
    EXPECT_EQ(showbit.load(), 0);
    EXPECT_EQ(setSamplingdataInMicroVX.load(), 0);
    EXPECT_FALSE(ui().setSamplingdataInMicroV->isChecked());
    EXPECT_FALSE(ui().popupNumberColumn->isVisible());

    ui().setCoherenceBand->click();
    // Coherence stays in family 4 but turns showbit on, and the content flag chosen before it is
    // cleared.
    EXPECT_EQ(showbit.load(), 1);
    EXPECT_EQ(setFrequencyBandpowerX.load(), 0);
    // Unticking leaves the family as it was.
    ui().setCoherenceBand->click();
    EXPECT_EQ(Sall.load(), 4);

    ui().setSamplingdataInInteger->click();
    EXPECT_EQ(Sall.load(), 3);
    EXPECT_TRUE(ui().popupNumberColumn->isVisible());
}

TEST_F(ExportWindow, SteppersSnapToWholeSeconds)
{
    ui().setSetStartTimepicker->setValue(1);  // the up arrow
    EXPECT_EQ(ploopStartB.load(), 360);       // 250 -> 2 whole seconds + 1
    // Back at 0, the next setValue(1) is a change again; a repeated value would emit no signal.
    EXPECT_EQ(ui().setSetStartTimepicker->value(), 0);
    ui().setSetEndTimepicker->setValue(1);
    ui().setSetEndTimepicker->setValue(1);
    // 500 drops to 4 whole seconds, and two steps make it 6: 6 * 120 = 720.
    EXPECT_EQ(ploopB.load(), 720);
    // Ten more steps would lead to 16 s, sample 1920, past the 1200 stored.
    for (int i = 0; i < 10; ++i)
        ui().setSetEndTimepicker->setValue(1);
    EXPECT_EQ(ploopB.load(), 1200);  // held at the store's end
    ui().SetZeroToCurrentTime->click();
    EXPECT_EQ(ploopStartB.load(), 0);
    EXPECT_EQ(ploopB.load(), 500);
}

TEST_F(ExportWindow, TypedDelimiterIsUsed)
{
    ui().DeliCharText->setText("|");
    // setText alone does not emit editingFinished, so it is sent by hand.
    emit ui().DeliCharText->editingFinished();
    EXPECT_EQ(ui().displayHereDeliChar->text(), "|");
    ui().popupDeliChar->setCurrentIndex(6);
    emit ui().popupDeliChar->activated(6);
    EXPECT_EQ(DeChar.load(), 7);
    StringExportOutput out;
    WriteFileAX(out);
    EXPECT_NE(out.text.find("Title of the Export Brain Data:|||"), std::string::npos);
    // SetUp does not touch DeChar, so without this step the typed delimiter would stay chosen for
    // later tests.
    ui().popupDeliChar->setCurrentIndex(0);
    emit ui().popupDeliChar->activated(0);
}

TEST_F(ExportWindow, SaveWritesTheFileAndReportsAFailure)
{
    // mkdtemp overwrites the XXXXXX in place, so the string must be writable, and the directory
    // name is read from it only afterwards.
    std::string templ = velmtest::tempTemplate("velm4-exportwin-XXXXXX");
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    const fs::path dir = templ;
    const std::string path = (dir / "export.txt").string();
    DataExport::savePanelHook() = [path] { return path; };
    ui().saveButton->click();
    ASSERT_NE(controller->lastResult(), nullptr);
    EXPECT_EQ(controller->lastResult()->status, ExportResult::Written);
    std::ifstream f(path, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(f), {}};
    // A second export with the same settings, this time into memory, gives the bytes the file must
    // hold.
    StringExportOutput out;
    WriteFileAX(out);
    EXPECT_EQ(written, out.text);

    platform::appkit::setAlertRecordMode(true);
    platform::appkit::clearRecordedAlerts();
    DataExport::savePanelHook() = [&dir] { return (dir / "no/such/folder.txt").string(); };
    ui().saveButton->click();
    EXPECT_EQ(controller->lastResult()->status, ExportResult::Failed);
    ASSERT_EQ(platform::appkit::recordedAlerts().size(), 1u);
    EXPECT_TRUE(platform::appkit::recordedAlerts()[0].message.contains("Cannot write"));

    // Cancel in the panel writes nothing.
    DataExport::savePanelHook() = [] { return std::string(); };
    // With the earlier export removed, a file at this path could only come from a new write.
    fs::remove(path);
    ui().saveButton->click();
    EXPECT_FALSE(fs::exists(path));
    fs::remove_all(dir);
}

TEST_F(ExportWindow, LongExportShowsProgressAndCanBeCancelled)
{
    NQSerialPort::sharedNQSerialPort().initMalloc(400000);
    // The range is set after the window has opened, since opening moves the end to the current
    // sample.
    ploopStartB = 0;
    ploopB = 400000;
    std::string templ = velmtest::tempTemplate("velm4-exportwin-XXXXXX");
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    const fs::path dir = templ;
    const std::string path = (dir / "long.txt").string();
    DataExport::savePanelHook() = [path] { return path; };
    bool sawDialog = false;
    // Queued before the click, because click() returns only when the export is over. The timer can
    // fire in between only if the export lets events through, which is what makes Cancel work.
    QTimer::singleShot(1, window, [&] {
        if (auto* d = window->findChild<QProgressDialog*>("exportProgress")) {
            sawDialog = true;
            d->cancel();
        }
    });
    ui().saveButton->click();
    EXPECT_TRUE(sawDialog);
    ASSERT_NE(controller->lastResult(), nullptr);
    EXPECT_EQ(controller->lastResult()->status, ExportResult::Cancelled);
    EXPECT_FALSE(fs::exists(path));
    // An empty directory shows that no partial or temporary file is left behind either.
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

TEST_F(ExportWindow, ClosingReleasesTheController)
{
    QPointer<DataExport> alive(controller);
    window->show();
    window->close();
    // No event loop runs here, so a deletion posted by close() is carried out only by this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(window.isNull());
    // The settings outlive the window.
    EXPECT_EQ(setCH1X.load(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    return velm4test::runWindowTests(argc, argv, false);
}
