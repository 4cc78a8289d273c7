// The instrument picker: a real dialog, answered the way a person would.
#include "studio/outputs/NQMidiPort.h"

#include "studio/outputs/MidiOutput.h"
#include "studio/outputs/MidiSetupTables.h"
#include "tests/support/MidiTestKit.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <gtest/gtest.h>

using namespace studio;

namespace {

// Answers the next picker: picks row (or cancels when row < 0), and notes
// the prompt and the preset row it showed.
struct Answer {
    explicit Answer(int r) : row(r) {}
    int row;
    QString prompt;
    // QListWidget reports -1 when no row is current, so -2 can only mean that the picker was never
    // answered.
    int preset = -2;
    QString picked;
};

// Call this before setInstrumentN, which does not return until the dialog closes. The timer fires
// inside the dialog's own event loop and writes to a by reference, so the Answer must live until
// then.
void answerNextPicker(Answer& a)
{
    QTimer::singleShot(50, [&a] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (auto* label = dialog->findChild<QLabel*>())
            a.prompt = label->text();
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        a.preset = list->currentRow();
        if (a.row < 0) {
            dialog->reject();
            return;
        }
        list->setCurrentRow(a.row);
        a.picked = list->currentItem()->text();
        dialog->accept();
    });
}

} // namespace

TEST(NQMidiPort, PickerSetsTheChannelsProgramAndCancelKeepsIt)
{
    // QApplication keeps a reference to argc and uses argv, so both must outlive it.
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(argc, argv);
    NQMidiPort& picker = *NQMidiPort::sharedNQMidiPort();

    Answer pick{40};
    answerNextPicker(pick);
    ::testing::internal::CaptureStdout();
    // The list numbers its entries from 1 but the program is the row from 0: row 40 reads "41
    // Violin", is stored as 40, and its text is kept without the number.
    EXPECT_EQ(picker.setInstrumentN(0), 40);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "InstrumentNumber =40\n");
    EXPECT_EQ(pick.prompt, "Pick An Instrument:");
    EXPECT_EQ(pick.preset, 1) << "the channel's program at start";
    EXPECT_EQ(pick.picked, "41 Violin");
    EXPECT_EQ(mProgram[0].load(), 40);
    EXPECT_EQ(mProgramText[0], "Violin");

    Answer cancel{-1};
    answerNextPicker(cancel);
    EXPECT_EQ(picker.setInstrumentN(0), 40) << "a cancel keeps the preset";
    EXPECT_EQ(cancel.preset, 40);

    // Channels outside 0..15 pick for channel 0; channel 9 has its own line.
    Answer outside{73};
    answerNextPicker(outside);
    ::testing::internal::CaptureStdout();
    // The choice lands on channel 0, but without the line that channel 0 prints when it is asked
    // for by its own number.
    EXPECT_EQ(picker.setInstrumentN(-4), 73);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(mProgram[0].load(), 73);
    Answer nine{0};
    answerNextPicker(nine);
    ::testing::internal::CaptureStdout();
    picker.setInstrumentN(9);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "PickQtMidiB2 InstrumentNumber =0\n");
    EXPECT_EQ(mProgramText[9], "Acoustic Grand Piano");
}

TEST(NQMidiPort, PickerPausesTheCurrentSetupAroundTheDialog)
{
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(argc, argv);
    // Setup 3 is made the current one and switched on, so the picker has something to pause. The
    // check after the pick covers only the switching back on.
    SetupNX = 3;
    MIDIoutONX[3] = 1;
    Answer a{5};
    answerNextPicker(a);
    NQMidiPort::sharedNQMidiPort()->setInstrumentN(2);
    EXPECT_EQ(MIDIoutONX[3].load(), 1) << "back on after the pick";
    EXPECT_EQ(mProgram[2].load(), 5);
    // Both are globals, so they are put back for the tests that follow.
    SetupNX = 0;
    MIDIoutONX[3] = 0;
}
