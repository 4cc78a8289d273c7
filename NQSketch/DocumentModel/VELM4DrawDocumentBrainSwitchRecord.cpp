// The brain-switch record: per field nine setups (the label, then the
// records of sources CH1 .. CH2-CH4) of eight switches each.
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include "studio/analysis/BezierActions.h"
#include "studio/analysis/BrainSwitchTable.h"

namespace studio {

namespace {

constexpr int kBSFields = 18;
constexpr int kBSSetups = 9;
// One less than kBSSetups because setup 0 holds the labels; setup s belongs to brainSWX[s - 1].
constexpr int kStoredSources = 8;

const char* const kBSLabels[kBSFields] = {
    "",      "TargetBrainCHX:", "BrainSWCHX:", "BrainSWModeX:", "BrainSWdisplayMode:", "PLX:", "PHX:", "FLX:",
    "FHX:",  "FTLX:",           "TLX:",        "FTHX:",         "THX:",                "TargetBrainCH:",
    "setmaxBScountSaveX:", "setcoherenceSWoffsetSaveX:", "setBSMaxVsliderSaveX:", "setsetBSMaxFsliderSaveX:"};

// First cell of the per-switch fields 3 .. 12.
constexpr int kSwitchFieldCell[kBSFields] = {
    0, 0, 0, BrainSwitchRecord::kActionCell, BrainSwitchRecord::kShowCell, BrainSwitchRecord::kPLCell,
    BrainSwitchRecord::kPHCell, BrainSwitchRecord::kFLCell, BrainSwitchRecord::kFHCell,
    BrainSwitchRecord::kFTLCell, BrainSwitchRecord::kTLCell, BrainSwitchRecord::kFTHCell,
    BrainSwitchRecord::kTHCell, 0, 0, 0, 0, 0};

// Returns the variable behind fields 13 to 17, which hold one value for the whole record. Null
// tells getVELM4BS() that the field belongs to a source's own record.
std::atomic<int>* scalarField(int field)
{
    switch (field) {
    case 13: return &TargetBrainCH;
    case 14: return &setmaxBScountSaveX;
    case 15: return &setcoherenceSWoffsetSaveX;
    case 16: return &setBSMaxVsliderSaveX;
    case 17: return &setsetBSMaxFsliderSaveX;
    default: return nullptr;
    }
}

// Flat position of one element, with the switch varying fastest, then the setup, then the field.
// With eight switches, field 3, setup 2, switch 5 gives (3 * 9 + 2) * 8 + 5 = 237. It must agree
// with the loop order in brainSwitchRecord().
std::size_t bsElement(int field, int setup, int k)
{
    return (std::size_t(field) * kBSSetups + std::size_t(setup)) * kBrainSwitches + std::size_t(k);
}

} // namespace

// Gives the text of one element. Fields 1 and 2 ignore k, so a source's value is repeated for each
// switch; fields 13 to 17 ignore the source too and repeat across setups 1 to 8.
std::string VELM4DrawDocument::getVELM4BS(int field, int setup, int k) const
{
    if (field == 0)
        return recordInt(kBSFields);
    if (field < 0 || field >= kBSFields || setup < 0 || setup >= kBSSetups || k < 0 || k >= kBrainSwitches)
        return "0";
    if (setup == 0)
        return kBSLabels[field];
    const BrainSwitchRecord& rec = brainSWX[setup - 1];
    if (field == 1)
        return recordInt(rec.source());
    if (field == 2)
        return recordInt(rec.selectedSwitch());
    // Has to precede the cell lookup: kSwitchFieldCell holds only a filler 0 for these fields,
    // which would pick an unrelated cell.
    if (std::atomic<int>* v = scalarField(field))
        return recordInt(v->load());
    // The cells of one field lie side by side, one per switch, so k is added to the first.
    const int cell = kSwitchFieldCell[field] + k;
    if (BrainSwitchRecord::isIntegerCell(cell))
        return recordInt(rec.intCell(cell));
    return recordFloat(rec.floatCell(cell));
}

platform::foundation::PropertyList::Array VELM4DrawDocument::brainSwitchRecord() const
{
    platform::foundation::PropertyList::Array out;
    out.reserve(std::size_t(kBSFields) * kBSSetups * kBrainSwitches);
    // This nesting fixes the stored order that bsElement() computes; changing one without the
    // other would make values load into the wrong fields.
    for (int i = 0; i < kBSFields; ++i)
        for (int s = 0; s < kBSSetups; ++s)
            for (int k = 0; k < kBrainSwitches; ++k)
                out.emplace_back(getVELM4BS(i, s, k));
    return out;
}

// Reads the record back into brainSWX and the shared variables. The version gates use
// VELMversionNumber, which readVELM4Data() takes from the file, so that record has to be read
// first.
void VELM4DrawDocument::putVELM4BS()
{
    SettingsRecordReader r("VELM4BS", 1, kBSFields);
    for (int i = 1; i <= r.lastField(); ++i) {
        // Skipped fields keep their present values. A file of version 40800, for example, passes
        // this gate but not the next, so 14 and 15 are read while 16 and 17 are left alone.
        if ((i == 14 || i == 15) && VELMversionNumber <= 40701)
            continue;
        if ((i == 16 || i == 17) && VELMversionNumber <= 40902)
            continue;
        // Starts at 1 because setup 0 is label text, not values.
        for (int s = 1; s <= kStoredSources; ++s) {
            BrainSwitchRecord& rec = brainSWX[s - 1];
            for (int k = 0; k < kBrainSwitches; ++k) {
                const std::size_t e = bsElement(i, s, k);
                long v = 0;
                double f = 0;
                switch (i) {
                case 1:
                    // The value is repeated per switch, so this runs once for each k and the last
                    // accepted element stands.
                    if (r.intAtIndex(e, i, v, 0, kBrainSources - 1))
                        rec.setSource(int(v));
                    break;
                case 2:
                    if (r.intAtIndex(e, i, v, 0, kBrainSwitches))
                        rec.setSelectedSwitch(int(v));
                    break;
                case 3:
                    if (r.intAtIndex(e, i, v, 0, kBrainSwitchActions - 1))
                        rec.setIntCell(kSwitchFieldCell[i] + k, int(v));
                    break;
                case 4:
                    if (r.intAtIndex(e, i, v, 0, 1))
                        rec.setIntCell(kSwitchFieldCell[i] + k, int(v));
                    break;
                case 13:
                    // scalarField() cannot return null here, as cases 13 to 17 are exactly the
                    // ones it knows. Elements from all eight sources write the same variable, so
                    // the last accepted one wins.
                    if (r.intAtIndex(e, i, v, 0, kBrainSources - 1))
                        *scalarField(i) = int(v);
                    break;
                case 14:
                case 15:
                case 16:
                case 17:
                    if (r.intAtIndex(e, i, v, 0, 1000))
                        *scalarField(i) = int(v);
                    break;
                // Fields 5 to 12 arrive here, the per-switch values stored as floats; a new
                // integer field needs its own case above.
                default:
                    if (r.floatAtIndex(e, i, f))
                        rec.setFloatCell(kSwitchFieldCell[i] + k, float(f));
                    break;
                }
            }
        }
    }
}

} // namespace studio
