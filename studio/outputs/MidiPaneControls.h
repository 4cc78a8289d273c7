// What the two MIDI setup panes (brain peak and brain rhythm) show the same
// way: their labels, switches and pop-ups, and the items of the pop-ups
// they share. Every function takes a missing control as nothing to show.
#pragma once

#include <QString>
#include <QStringList>

class QAbstractButton;
class QComboBox;
class QLabel;

namespace studio::midipane {

void show(QLabel* label, const QString& text);
// A switch shows on for every value but 0.
void showFlag(QAbstractButton* button, int v);
// An index outside the pop-up leaves its selection as it is.
void select(QComboBox* popup, int index);
void fill(QComboBox* popup, const QStringList& items);
// A value with three decimals.
QString number(float v);

// "MIDI port 1" .. "MIDI port count".
QStringList portItems(int count);
// "1" .. "16".
QStringList channelItems();
// The EEG sources a setup can play for the device layout (DeviceConfig):
// layouts 0 to 2 list what they fill, any other all ten sources.
QStringList sourceItems(int deviceConfig);
// The name of source c of the ten; "CH 1" for any other value.
QString sourceName(int c);

} // namespace studio::midipane
