/*
 * Sets up controls for the media windows and turns brain-switch counts into a rate or a volume.
 * The widget helpers do nothing for a null widget, so a window may lack some of its controls.
 * Nothing is remembered here: lamp arrays belong to the caller, and the device layout and the
 * counts are read afresh on each call. A source pop-up therefore has to be filled again after the
 * layout changes.
 */
#include "NQDrawerSound/MediaWindowControls.h"

#include "NQDrawerSound/SoundSelection.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Controls.h"
#include "studio/analysis/BrainSourceNames.h"
#include "studio/analysis/NQ3DSpectrum.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTableWidget>
#include <QWidget>

#include <iterator>
#include <vector>

namespace studio {

namespace ak = platform::appkit;

std::string lastComponent(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A slash at the very start also gives an empty text, so "/c.wav" and "c.wav" look alike here.
std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void setButtonState(QAbstractButton* b, int v)
{
    if (!b)
        return;
    // The earlier blocking state is put back at the end, so a caller that had already blocked the
    // signals keeps them blocked.
    const bool blocked = b->blockSignals(true);
    // Qt ignores setChecked on a button that isn't checkable, so this has to come first.
    b->setCheckable(true);
    b->setChecked(v != 0);
    b->blockSignals(blocked);
}

void fillSourcePopup(QComboBox* p, int selected)
{
    if (!p)
        return;
    // The row is the device layout. Dashes fill the unused places, which keeps "Coherence" at
    // index 4 in both layouts 1 and 2.
    static const std::vector<const char*> layouts[4] = {
        {"CH 1", "---", "---", "---", "---", "---"},
        {"CH 1 (L)", "CH 2 (R)", "--", "---", "Coherence", "----"},
        {"CH 1", "CH 2", "CH 3", "--", "Coherence", "---"},
        std::vector<const char*>(std::begin(kSourceNamesCoherenceLast), std::end(kSourceNamesCoherenceLast))};
    // Read once, so that the range check and the index below use the same value.
    int config = DeviceConfig.load();
    if (config < 0 || config > 3)
        config = 3;
    ak::removeAllItems(p);
    for (const char* t : layouts[config])
        ak::addItemWithTitle(p, QString::fromLatin1(t));
    ak::selectItemAtIndex(p, selected);
}

void fillSwitchPopup(QComboBox* p, const QString& prefix, int selected)
{
    if (!p)
        return;
    ak::removeAllItems(p);
    for (int s = 0; s <= 8; ++s)
        ak::addItemWithTitle(p, prefix + QString::number(s));
    ak::selectItemAtIndex(p, selected);
}

float brainRateOf(int source, int sw, float offset)
{
    return brainRate(NQ3DSpectrum::resultBlock(source).count(sw), offset);
}

int brainVolumeOf(int source, int sw, float factor)
{
    return brainVolume(NQ3DSpectrum::resultBlock(source).count(sw), factor);
}

void clearBandLamps(const std::array<QAbstractButton*, 8>& buttons, std::array<int, 8>& lamps)
{
    for (std::size_t b = 0; b < 8; ++b) {
        setButtonState(buttons[b], 0);
        lamps[b] = 0;
    }
}

void setBandLampAlone(const std::array<QAbstractButton*, 8>& buttons, std::array<int, 8>& lamps, int band, int state)
{
    if (band < 0 || band > 7)
        return;
    // The old band must go dark before the new one is set. The lamp keeps the state itself while
    // the box shows only zero or not: state 2 gives a checked box and a lamp of 2.
    clearBandLamps(buttons, lamps);
    setButtonState(buttons[static_cast<std::size_t>(band)], state);
    lamps[static_cast<std::size_t>(band)] = state;
}

void setUpPropertiesPanel(QWidget* panel, QWidget* window, const QString& title)
{
    if (!panel)
        return;
    // Qt's parent now owns the panel and deletes it along with the window.
    panel->setParent(window, Qt::Tool);
    panel->setWindowTitle(title);
    panel->resize(340, 300);
    panel->hide();
}

void fillNameColumn(QTableWidget* table, const std::vector<std::string>& names)
{
    if (!table)
        return;
    table->setColumnCount(1);
    // The cells must exist before setItem, and a shorter list drops the surplus rows of an earlier
    // fill.
    table->setRowCount(static_cast<int>(names.size()));
    for (std::size_t r = 0; r < names.size(); ++r) {
        auto* item = new QTableWidgetItem(QString::fromStdString(names[r]));
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        // The table takes ownership of the item and deletes the one it replaces.
        table->setItem(static_cast<int>(r), 0, item);
    }
}

} // namespace studio
