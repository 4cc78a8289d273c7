/*
 * Turns raw samples, coherence and band values into text lines and sends them through the shared
 * serial port. The free functions only format what they are given; the SerialReports methods
 * collect the numbers from the analysis and the sample store, then pass on the finished lines.
 * Band order ties the parts together: edge table, header names and value positions must agree. Raw
 * reports share ploopZA, which remembers where the previous one ended.
 */
#include "studio/outputs/SerialReports.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/VelmStudioPlugIn.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <locale.h>

namespace studio {

// In the order of the six-band header, EYE to ACN. kAlpha and kBeta index into it, so reordering
// the rows would break the beta rule in bandLine.
const BandEdges RhythmBandTable6[6] = {{0.0f, 1.9f}, {2.0f, 3.9f},  {4.0f, 7.9f},
                                       {8.0f, 12.0f}, {12.1f, 35.0f}, {46.0f, 61.0f}};

// Sample index up to which raw data has been reported; OutputSendRawdata moves it forward.
std::atomic<int> ploopZA{0};

namespace {

constexpr int kRawMax = 1024;
constexpr int kAlpha = 3, kBeta = 4; // six-band positions

// Numbers in the "C" locale, whatever the application set.
class CLocale {
public:
    // uselocale switches the calling thread alone, so other threads keep their locale. The "C"
    // locale object is created once and kept for the process; if that fails, old_ stays 0 and the
    // destructor has nothing to undo.
    CLocale()
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (c)
            old_ = uselocale(c);
    }
    ~CLocale()
    {
        if (old_)
            uselocale(old_);
    }
    // A copy would put the old locale back a second time, possibly in the middle of another scope.
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

private:
    locale_t old_ = static_cast<locale_t>(0);
};

template <class... A>
void append(std::string& out, const char* format, A... a)
{
    // snprintf returns the length the full text would have had, so the count is capped at 63 to
    // stay within the buffer when a field is cut. A negative return appends nothing.
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, format, a...);
    if (n > 0)
        out.append(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
}

} // namespace

// Whole seconds only; the ".00" is fixed text. At 256 samples per second, index 937216 is 3661 s
// and gives "01:01:01.00". A rate of 0 or less gives zero time instead of a division by zero.
std::string timePointText(long index, int samplesPerSecond)
{
    const long s = samplesPerSecond > 0 ? index / samplesPerSecond : 0;
    std::string out;
    append(out, "%02ld:%02ld:%02ld.00", s / 3600, (s % 3600) / 60, s % 60);
    return out;
}

std::string pointText(long index)
{
    std::string out;
    append(out, "%011ld::", index);
    return out;
}

// The width of four includes the sign: 12 becomes "0012," and -5 becomes "-005,". Without samples
// the line is still complete: label, end index and ";".
std::string rawDataLine(const char* label, long end, std::span<const int32_t> samples)
{
    std::string out(label);
    out += pointText(end);
    out.reserve(out.size() + samples.size() * 6 + 1);
    for (int32_t v : samples)
        append(out, "%04d,", static_cast<int>(v));
    out += ';';
    return out;
}

// The cast drops the fraction, so 87.9 is sent as "087,".
std::string coherenceLine(const std::string& time, std::span<const double> percents)
{
    std::string out = "CA::" + time + "::";
    for (double p : percents)
        append(out, "%03d,", static_cast<int>(p));
    out += ';';
    return out;
}

// Formats 0 and 1 share the short names; 2 and 3 pad theirs to five and nine characters. The text
// opens with "::" because the sender puts the time before it. An empty result tells
// OutputSendLRCoherence that there is no header to send.
std::string rhythmHeader(int bandSet, int format)
{
    if (format < 0 || format > 3)
        return {};
    if (bandSet == 0) {
        switch (format) {
        case 2: return "::EYE..;DEL..;THE..;ALP..;BET..;ACN..;";
        case 3: return "::EYE MOVE.;DELTA....;THETA....;ALPHA....;BETA.....;AC NOISE.;";
        default: return "::EYE;DEL;THE;ALP;BET;ACN;";
        }
    }
    if (bandSet == 1) {
        switch (format) {
        case 2: return "::EYE..;DEL..;THE..;ALP..;BET L;BET M;BET H;GAMMA;ACN..;";
        case 3: return "::EYE MOVE.;DELTA....;THETA....;ALPHA....;BETA LOW.;BETA MID.;BETA HIGH;GAMMA....;AC NOISE.;";
        default: return "::EYE;DEL;THE;ALP;BEL;BEM;BEH;GAM;ACN;";
        }
    }
    return {};
}

