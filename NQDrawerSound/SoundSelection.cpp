/*
 * Plain arithmetic without state: rows, bands, counts and offsets go in, and floats that int
 * cannot hold, NaN included, are replaced before they are cast.
 */
#include "NQDrawerSound/SoundSelection.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace studio {

int rhythmBandOfFrequency(float f)
{
    if (!(f >= 2.0f && f < 40.0f)) // NaN fails every comparison
        return 0;
    if (f < 4.0f)
        return 1;
    if (f < 8.0f)
        return 2;
    if (f < 12.0f)
        return 3;
    if (f < 15.0f)
        return 4;
    if (f < 20.0f)
        return 5;
    if (f < 30.0f)
        return 6;
    return 7;
}

int autoNextRow(int row, const SoundBank& bank)
{
    const int next = row + 1;
    return next > bank.last ? bank.base : next;
}

int randomRow(int row, int r, const SoundBank& bank)
{
    if (bank.perBank <= 0)
        return row;
    // Taking the remainder first keeps abs away from INT_MIN: r = -7 with perBank 5 and base 10
    // gives row 12.
    return std::abs(r % bank.perBank) + bank.base;
}

int bandRow(float offset, const SoundBank& bank)
{
    const float sum = static_cast<float>(bank.base) + offset;
    if (!(std::fabs(sum) < 2.0e9f))
        return bank.base;
    return static_cast<int>(sum);
}

float brainRate(float count, float offset)
{
    const float rate = (count - offset) * 0.03125f;
    return rate == 0.0f ? 0.01f : rate;
}

int brainVolume(float count, float factor)
{
    float v = count * factor;
    if (v > 128.0f)
        v = 128.0f;
    // The negated test lets NaN in as well, which becomes 0; a count of 10 with factor 20 was
    // already cut from 200 to 128.
    if (!(v > -32768.0f))
        v = v != v ? 0.0f : -32768.0f;
    return static_cast<std::int16_t>(static_cast<int>(v));
}

} // namespace studio
