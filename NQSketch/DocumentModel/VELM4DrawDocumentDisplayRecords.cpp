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

constexpr int kDisplayFields = 57;
constexpr int kDisplayColorFields = 17;
constexpr int kTableFields = 13;
constexpr int kTableSetups = 12;

// Fields 1 .. 56 of the Display record.
const std::vector<RecordSlot>& displaySlots()
{
    static const std::vector<RecordSlot> table = {
        {},
        {DrawBothside}, {Draw2DBothside}, {ShowText}, {ShowTextBSMix}, {AlwaysUpdateBSX},
        {rawwaveWindowing}, {autoGainRawData},
        {PeakHoldColorX[0]}, {PeakHoldColorX[1]}, {PeakHoldColorX[2]}, {PeakHoldColorX[3]},
        {GridColorX[0]}, {GridColorX[1]}, {GridColorX[2]}, {GridColorX[3]},
        {GridColorY[0]}, {GridColorY[1]}, {GridColorY[2]}, {GridColorY[3]},
        {UsePeakHoldColorX}, {PeakHoldSizeX}, {ShowPeakHoldX}, {PeakHoldSize2DBarX}, {ShowGrid2DBarX},
        {GridSize2DBarX}, {AutoGainRawwaveX}, {PeakHoldModeX},
        {ColorGainSliderX}, {ColorOffsetSliderX}, {ColorGainBSMixSliderX}, {ColorOffsetBSMixSliderX},
        {setPeakModeX}, {setBSPeakModeX}, {setFqTextModeX}, {setBSFqTextModeX}, {setMaterialX},
        {setPeakWFModeX}, {setGridSize2DBarNumberX}, {setPeakHoldSize2DBarX}, {setAutoGainRawwaveX},
        {setPeakHoldModeX}, {setColorGainAnimationX}, {setColorOffsetAnimationX},
        {setColorGainBSMixAnimationX}, {setColorOffsetBSMixAnimationX}, {setPeakSizeX}, {setBSPeakSizeX},
        {setTopMaterialX}, {set2DMaterialX}, {setBSTopMaterialX}, {setBSMaterialX}, {setPeakWFSizeX},
        {setPeakWFMaterialX},
        {ShowPeakLine}, {ShowHorizontalLine}, {setHorizontalLineModeX},
    };
    return table;
}

// The colour of view v (0: 3D waterfall, 1: BS mix, 2: bar graph, 3: raw
// wave), entry k.
float backgroundEntry(int v, int k)
{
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
    if (field < 0 || field >= kDisplayFields)
        return "0";
    return displaySlots()[field].text();
}

void VELM4DrawDocument::putVELM4Display()
{
    SettingsRecordReader r("VELM4Display", 1, kDisplayFields);
    for (int i = 1; i <= r.lastField(); ++i)
        displaySlots()[i].read(r, i, 0);
}

std::string VELM4DrawDocument::getVELM4DisplayColor(int field) const
{
    if (field == 0)
        return recordInt(kDisplayColorFields);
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
        if (r.readFloat(i, 0, v))
            setBackgroundEntry((i - 1) / 4, 3 - (i - 1) % 4, v);
    }
}

namespace {

// The two waterfall windows' display tables: field k, setup s is entry
// [k-1][s].
template <class Table>
std::string tableText(const Table& table, int field, int setup)
{
    if (field == 0)
        return recordInt(kTableFields);
    if (field < 1 || field >= kTableFields || setup < 0 || setup >= kTableSetups)
        return "0";
    return recordInt(int(table[field - 1][setup]));
}

template <class Table>
void readTable(const char* key, Table& table)
{
    SettingsRecordReader r(key, kTableSetups, kTableFields);
    for (int i = 1; i <= r.lastField(); ++i)
        for (int s = 0; s < kTableSetups; ++s)
            r.readInt(i, s, table[i - 1][s]);
}

} // namespace

std::string VELM4DrawDocument::getVELM4DisplayWaterfall(int field, int setup) const
{
    return tableText(displayMode2DX, field, setup);
}

void VELM4DrawDocument::putVELM4DisplayWaterfall() { readTable("VELM4DisplayWaterfall", displayMode2DX); }

std::string VELM4DrawDocument::getVELM4DisplayBS(int field, int setup) const
{
    return tableText(displayModeX, field, setup);
}

void VELM4DrawDocument::putVELM4DisplayBS() { readTable("VELM4DisplayBS", displayModeX); }

} // namespace studio
