/*
 * Holds the process-wide switch records and moves their cells as 32-bit patterns. The typed and
 * named accessors end in rawCell and setRawCell, where the range test sits. At load every cell is
 * zero; initbrainSWX gives the windows their defaults, and validMaxBScount limits the history
 * length for its readers.
 */
#include "studio/analysis/BrainSwitchTable.h"

#include "studio/analysis/NQFFT.h"

#include <algorithm>
#include <bit>

namespace studio {

BrainSwitchRecord brainSWX[kBrainSources];
BrainSwitchRecord brainSWZ;
std::atomic<int> TargetBrainCH{0};
std::atomic<float> WarningValueBS[kBrainSources][kBrainSwitches]{};

namespace {

constexpr const char* kActionTexts[kBrainSwitchActions] = {
    "Total Count",
    "Play iTunes when max",
    "Play iTunes when over WarningValue",
    "Pause iTunes when max",
    "Pause iTunes when over WarningValue",
    "Next Track when max",
    "Next Track when over WarningValue",
};

constexpr bool inRange(int i) { return i >= 0 && i < BrainSwitchRecord::kCells; }

} // namespace

const char* brainSwitchActionText(int code)
{
    return (code >= 0 && code < kBrainSwitchActions) ? kActionTexts[code] : nullptr;
}

BrainSwitchRecord& BrainSwitchRecord::operator=(const BrainSwitchRecord& other)
{
    // Relaxed order ties no cell to another, so a copy taken during an edit can hold some old
    // cells and some new ones.
    if (this != &other)
        for (int i = 0; i < kCells; ++i) cells_[i].store(other.cells_[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

uint32_t BrainSwitchRecord::rawCell(int i) const
{
    // switchCell gives -1 for a switch outside 1 to 8, and this test turns that into a read of 0.
    return inRange(i) ? cells_[i].load(std::memory_order_relaxed) : 0u;
}

void BrainSwitchRecord::setRawCell(int i, uint32_t bits)
{
    if (inRange(i)) cells_[i].store(bits, std::memory_order_relaxed);
}

int32_t BrainSwitchRecord::intCell(int i) const { return static_cast<int32_t>(rawCell(i)); }
void BrainSwitchRecord::setIntCell(int i, int32_t v) { setRawCell(i, static_cast<uint32_t>(v)); }
// Reinterprets the bits instead of converting the number: the pattern 0x3F800000 reads as 1.0.
float BrainSwitchRecord::floatCell(int i) const { return std::bit_cast<float>(rawCell(i)); }
void BrainSwitchRecord::setFloatCell(int i, float v) { setRawCell(i, std::bit_cast<uint32_t>(v)); }

int validMaxBScount()
{
    // A setting of 100 gives 64 and one of -5 gives 0.
    return std::clamp(maxBScount.load(), 0, kBrainHistoryRows);
}

void initbrainSWX()
{
    for (int s = 0; s < kBrainSources; ++s) {
        BrainSwitchRecord& r = brainSWX[s];
        const bool coherence = s >= kSourceCH1CH2;
        for (int k = 1; k <= kBrainSwitches; ++k) {
            r.setPL(k, coherence ? 8.6486f : 2.52f);
            r.setPH(k, coherence ? 10.0f : 15.05f);
            r.setFL(k, kDefaultFL[k - 1]);
            r.setFH(k, kDefaultFH[k - 1]);
            r.setFTL(k, 0.0f);
            r.setTL(k, 0.0f);
            r.setFTH(k, 0.0f);
            r.setTH(k, 0.0f);
        }
    }
    for (BrainSwitchRecord& r : brainSWX)
        for (int k = 1; k <= kBrainSwitches; ++k) r.setShow(k, 0);
}

} // namespace studio
