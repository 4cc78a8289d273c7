/*
 * Pure calculations without shared state. The time functions use integer division, which drops
 * fractions, and guard against a divisor of zero or below by using 0 seconds.
 */
#include "NQDrawerSound/MovieControlRules.h"

#include <cstdio>

namespace studio {

float movieRateOfSpeedItem(int item)
{
    static constexpr float rates[10] = {0.25f, 0.5f, 1.0f, 1.25f, 1.67f, 2.0f, 2.5f, 5.0f, 10.0f, 20.0f};
    return item >= 0 && item < 10 ? rates[item] : 1.0f;
}

std::string movieDurationText(long d, long ts)
{
    long s = ts > 0 ? d / ts : 0;
    // The rest after whole seconds, in thousandths: d = 5000 at ts = 600 gives 8 s, rest 200, so
    // 333 ms and " 00:00:08.333".
    long ms = ts > 0 ? ((d - s * ts) * 1000) / ts : 0;
    if (s < 0)
        s = 0;
    if (ms < 0)
        ms = 0;
    char text[64];
    std::snprintf(text, sizeof text, " %02ld:%02ld:%02ld.%03ld", s / 3600, (s % 3600) / 60, s % 60, ms);
    return text;
}

std::string movieCurrentTimeText(long t, long ts)
{
    long s = ts > 0 ? t / ts : 0;
    if (s < 0)
        s = 0;
    char text[64];
    std::snprintf(text, sizeof text, " %02ld:%02ld:%02ld", s / 3600, (s % 3600) / 60, s % 60);
    return text;
}

long movieTimeOfPlayPosition(long p, int sampleSpeed, long d, long ts, bool loop)
{
    const long seconds = sampleSpeed > 0 ? p / sampleSpeed : 0;
    // Compares whole seconds: with d = 1500 and ts = 600 the limit is 2, so second 2 gives 1200
    // and second 3 gives d. In loop mode the result may exceed d.
    if (!loop && ts > 0 && seconds > d / ts)
        return d;
    return seconds * ts;
}

std::array<float, 8> movieBandTimePoints(long length)
{
    std::array<float, 8> t{};
    // Length 800 gives 0, 100 up to 700; the end itself is no time point.
    for (int k = 0; k < 8; ++k)
        t[static_cast<std::size_t>(k)] = static_cast<float>(length) * k / 8.0f;
    return t;
}

double movieMagnification(int mode, double peakVoltage, double peakFrequency, float frameFactor, float rateFactor,
                          bool option, bool rateOn)
{
    if (mode == 4)
        return peakVoltage * (option ? frameFactor : 0.1);
    if (mode == 5)
        return peakFrequency * (rateOn ? rateFactor : 0.1);
    return 1.0;
}

} // namespace studio
