/*
 * Lets the user choose the instrument of a MIDI channel and passes the choice on. setInstrumentN
 * drives it: PickQtMidi opens the dialog on the channel's current program and records the chosen
 * name, then the program is stored and given to AUMIDIsetOn. Programs are 0..127 and channels
 * 0..15 throughout.
 */
#include "studio/outputs/NQMidiPort.h"

#include "studio/outputs/GeneralMidiNames.h"
#include "studio/outputs/MidiOutput.h"
#include "studio/outputs/SetMIDI.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace studio {

NQMidiPort* NQMidiPort::sharedNQMidiPort()
{
    static NQMidiPort port;
    return &port;
}

int NQMidiPort::runDialog(int channel, int preset)
{
    // Widgets need a QApplication; without one, as in a console run, the present instrument is
    // kept.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return preset;
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("PickAnInstrument"));
    dialog.setWindowTitle(QStringLiteral("Channel %1").arg(channel + 1));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Pick An Instrument:"), &dialog));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("instrumentList"));
    // The list shows numbers from 1 while rows count from 0, so the entry shown as 1 returns
    // program 0.
    int number = 1;
    for (const char* name : generalMidiInstrumentNames())
        list->addItem(QStringLiteral("%1 %2").arg(number++).arg(QString::fromLatin1(name)));
    list->setCurrentRow(preset);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.resize(320, 420);
    // A cancel keeps the channel's instrument.
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return preset;
    return list->currentRow();
}

int NQMidiPort::PickQtMidi(int channel, int show)
{
    // A channel outside 0..15 falls back to channel 0, which keeps the array indexes valid.
    const int k = (channel >= 0 && channel < 16) ? channel : 0;
    const int preset = std::clamp(mProgram[k].load(), 0, 127);
    int picked = preset;
    // With show 0 no dialog opens, and the call just refreshes the stored name from the current
    // program.
    if (show)
        picked = runDialog(k, preset);
    picked = std::clamp(picked, 0, 127);
    mProgramText[k] = generalMidiInstrumentNames()[size_t(picked)];
    return picked;
}

int NQMidiPort::setInstrumentN(int channel)
{
    const bool inRange = channel >= 0 && channel < 16;
    const int k = inRange ? channel : 0;
    // Set to 0 before the dialog, which blocks until it is closed, and back to 1 once the program
    // has been passed on. A cancel takes the same path with the old program.
    SetMIDI::sharedSetMIDI()->setMIDIoutTempON(0);
    const int p = PickQtMidi(k, 1);
    mProgram[k] = p;
    AUMIDIsetOn(k, p & 0xFF);
    SetMIDI::sharedSetMIDI()->setMIDIoutTempON(1);
    if (inRange && channel == 0)
        std::printf("InstrumentNumber =%d\n", p);
    else if (channel == 8)
        std::printf("PickQtMidiA2 InstrumentNumber =%d\n", p);
    else if (channel == 9)
        std::printf("PickQtMidiB2 InstrumentNumber =%d\n", p);
    std::fflush(stdout);
    return p;
}

} // namespace studio
