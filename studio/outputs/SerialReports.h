// The serial text output's three reports: raw samples of CH1 and CH2, the
// CH1-CH2 coherence spectrum, and the rhythm report (band peaks of CH1 and
// CH2 and the band coherence). Each report line is built in one buffer and
// written whole, with the enabled terminators, through NQSerialPort's writer.
//
// The text builders are plain functions of their values; SerialReports
// gathers the values from the sample store and the analysis engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace studio {

struct BandEdges {
    float lowF, highF; // Hz
};
// Eye, Delta, Theta, Alpha, Beta, AC: the six-band report.
extern const BandEdges RhythmBandTable6[6];

// Sample index at which the last raw-sample report ended.
extern std::atomic<int> ploopZA;

// "%02d:%02d:%02d.00" of the whole seconds of a sample index.
std::string timePointText(long index, int samplesPerSecond);
// "%011d::" of an index.
std::string pointText(long index);
// label, the index text of end, then each sample as "%04d," and ";".
std::string rawDataLine(const char* label, long end, std::span<const int32_t> samples);
// The coherence report without its terminators: "CA::", time, "::", then
// each percent truncated as "%03d,", then ";".
std::string coherenceLine(const std::string& time, std::span<const double> percents);
// Header of the rhythm report for a band set (0 six, 1 nine) and number
// format 0..3, starting "::"; empty when there is none.
std::string rhythmHeader(int bandSet, int format);
// One band line of the rhythm report (the label not included); coherence
// selects the coherence line's format 2. Empty for a band set or format
// outside the ranges, or values that do not match the band set.
std::string bandLine(std::span<const float> values, int bandSet, int format, bool coherence);

class SerialReports {
public:
    // Each sends its report on the output port (nothing while it is closed;
    // the raw report still moves ploopZA). The number format of the first
    // two is not used.
    static void OutputSendRawdata(int format);
    static void OutputSendCoherence(int format);
    static void OutputSendLRCoherence(int format, int bandSet);

    // The time text of the current sample (also printed on standard output).
    static std::string getcurrentTimePointTextStrX();
    // Band values of CH1 (channel 0) or CH2 (channel 1), or of the CH1-CH2
    // coherence (channel -1), in table order of the band set (none for a
    // band set outside 0..1).
    static std::vector<float> bandValues(int channel, int bandSet);
};

} // namespace studio