// Formats one value per band, each closed by ";". A value count that does not fit the band set
// gives an empty line, which also keeps the copy into v within its nine places.
std::string bandLine(std::span<const float> values, int bandSet, int format, bool coherence)
{
    const size_t bands = bandSet == 0 ? 6 : bandSet == 1 ? 9 : 0;
    if (bands == 0 || values.size() != bands || format < 0 || format > 3)
        return {};
    // Guards the decimal point, which a comma locale would change. The other formatters here print
    // integers and do without it.
    CLocale c;
    float v[9];
    std::copy(values.begin(), values.end(), v);
    std::string out;
    switch (format) {
    case 0: {
        // Format 0 scales to the largest band: 2 beside a maximum of 4 prints "0.5;". With a
        // maximum near zero the division is skipped and every band prints "0.0;". The lower limit
        // also lifts negative values, so no minus sign appears.
        const float m = *std::max_element(v, v + bands);
        for (size_t i = 0; i < bands; ++i) {
            float x = m <= 0.000001f ? 0.0f : std::min(v[i] / m, 1.0f);
            if (x < 0.0001f)
                x = 0.0001f;
            append(out, "%01.1f;", static_cast<double>(x));
        }
        break;
    }
    case 1:
        for (size_t i = 0; i < bands; ++i)
            append(out, "%03d;", static_cast<int>(v[i]));
        break;
    case 2:
        if (coherence) {
            for (size_t i = 0; i < bands; ++i) {
                // The padding measures the formatted text, not the value, because rounding can add
                // a digit: 7.3 becomes "007.3", while 9.97 prints as "10.0" and needs just one
                // zero.
                const float x = v[i] > 99.99f ? 100.0f : v[i];
                std::string f;
                append(f, "%03.1f", static_cast<double>(x));
                // Six bands: every field five characters wide.
                if (bands == 6 && f.size() <= 3)
                    f.insert(0, "00");
                else if (bands == 6 && f.size() == 4)
                    f.insert(0, "0");
                out += f + ';';
            }
        } else {
            // The cap keeps two decimals within five characters and comes before the alpha test,
            // so ties count: with alpha and beta both above 99.99 they become equal and beta is
            // sent as "00.00".
            for (size_t i = 0; i < bands; ++i)
                v[i] = v[i] > 99.99f ? 99.99f : v[i];
            // Six bands: beta is not reported while alpha leads.
            if (bands == 6 && *std::max_element(v, v + 6) == v[kAlpha])
                v[kBeta] = 0.0f;
            for (size_t i = 0; i < bands; ++i) {
                std::string f;
                append(f, "%02.2f", static_cast<double>(v[i]));
                // 4.5 prints as "4.50" and becomes "04.50"; nine-band lines keep the shorter form.
                if (bands == 6 && f.size() <= 4)
                    f.insert(0, "0");
                out += f + ';';
            }
        }
        break;
    // Only format 3 gets here, as the check at the top rejects the rest. 1.5 prints as "1.50000;".
    default:
        for (size_t i = 0; i < bands; ++i)
            append(out, "%03.5f;", static_cast<double>(v[i]));
    }
    return out;
}

// ---------------------------------------------------------------------------

std::string SerialReports::getcurrentTimePointTextStrX()
{
    // Besides returning the text it prints it to the console, so each call adds a line there.
    const std::string t = timePointText(ploop.load(), SampleSpeed.load());
    std::printf("%s\n", t.c_str());
    return t;
}

