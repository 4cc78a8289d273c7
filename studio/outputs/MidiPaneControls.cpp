/*
 * Sets the controls of a MIDI setup pane from plain values and builds the item lists for its
 * pop-ups. Nothing is kept between calls, so a pop-up has to be filled before an index can be
 * selected in it.
 */
#include "studio/outputs/MidiPaneControls.h"

#include "studio/analysis/BrainSourceNames.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

namespace studio::midipane {

void show(QLabel* label, const QString& text)
{
    if (label)
        label->setText(text);
}

void showFlag(QAbstractButton* button, int v)
{
    if (button) {
        // A button that is not checkable ignores setChecked, so this comes first.
        button->setCheckable(true);
        button->setChecked(v != 0);
    }
}

void select(QComboBox* popup, int index)
{
    if (popup && index >= 0 && index < popup->count())
        popup->setCurrentIndex(index);
}

void fill(QComboBox* popup, const QStringList& items)
{
    if (!popup)
        return;
    // Clearing drops the selection and adding to the empty pop-up picks item 0, so a wanted index
    // has to be selected again afterwards.
    popup->clear();
    popup->addItems(items);
}

QString number(float v) { return QString::number(double(v), 'f', 3); }

QStringList portItems(int count)
{
    QStringList ports;
    for (int i = 1; i <= count; ++i)
        ports << QStringLiteral("MIDI port %1").arg(i);
    return ports;
}

QStringList channelItems()
{
    QStringList channels;
    for (int i = 1; i <= 16; ++i)
        channels << QString::number(i);
    return channels;
}

QStringList sourceItems(int deviceConfig)
{
    // Dashes hold places, so these three layouts have eight rows each: row 4 is coherence in both
    // layout 1 and layout 2.
    switch (deviceConfig) {
    case 0:
        return {"CH 1", "-", "CH 1 Play only", "-", "-", "-", "-", "-"};
    case 1:
        return {"CH 1 (L)", "CH 2 (R)", "CH 1 (L) Play only", "CH 2 (R) Play only",
                "Coherence", "Coherence Play only", "---", "---"};
    case 2:
        return {"CH 1", "CH 2", "CH 3", "-", "Coherence CH 1 & CH 2", "--", "Coherence CH 1 & CH 3", "---"};
    default: {
        QStringList sources;
        for (const char* name : kSourceNamesCoherenceFirst)
            sources << QString::fromLatin1(name);
        return sources;
    }
    }
}

QString sourceName(int c)
{
    return QString::fromLatin1(c >= 0 && c < kBrainSources ? kSourceNamesCoherenceFirst[c] : "CH 1");
}

} // namespace studio::midipane
