// The rules a sound window's 10 ms step follows: the rhythm band of a
// brain-switch frequency, the next row of auto-next and random selection,
// and the rate and volume a brain-switch count gives.
#pragma once

#include "studio/mediastate/SoundSlotTable.h"

namespace studio {

// Band 0..7 of a frequency in Hz: 1 for 2..4, 2 for 4..8, 3 for 8..12,
// 4 for 12..15, 5 for 15..20, 6 for 20..30, 7 for 30..40, else 0 (NaN too).
int rhythmBandOfFrequency(float hz);

// Auto next: the row after `row`, back to the bank's first row past its last.
int autoNextRow(int row, const SoundBank& bank);
// Random: |r mod perBank| + base; with no sound in the bank, `row` stays.
int randomRow(int row, int r, const SoundBank& bank);
// A band's row: base + offset, added in single precision, truncated.
int bandRow(float offset, const SoundBank& bank);

// Rate of a count: (count - offset) / 32; exactly 0 becomes 0.01.
float brainRate(float count, float offset);
// Volume of a count: count x factor, at most 128, as 16-bit 8.8 volume.
int brainVolume(float count, float factor);

} // namespace studio
