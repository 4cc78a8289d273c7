// The rules of the movie window's control step and its synchronisation with
// the transport: rates of the playback speed items, the time texts, the
// movie time of a play position, band time points and the size factor.
#pragma once

#include <array>
#include <string>

namespace studio {

// Speed items 0..9 of the transport: 0.25, 0.5, 1, 1.25, 1.67, 2, 2.5, 5, 10, 20; else 1.
float movieRateOfSpeedItem(int item);

// " hh:mm:ss.mmm" of a duration D and " hh:mm:ss" of a time T, both in units of
// time scale TS (integer divisions; a time scale of 0 reads as 0 s).
std::string movieDurationText(long duration, long timeScale);
std::string movieCurrentTimeText(long time, long timeScale);

// The movie time of play position p (samples at `sampleSpeed` per second):
// whole seconds x TS, at most D unless loop mode is on.
long movieTimeOfPlayPosition(long p, int sampleSpeed, long duration, long timeScale, bool loop);

// Band k's time point: k/8 of the length.
std::array<float, 8> movieBandTimePoints(long length);

// The size factor of modes 4 (by peak power) and 5 (by peak frequency).
double movieMagnification(int mode, double peakVoltage, double peakFrequency, float frameFactor, float rateFactor,
                          bool option, bool rateOn);

} // namespace studio