// A negative channel selects coherence between the sides instead of one channel's peaks. Values
// come out in table order, as rhythmHeader names them; an unknown band set gives an empty vector,
// from which bandLine makes an empty line.
std::vector<float> SerialReports::bandValues(int channel, int bandSet)
{
    std::vector<float> out;
    auto add = [&](float lowF, float highF) {
        auto& fft = NQFFT::sharedNQFFT();
        out.push_back(channel < 0 ? fft.peakAVCoherenceBand(4, lowF, highF, 0)
                                  : fft.peakFFTband(channel, lowF, highF, 1));
    };
    if (bandSet == 0)
        for (const auto& b : RhythmBandTable6)
            add(b.lowF, b.highF);
    else if (bandSet == 1)
        for (const auto& b : RhythmBandTable)
            add(b.lowF, b.highF);
    return out;
}

void SerialReports::OutputSendRawdata(int)
{
    auto& port = NQSerialPort::sharedNQSerialPort();
    // Read once, so both channels cover the same samples and the mark set at the end matches what
    // was sent.
    const long P = ploop.load();
    // At most the newest 1024 samples go out: after 3000 new ones, the first 1976 are skipped for
    // good, since the mark still moves to P. If ploop has gone back, n is negative and both lines
    // go out without samples.
    const long n = std::min<long>(P - ploopZA.load(), kRawMax);
    std::vector<int32_t> samples(static_cast<size_t>(std::max<long>(n, 0)));
    for (int buffer = 1; buffer <= 2; ++buffer) {
        // Indexes are clamped to the store, as getIntFromBuffer does.
        if (!samples.empty())
            readStoreSamples(buffer, P - n, static_cast<int>(n), samples.data());
        port.sendSerialOutBS(rawDataLine(buffer == 1 ? "R1::" : "R2::", P, samples));
    }
    ploopZA = static_cast<int>(P);
}

void SerialReports::OutputSendCoherence(int)
{
    // The array has room for the wider case; the span passed on covers just the width chosen here.
    const int width = NQAppController::sharedNQAppController().getOptionOutput64() == 1 ? 64 : 32;
    const std::string time = getcurrentTimePointTextStrX();
    double percents[64];
    // Taken before the loop so that every value in the line belongs to the same analysis point.
    const double points = fftp.load();
    auto& fft = NQFFT::sharedNQFFT();
    for (int c = 0; c < width; ++c)
        percents[c] = fft.CoherenceM(points, c);
    NQSerialPort::sharedNQSerialPort().sendSerialOutBS(coherenceLine(time, std::span<const double>(percents, width)));
}

void SerialReports::OutputSendLRCoherence(int format, int bandSet)
{
    auto& port = NQSerialPort::sharedNQSerialPort();
    // The time leads whichever line goes out first: the header, or the LEFT line when there is no
    // header. Clearing it after that send keeps it from being repeated.
    std::string pending = getcurrentTimePointTextStrX();
    const std::string header = rhythmHeader(bandSet, format);
    if (!header.empty()) {
        port.sendSerialOutBS(pending + header);
        pending.clear();
    }
    const std::vector<float> left = bandValues(0, bandSet);
    const std::vector<float> right = bandValues(1, bandSet);
    const std::vector<float> coherence = bandValues(-1, bandSet);
    // All three lines are built before the first is sent. An unsupported format or band set leaves
    // their values empty, yet the labels still go out.
    const struct {
        const char* label;
        std::string line;
    } lines[3] = {{"LEFT  PEAK ::", bandLine(left, bandSet, format, false)},
                  {"RIGHT PEAK ::", bandLine(right, bandSet, format, false)},
                  {"REL COHEREN::", bandLine(coherence, bandSet, format, true)}};
    for (const auto& l : lines) {
        if (format == 2 && bandSet == 0)
            std::printf("%s%s\n", l.label, l.line.c_str());
        port.sendSerialOutBS(pending + l.label + l.line);
        pending.clear();
    }
    std::fflush(stdout);
    // Called once, after the third line, so it closes the whole report and not each line.
    port.sendSerialOutBSReturn();
}

} // namespace studio
