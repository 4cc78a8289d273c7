// Reading and setting controls the way the panes do: by value, without the
// change being taken for a user action (signals are blocked while setting).
// Every function accepts a null control and then does nothing (or returns 0).
#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>

namespace platform::appkit {

// Check box state, slider value, or a field's number.
int integerValue(const QObject* control);
// Slider positions scale by the slider's "scale" property (default 1), so a
// slider 0..500 with scale 100 reports 0.0 .. 5.0. Text fields parse their
// text in the "C" locale; text that is not a number gives NaN.
float floatValue(const QObject* control);
QString stringValue(const QObject* control); // a pop-up gives its chosen title

void setIntegerValue(QObject* control, int v);
void setFloatValue(QObject* control, float v);
void setStringValue(QObject* control, const QString& s);

// Pop-ups (QComboBox).
int indexOfSelectedItem(const QObject* popup); // -1 when nothing is selected
void selectItemAtIndex(QObject* popup, int index); // an index out of range selects nothing
void removeAllItems(QObject* popup);
void addItemWithTitle(QObject* popup, const QString& title);
// Replaces a pop-up's items by the Latin-1 titles and selects one.
template <std::size_t N>
void fillPopup(QObject* popup, const char* const (&titles)[N], int selected)
{
    removeAllItems(popup);
    for (const char* title : titles)
        addItemWithTitle(popup, QString::fromLatin1(title));
    selectItemAtIndex(popup, selected);
}

// Radio matrices: a container of buttons with integer "tag" properties.
int selectedTag(const QObject* matrix); // -1 when no cell is chosen
bool selectCellWithTag(QObject* matrix, int tag); // false when no cell has the tag

// A transfer's progress bar (QProgressBar): busy while it runs and its length
// is not known, the part received while it runs with a known length; once it
// ended, full when the whole answer came, empty otherwise.
void showTransferProgress(QObject* bar, bool running, bool complete, int64_t received, int64_t expected);

// Numbers as the "C" locale prints them ("1.88", "35", "0.5").
QString formatNumber(double v);

} // namespace platform::appkit
