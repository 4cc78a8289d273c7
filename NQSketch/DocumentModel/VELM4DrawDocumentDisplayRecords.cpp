// The display records: the Display tab's switches and colours, the
// background colours of four graph views, and the display tables of the two
// waterfall windows.
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include "studio/analysis/Rawwave.h"
#include "studio/graphs/NQ2DBarGraphView.h"
#include "studio/graphs/NQRawwaveGraphView.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumScene.h"

#include <vector>

namespace studio {

namespace {

// Counts field 0, which holds the count itself, so the data fields run 1 to 56 and displaySlots()
// needs exactly 57 entries. Adding a setting means changing both.
constexpr int kDisplayFields = 57;
// One count plus four views of four colour entries: 1 + 4 * 4 = 17.
constexpr int kDisplayColorFields = 17;
// Field 0 is the count, so the tables hold 12 data fields, each with a value for every one of the
// 12 setups.
constexpr int kTableFields = 13;
constexpr int kTableSetups = 12;

// Fields 1 .. 56 of the Display record.
const std::vector<RecordSlot>& displaySlots()
{
    // Switches, the pane's pop-up choices, colour components and the sizes
    // the graph views draw by, each within what the pane offers: a file
    // cannot make a view draw a grid of a billion lines.
    const auto on = [](int& v) { return RecordSlot(v, 0, 1); };
    // Colour components are held to 0 .. 1, the same range putVELM4DisplayColor accepts.
    const auto colour = [](float& v) { return RecordSlot(v).within(0, 1); };
    // Takes the number of items, not the highest value: a choice of 4 accepts 0 to 3.
    const auto choice = [](int& v, long items) { return RecordSlot(v, 0, items - 1); };
    // An entry's position is its field number in the file, for saving and reading alike. A new
    // entry put in the middle would make older records load into the wrong settings; the empty
    // first entry only keeps the numbering starting at 1.
    static const std::vector<RecordSlot> table = {
        {},
        on(DrawBothside), on(Draw2DBothside), on(ShowText), on(ShowTextBSMix), on(AlwaysUpdateBSX),
        {rawwaveWindowing}, {autoGainRawData},
        colour(PeakHoldColorX[0]), colour(PeakHoldColorX[1]), colour(PeakHoldColorX[2]), colour(PeakHoldColorX[3]),
        colour(GridColorX[0]), colour(GridColorX[1]), colour(GridColorX[2]), colour(GridColorX[3]),
        colour(GridColorY[0]), colour(GridColorY[1]), colour(GridColorY[2]), colour(GridColorY[3]),
        on(UsePeakHoldColorX), {PeakHoldSizeX}, on(ShowPeakHoldX), RecordSlot(PeakHoldSize2DBarX).within(0, 100),
        on(ShowGrid2DBarX), RecordSlot(GridSize2DBarX, 0, 100), {AutoGainRawwaveX}, {PeakHoldModeX},
        {ColorGainSliderX}, {ColorOffsetSliderX}, {ColorGainBSMixSliderX}, {ColorOffsetBSMixSliderX},
        {setPeakModeX}, {setBSPeakModeX}, {setFqTextModeX}, {setBSFqTextModeX}, {setMaterialX},
        {setPeakWFModeX}, choice(setGridSize2DBarNumberX, 4), choice(setPeakHoldSize2DBarX, 7),
        choice(setAutoGainRawwaveX, 7), choice(setPeakHoldModeX, 6), choice(setColorGainAnimationX, 6),
        choice(setColorOffsetAnimationX, 6), choice(setColorGainBSMixAnimationX, 6),
        choice(setColorOffsetBSMixAnimationX, 6), {setPeakSizeX}, {setBSPeakSizeX},
        {setTopMaterialX}, {set2DMaterialX}, {setBSTopMaterialX}, {setBSMaterialX}, {setPeakWFSizeX},
        {setPeakWFMaterialX},
        on(ShowPeakLine), on(ShowHorizontalLine), {setHorizontalLineModeX},
    };
    return table;
}

// The colour of view v (0: 3D waterfall, 1: BS mix, 2: bar graph, 3: raw
// wave), entry k.
float backgroundEntry(int v, int k)
{
    // View 0 is reached through static calls, the others through their shared view. Every number
    // other than 0 to 2 falls to the raw wave view, so callers must keep v within 0 .. 3.
    switch (v) {
    case 0: return NQ2DSpectrumGLView::getBackgroundColor(k);
    case 1: return NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().getBackgroundColor(k);
    case 2: return NQ2DBarGraphView::sharedNQ2DBarGraphView().getBackgroundColor(k);
    default: return NQRawwaveGraphView::sharedNQRawwaveGraphView().getBackgroundColor(k);
    }
}

void setBackgroundEntry(int v, int k, float value)
{
    switch (v) {
    case 0: NQ2DSpectrumGLView::setBackgroundColorA(k, value); break;
    // This setter takes the value before the index, the reverse of the other three.
    case 1: NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().setBackgroundColorA(value, k); break;
    case 2: NQ2DBarGraphView::sharedNQ2DBarGraphView().setBackgroundColorA(k, value); break;
    default: NQRawwaveGraphView::sharedNQRawwaveGraphView().setBackgroundColorA(k, value); break;
    }
}

} // namespace

std::string VELM4DrawDocument::getVELM4Display(int field) const
{
    if (field == 0)
        return recordInt(kDisplayFields);
    // Guards the table index below. Field 0 was answered above, so the empty slot is never asked
    // for its text.
    if (field < 0 || field >= kDisplayFields)
        return "0";
    return displaySlots()[field].text();
}

void VELM4DrawDocument::putVELM4Display()
{
    SettingsRecordReader r("VELM4Display", 1, kDisplayFields);
    // Starts at 1 because field 0 is the count. The index is not checked here, so this relies on
    // lastField() staying below kDisplayFields.
    for (int i = 1; i <= r.lastField(); ++i)
        displaySlots()[i].read(r, i, 0);
}

std::string VELM4DrawDocument::getVELM4DisplayColor(int field) const
{
    if (field == 0)
        return recordInt(kDisplayColorFields);
    // Keeps the view and entry computed below in range. Field 1 gives view 0, entry 3; field 16
    // gives view 15 / 4 = 3, entry 3 - 3 = 0.
    if (field < 1 || field >= kDisplayColorFields)
        return "0";
    // Each view's entries from alpha down to red.
    return recordFloat(backgroundEntry((field - 1) / 4, 3 - (field - 1) % 4));
}

void VELM4DrawDocument::putVELM4DisplayColor()
{
    SettingsRecordReader r("VELM4DisplayColor", 1, kDisplayColorFields);
    for (int i = 1; i <= r.lastField(); ++i) {
        float v = 0;
        // A field that gives no number leaves the view's present colour entry as it is.
        if (!r.readFloat(i, 0, v))
            continue;
        // Both ends of the range are accepted; a value outside is refused and the colour stays.
        // The element can be dereferenced because readFloat has just succeeded on it. Field 10
        // sets view 9 / 4 = 2, entry 3 - 1 = 2, matching the getter.
        if (v < 0 || v > 1) // a colour component
            r.refuse(i, *r.element(i, 0));
        else
            setBackgroundEntry((i - 1) / 4, 3 - (i - 1) % 4, v);
    }
}

namespace {

// The two waterfall windows' display tables: field k, setup s is entry
// [k-1][s].
template <class Table>
std::string tableText(const Table& table, int field, int setup)
{
    // Answered before the setup is looked at, so each setup's column starts with the count;
    // countElements() expects 12 such elements for these two records.
    if (field == 0)
        return recordInt(kTableFields);
    // Field 12 of setup 11 is the last entry, table[11][11]; field 13 or setup 12 yields "0"
    // without touching the table.
    if (field < 1 || field >= kTableFields || setup < 0 || setup >= kTableSetups)
        return "0";
    return recordInt(int(table[field - 1][setup]));
}

template <class Table>
void readTable(const char* key, Table& table)
{
    SettingsRecordReader r(key, kTableSetups, kTableFields);
    // Fields are one ahead of the table's rows, as in tableText: field 1 fills row 0 across all
    // setups.
    for (int i = 1; i <= r.lastField(); ++i)
        for (int s = 0; s < kTableSetups; ++s)
            r.readInt(i, s, table[i - 1][s]);
}

} // namespace

std::string VELM4DrawDocument::getVELM4DisplayWaterfall(int field, int setup) const
{
    // Must name the same table as putVELM4DisplayWaterfall, or a saved note would load into the
    // other window's modes.
    return tableText(displayMode2DX, field, setup);
}

void VELM4DrawDocument::putVELM4DisplayWaterfall() { readTable("VELM4DisplayWaterfall", displayMode2DX); }

std::string VELM4DrawDocument::getVELM4DisplayBS(int field, int setup) const
{
    return tableText(displayModeX, field, setup);
}

// Pairs with getVELM4DisplayBS on displayModeX; the key has to match the one in kRecordOrder under
// which the record is saved.
void VELM4DrawDocument::putVELM4DisplayBS() { readTable("VELM4DisplayBS", displayModeX); }

} // namespace studio
