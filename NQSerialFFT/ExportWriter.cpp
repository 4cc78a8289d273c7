#include "NQSerialFFT/ExportWriter.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <locale.h>

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "engine/FFTCore.h"

namespace studio {

namespace {

constexpr char CR = '\r';
constexpr int kFramePoints = 256;
constexpr float gainC = 4.0f;  // export gain
constexpr size_t kFlushAt = 64 * 1024;

// Channels of a pair, and the order the engine's coherence query takes them.
struct PairInfo {
    int low, high;      // channel indexes 0..3
    int queryA, queryB; // coherence of (a, b)
    const char* title;
    const char* total;
};
constexpr PairInfo kPairs[6] = {
    {0, 1, 0, 1, "Coherence CH1&2", "Total Average of Coherence Channel 1 & 2"},
    {2, 3, 2, 3, "Coherence CH3&4", "Total Average of Coherence Channel 3 & 4"},
    {0, 2, 2, 0, "Coherence CH1&3", "Total Average of Coherence Channel 1 & 3"},
    {1, 3, 1, 3, "Coherence CH2&4", "Total Average of Coherence Channel 2 & 4"},
    {0, 3, 3, 0, "Coherence CH1&4", "Total Average of Coherence Channel 1 & 4"},
    {1, 2, 2, 1, "Coherence CH2&3", "Total Average of Coherence Channel 2 & 3"},
};

std::string fmtInt(const char* format, long v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// A field the format pads to `width` characters and the old format cut to
// that width: a number that does not fit is written whole rather than losing
// digits (-1024, not -102).
std::string fitInt(const char* format, long v, size_t /*width*/)
{
    return fmtInt(format, v);
}

std::string fitDecimal(double v)
{
    char text[400];
    std::snprintf(text, sizeof text, "%03.8f", v);
    std::string s = text;
    if (s.size() <= 10)
        return s;
    const size_t point = s.find('.');
    if (point != std::string::npos && point >= 10)
        return s.substr(0, point);  // the integer part alone is wider: keep it whole
    return s.substr(0, 10);
}

long clampToLong(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<long>(std::clamp(v, -2.0e9, 2.0e9));
}

bool bandOn(const bool* channel, int pair)
{
    switch (pair) {
    case 0: return channel[0] && channel[1];
    case 1: return channel[2] && channel[3];
    default: return channel[0] && channel[1] && channel[2] && channel[3];
    }
}

} // namespace

// ---------------------------------------------------------------------------

bool FileExportOutput::write(const char* data, size_t n)
{
    if (!file_) {
        error_ = "no file";
        return false;
    }
    if (std::fwrite(data, 1, n, file_) != n) {
        error_ = std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

ExportWriter::ExportWriter(const ExportParams& params, ExportOutput& out, const ExportOptions& options)
    : p_(params), out_(out), options_(options)
{
    // Numbers in the "C" locale whatever the application set.
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (c) {
        cLocale_ = c;
        oldLocale_ = uselocale(c);
    }
    engine::TableHandle w = engine::windtbl(kFramePoints, p_.window);
    if (!w)
        w = engine::windtbl(kFramePoints, 'n');
    window_.assign(w->begin(), w->begin() + kFramePoints);
    for (auto& b : coherenceIn_)
        b.assign(kFramePoints, ExportBin{0.0, 0.0});
    work_.assign(kFramePoints + 2, 0.0);
    buffer_.reserve(kFlushAt + 4096);
    linesTotal_ = totalLines();
}

ExportWriter::~ExportWriter()
{
    if (cLocale_) {
        uselocale(static_cast<locale_t>(oldLocale_));
        freelocale(static_cast<locale_t>(cLocale_));
    }
}

// --- output ------------------------------------------------------------------

void ExportWriter::put(const char* s, size_t n)
{
    if (failed_ || stopped_)
        return;
    buffer_.append(s, n);
    if (buffer_.size() >= kFlushAt)
        flush();
}

void ExportWriter::put(const std::string& s) { put(s.data(), s.size()); }

void ExportWriter::putChar(char c) { put(&c, 1); }

void ExportWriter::putField(const std::string& s)
{
    put(s);
    putChar(p_.delimiter);
}

template <class Field> void ExportWriter::putFieldLine(long count, Field field)
{
    std::string line;
    for (long j = 0; j < count; ++j) {
        line += field(j);
        line += p_.delimiter;
    }
    if (!line.empty())
        line.back() = CR;
    put(line);
}

void ExportWriter::averageLead(long e)
{
    putField("AL");
    putField(fitInt("%05ld", e / p_.sampleSpeed, 5));
}

void ExportWriter::averageTail(const float (&values)[8], const std::string& title)
{
    for (float v : values)
        putField(spectralDecimalField(v));
    putField("%");
    put(title);
    putChar(CR);
}

void ExportWriter::flush()
{
    if (buffer_.empty() || failed_)
        return;
    if (!out_.write(buffer_.data(), buffer_.size()))
        failed_ = true;
    else
        written_ += static_cast<long>(buffer_.size());
    buffer_.clear();
}

bool ExportWriter::keepGoing()
{
    if (options_.cancel && options_.cancel->load())
        stopped_ = true;
    return !failed_ && !stopped_;
}

void ExportWriter::lineDone()
{
    ++linesDone_;
    if (options_.progress && (linesDone_ % 32 == 0 || linesDone_ == linesTotal_))
        options_.progress(linesDone_, linesTotal_);
}

std::string ExportWriter::timeText(long v) const { return studio::timeText(v, p_.sampleSpeed, true); }

// --- fields --------------------------------------------------------------------

std::string ExportWriter::eightDigits(long x)
{
    const long high = x / 10000;
    return fitInt("%04ld", high, 4) + fitInt("%04ld", x - 10000 * high, 4);
}

std::string ExportWriter::integerSampleField(int32_t sample) { return fitInt("%04ld", sample / 2, 4); }

std::string ExportWriter::decimalSampleField(int32_t sample) { return fitDecimal(sample * 0.5 / 5.12); }

std::string ExportWriter::spectralIntegerField(double v) { return fitInt("%03ld", clampToLong(v), 3); }

std::string ExportWriter::spectralDecimalField(double v) { return fitDecimal(static_cast<float>(v)); }

std::string ExportWriter::rateTitle(int rate)
{
    switch (rate) {
    case 128: return "128 sampling par second = 0.0078125 sec/sampling";
    case 256: return "256 sampling par second = 0.00390625 sec/sampling";
    case 512: return "512 sampling par second = 0.00195313 sec/sampling";
    case 1024: return "1024 sampling par second = 0.00097656 sec/sampling";
    case 120: return "120 sampling par second = 0.00833333 sec/sampling";
    case 240: return "240 sampling par second = 0.00416667 sec/sampling";
    case 480: return "480 sampling par second = 0.00208333 sec/sampling";
    case 960: return "960 sampling par second = 0.00104167 sec/sampling";
    case 1200: return "1200 sampling par second = 0.00083333 sec/sampling";
    case 1440: return "1440 sampling par second = 0.00069444 sec/sampling";
    case 1920: return "1920 sampling par second = 0.00052083 sec/sampling";
    default: return {};
    }
}

std::string ExportWriter::resolutionTitle(int rate)
{
    switch (rate) {
    case 128: return "128 sampling par second = 0.5 Hz par Point";
    case 256: return "256 sampling par second = 1.0 Hz par Point";
    case 512: return "512 sampling par second = 2.0 par Point";
    case 1024: return "1024 sampling par second = 4.0 Hz par Point";
    case 120: return "120 sampling par second = 0.468750 Hz par Point";
    case 240: return "240 sampling par second = 0.9375 Hz Hz par Point";
    case 480: return "480 sampling par second = 1.875 Hz par Point";
    case 960: return "960 sampling par second = 3.75 Hz par Point";
    case 1200: return "1200 sampling par second = 4.68750 Hz par Point";
    case 1440: return "1440 sampling par second = 5.625 Hz par Point";
    case 1920: return "1920 sampling par second = 7.5 Hz par Point";
    default: return {};
    }
}

int ExportWriter::rateOfSamplingMode(int mode)
{
    static constexpr int kRates[11] = {128, 256, 512, 1024, 120, 240, 480, 960, 1200, 1440, 1920};
    return (mode >= 0 && mode <= 10) ? kRates[mode] : 120;
}

int ExportWriter::bandOfBin(int bin, int sampleSpeed)
{
    const double q = (512.0 / kFramePoints) * (static_cast<double>(sampleSpeed) / 120.0);
    const double x = bin * q;
    if (!(x >= 0.0) || x >= 168.0)
        return -1;
    const int idx = static_cast<int>(x);
    static constexpr int kFirst[8] = {0, 6, 17, 32, 53, 69, 88, 120};
    int band = 0;
    while (band < 7 && idx >= kFirst[band + 1])
        ++band;
    return band;
}

// --- header ----------------------------------------------------------------------

void ExportWriter::printSTRandNSstr(const std::string& label, const std::string& value)
{
    put(label);
    const char d[3] = {p_.delimiter, p_.delimiter, p_.delimiter};
    put(d, 3);
    put(value);
    putChar(CR);
}

void ExportWriter::WriteFileComent()
{
    const auto& in = p_.info;
    int okLines = 0;
    auto label = [&](const std::string& l, const std::string& v) {
        printSTRandNSstr(l, v);
        if (okLines++ < 10)
            std::printf("ok %s\n", l.c_str());
    };
    auto title = [&](const std::string& t) {
        put(t.substr(0, 255));
        putChar(CR);
    };
    putChar(CR);
    label("Title of the Export Brain Data:", p_.title);
    putChar(CR);
    label("Max buffer size:", p_.maxTimeText);
    label("Start Time in buffer:", p_.startTimeText);
    label("End Time in buffer:", p_.endTimeText);
    putChar(CR);
    label("VELM4 and current file information:", "");
    label("Start Date Time:", in.startDateTime);
    label("Current Date Time:", in.currentDateTime);
    label("Time since start:", in.timeSinceStart);
    label("Name:", in.name);
    label("VELM4 version:", in.version);
    if (in.deviceKind == 0) {
        label("Bluetooth:", "");
        label("Sampling frequency in Hz:", fmtInt("%ld", rateOfSamplingMode(in.samplingMode)));
        label("Cutoff frequency in Hz:", fmtInt("%ld", in.cutoff));
    } else {
        label("USB serial:", "");
        label("Sampling frequency in Hz:", "120");
        label("Cutoff frequency in Hz:", "40");
    }
    label("Total channel number:", in.totalChannels);
    label("Info Text:", in.info);
    label("Comment 1:", in.comment1);
    label("Comment 2:", in.comment2);
    putChar(CR);
    label("VELM4 and open file information:", "");
    label("Data Time Open file:", in.dataTimeOpen);
    label("Open file data Time length:", in.lengthOpen);
    label("Name Open:", in.nameOpen);
    label("VELM4 version Open:", in.versionOpen);
    if (in.blueToothIO == 1) {
        label("Bluetooth:", "");
        label("Sampling frequency in Hz:", fmtInt("%ld", p_.sampleSpeed));
        label("Cutoff frequency in Hz:", fmtInt("%ld", in.cutoffOpen));
    } else {
        label("USB serial:", "");
        label("Sampling frequency in Hz:", "120");
        label("Cutoff frequency in Hz:", "40");
    }
    label("Total channel number Open:", in.totalChannelsOpen);
    label("Info Open Text:", in.infoOpen);
    label("Comment 1 Open Text:", in.comment1Open);
    label("Comment 2 Open Text:", in.comment2Open);
    putChar(CR);
    putChar(CR);

    const int family = p_.family;
    if (family == 3)
        title("Raw Data ASCII File Output:");
    else if (family == 4)
        title("FFT Data ASCII File Output:");
    else if (family == 5 && p_.powerAverage)
        title("FFT Average Data ASCII File Output:");
    else if (family == 5 && p_.coherenceAverage)
        title("Coherence Average Data ASCII File Output:");
    else
        title("");
    label("Export start time in buffer:", p_.startTimeText);
    label("Export end time in buffer:", p_.endTimeText);

    // The range block: 256 bytes while the counts have eight digits.
    const long n = p_.end - p_.begin;
    put(eightDigits(n) + "  Sampling");
    putChar(CR);
    put(eightDigits(n / p_.sampleSpeed) + "  Seconds");
    putChar(CR);
    put(std::string(218, '.'));
    putChar(CR);

    title(rateTitle(p_.sampleSpeed));
    const bool integer = p_.integerFields != 0;
    if (family == 3)
        title(integer ? "-512 .. 0 .. 512 = -100.000000 .. 0.000000 .. 100.000000 micro volt p-p. 0.1953125 micro "
                        "volt p-p is one step AD:"
                      : "-100.000000 .. 0.000000 .. 100.000000 micro volt p-p. 0.1953125 micro volt p-p is one step "
                        "AD:");
    else if (family == 4 && p_.coherence)
        title("0 .. 100 %. 100 % = Coherence 1 :");
    else if (family == 4)
        title(integer ? "0 .. 512 = 0.000000 .. 100.000000 micro volt. 0.1953125 micro volt p-p is one:"
                      : "0.000000 .. 100.000000 micro volt p-p. 0.1953125 micro volt resolution");
    else if (family == 5 && p_.powerAverage)
        title("0.000000 .. 100.000000 % relative band peak average (Total band average = 100%) in time line:");
    else if (family == 5 && p_.coherenceAverage)
        title("0.000000 .. 100.000000 % absolute band average in time line:");
    else
        title("");
    if (family == 5)
        title("8 band = (Eye:0<1.41 Hz, Delta:1.41<3.995 Hz, Theta:3.995<7.52 Hz, Alpha:7.52<12.455 Hz, "
              "BetaL:12.455<16.215 Hz, BetaM:16.215<20.68 Hz, BetaH:20.68<28.2 Hz, Gamma:28.2<39.38 Hz)");
    if (family == 4 || family == 5)
        title("256 point FFT and Hanning windowing. 50 % overlap FFT calculation.");
    for (int ch = 0; ch < 4; ++ch)
        if (p_.channel[ch])
            title("CH " + std::to_string(ch + 1) + " ON");
    if (p_.coherence)
        title("Coherence Mode");
    if (family == 4)
        title(resolutionTitle(p_.sampleSpeed));
    put(std::string(45, '-'));
    putChar(CR);
}

// --- lines ------------------------------------------------------------------------

void ExportWriter::ExWrightLineNumber(long c, long n, long ad)
{
    if (p_.showLine)
        putField(eightDigits(c));
    if (p_.showSample)
        putField(eightDigits(ad == 0 ? c * n : c * n + ad - 1));
    if (p_.showRelative)
        putField(timeText(c * n + ad));
    if (p_.showBuffer)
        putField(timeText(c * n + ad + p_.begin));
}

void ExportWriter::leadingLabels()
{
    putChar(CR);
    putChar(CR);
    if (p_.showLine)
        putField("Lines        ");
    if (p_.showSample)
        putField("Sampling  ");
    if (p_.showRelative)
        putField("Relative Time");
    if (p_.showBuffer)
        putField("Buffer Time");
}

void ExportWriter::setLineSampleForSample()
{
    leadingLabels();
    for (int i = 0; i < p_.valuesPerLine; ++i) {
        if (p_.integerFields == 0)
            put("      ");
        putField(fitInt("%04ld", i, 4));
    }
    put("Number");
    putChar(CR);
    putChar(CR);
}

void ExportWriter::channelTitle(int ch)
{
    static const char* const kTitles[4] = {"Left CH1\r", "\rRight CH2\r", "Left CH3\r", "\rRight CH4\r"};
    put(kTitles[ch & 3]);
}

void ExportWriter::pairTitle(int pair)
{
    putChar(CR);
    put(kPairs[pair].title);
    putChar(CR);
}

void ExportWriter::setSampling(int ch, long e, int n)
{
    if (ch < 0 || ch > 3 || n <= 0)
        return;
    channelTitle(ch);
    const long N = e - p_.begin;
    const long L = N / n;
    const long R = N - L * n;
    auto& store = NQSerialPort::sharedNQSerialPort();
    auto fields = [&](long first, long count) {
        putFieldLine(count, [&](long j) {
            const int32_t s = store.getIntFromBuffer(ch + 1, first + j);
            return p_.integerFields ? integerSampleField(s) : decimalSampleField(s);
        });
    };
    for (long k = 0; k < L && keepGoing(); ++k) {
        ExWrightLineNumber(k, n, 0);
        fields(p_.begin + k * n, n);
        lineDone();
    }
    if (R > 0 && keepGoing()) {
        ExWrightLineNumber(L, n, R);
        fields(p_.begin + L * n, R);
        lineDone();
    }
}

// --- spectra ----------------------------------------------------------------------

void ExportWriter::setLineSample()
{
    leadingLabels();
    const int n = p_.valuesPerLine;
    for (int i = 0; i < n; ++i) {
        if (p_.integerFields)
            put(fitInt("%03ld", static_cast<long>(i) * (p_.sampleSpeed / 2) / n, 3));
        else
            put(fitDecimal(static_cast<float>(i) * (static_cast<float>(p_.sampleSpeed) * 0.5f) / static_cast<float>(n)));
        putChar(p_.delimiter);
    }
    put("Hz");
    putChar(CR);
    putChar(CR);
}

bool ExportWriter::windowedFrame(int ch, long first, ExportBin* out)
{
    auto& store = NQSerialPort::sharedNQSerialPort();
    for (int j = 0; j < kFramePoints; ++j) {
        const double s = static_cast<double>(store.getIntFromBuffer(ch + 1, first + j));
        out[j] = {(s / gainC) * window_[j] / 32768.0, 0.0};
    }
    return true;
}

// The analysis transform step at 256 points: power in S (log when asked),
// then the analysis's bin cuts.
void ExportWriter::powerStep(ExportBin* S)
{
    const int n = kFramePoints, half = n / 2;
    ExportBin Z[kFramePoints];
    for (int k = 0; k < n; ++k)
        work_[k] = p_.engine.scaler * S[k].x;
    engine::RealFFT(work_.data(), half, 1);
    for (int k = 0; k < half; ++k) {
        const double re = work_[2 * k], im = work_[2 * k + 1];
        double value = std::sqrt(re * re + im * im) / n;
        if (p_.engine.logPower != 0)
            value = value >= 0.1 ? (std::log10(value) + 1.0) * 10.0 : 0.0;
        S[k] = {value, 0.0};
        Z[k] = {re, im};
    }
    std::fill(S + half, S + n, ExportBin{0.0, 0.0});
    std::fill(Z + half, Z + n, ExportBin{0.0, 0.0});
    if (p_.engine.binCuts)
        p_.engine.binCuts(S, Z, p_.sampleSpeed, n);
}

// The same step for a coherence input: the complex spectrum in place.
void ExportWriter::coherenceStep(ExportBin* X)
{
    const int n = kFramePoints, half = n / 2;
    for (int k = 0; k < n; ++k)
        work_[k] = p_.engine.scaler * X[k].x;
    engine::RealFFT(work_.data(), half, 1);
    for (int k = 0; k < half; ++k)
        X[k] = {work_[2 * k], work_[2 * k + 1]};
    std::fill(X + half, X + n, ExportBin{0.0, 0.0});
    if (p_.engine.binCuts)
        p_.engine.binCuts(X, X, p_.sampleSpeed, n);
}

bool ExportWriter::pairFrames(int pair, long first)
{
    const PairInfo& info = kPairs[pair];
    for (int ch : {info.high, info.low}) {
        windowedFrame(ch, first, coherenceIn_[ch].data());
        coherenceStep(coherenceIn_[ch].data());
    }
    return true;
}

double ExportWriter::pairCoherence(int pair, int bin) const
{
    const PairInfo& info = kPairs[pair];
    if (!p_.engine.coherence)
        return 0.0;
    return p_.engine.coherence(coherenceIn_[info.queryA][bin], coherenceIn_[info.queryB][bin], 256.0);
}

void ExportWriter::setFFTpower(int ch, long e, int n)
{
    if (ch < 0 || ch > 3 || n <= 0)
        return;
    n = std::min(n, kFramePoints / 2);
    channelTitle(ch);
    const long L = (e - p_.begin) / n;
    ExportBin frame[kFramePoints];
    for (long k = 0; k < L && keepGoing(); ++k) {
        ExWrightLineNumber(k, n, 0);
        windowedFrame(ch, p_.begin + k * n, frame);
        powerStep(frame);
        putFieldLine(n, [&](long i) {
            return p_.integerFields ? spectralIntegerField(frame[i].x) : spectralDecimalField(frame[i].x);
        });
        lineDone();
    }
}

void ExportWriter::setCoherence(int pair, long e, int n)
{
    if (pair < 0 || pair > 5 || n <= 0)
        return;
    n = std::min(n, kFramePoints / 2);
    pairTitle(pair);
    const long L = (e - p_.begin) / n;
    for (long k = 0; k < L && keepGoing(); ++k) {
        ExWrightLineNumber(k, n, 0);
        pairFrames(pair, p_.begin + k * n);
        putFieldLine(n, [&](long i) { return spectralDecimalField(pairCoherence(pair, static_cast<int>(i))); });
        lineDone();
    }
}

// --- band averages ------------------------------------------------------------------

void ExportWriter::setBrainRhythm()
{
    putChar(CR);
    putChar(CR);
    putField("Ev");
    putField("Time");
    for (const char* label : {"Eye       ", "Delta     ", "Theta     ", "Alpha     ", "Beta L    ", "Beta M    ",
                              "Beta H    ", "Gamma     "})
        putField(label);
    put("    ");
}

void ExportWriter::setBrainRhythmPower(int ch, long e, int n)
{
    if (ch < 0 || ch > 3 || n <= 0)
        return;
    n = std::min(n, kFramePoints / 2);
    channelTitle(ch);
    const long L = (e - p_.begin) / n;
    if (L <= 0)
        return;
    averageLead(e);
    float OutL16FFT[8] = {};
    long long CountLRec[8] = {};
    ExportBin frame[kFramePoints];
    for (long k = 0; k < L && keepGoing(); ++k) {
        windowedFrame(ch, p_.begin + k * n, frame);
        powerStep(frame);
        for (int i = 0; i < n; ++i) {
            const int b = bandOfBin(i, p_.sampleSpeed);
            if (b >= 0)
                OutL16FFT[b] = std::max(OutL16FFT[b], static_cast<float>(frame[i].x));
        }
        for (int b = 0; b < 8; ++b) {
            CountLRec[b] += static_cast<long long>(OutL16FFT[b]);
            OutL16FFT[b] = 0.0f;
        }
        lineDone();
    }
    if (!keepGoing())
        return;
    long long a[8];
    long long total = 0;
    for (int b = 0; b < 8; ++b) {
        a[b] = CountLRec[b] / L;
        total += a[b];
    }
    const float T = total <= 0 ? 1.0f : static_cast<float>(total);
    float percent[8];
    for (int b = 0; b < 8; ++b)
        percent[b] = static_cast<float>(a[b]) * 100.0f / T;
    averageTail(percent, "Total Average of Left Channel " + std::to_string(ch + 1));
}

void ExportWriter::setBrainRhythmCoherence(int pair, long e, int n)
{
    if (pair < 0 || pair > 5 || n <= 0)
        return;
    n = std::min(n, kFramePoints / 2);
    pairTitle(pair);
    const long L = (e - p_.begin) / n;
    if (L <= 0)
        return;
    averageLead(e);
    double OutL16FFT[8] = {};
    long long CountLRec[8] = {};
    for (long k = 0; k < L && keepGoing(); ++k) {
        pairFrames(pair, p_.begin + k * n);
        for (int i = 0; i < n; ++i) {
            const int b = bandOfBin(i, p_.sampleSpeed);
            if (b >= 0) {
                OutL16FFT[b] += pairCoherence(pair, i);
                CountLRec[b] += 1;
            }
        }
        lineDone();
    }
    if (!keepGoing())
        return;
    float mean[8];
    for (int b = 0; b < 8; ++b)
        mean[b] = CountLRec[b] > 0 ? static_cast<float>(OutL16FFT[b] / CountLRec[b]) : 0.0f;
    averageTail(mean, kPairs[pair].total);
}

// --- driver order -------------------------------------------------------------------

long ExportWriter::totalLines() const
{
    const long N = p_.end - p_.begin;
    const int n = std::max(1, p_.valuesPerLine);
    const long L = std::max(0L, N / n);
    long total = 0;
    if (p_.family == 3 && (p_.samplesInteger || p_.samplesMicroV)) {
        const long R = N - (N / n) * n;
        for (bool on : p_.channel)
            if (on)
                total += L + (R > 0 ? 1 : 0);
    } else if (p_.family == 4 || p_.family == 5) {
        const bool channels = p_.family == 4 ? (p_.powerInteger || p_.power) : p_.powerAverage;
        const bool pairs = p_.family == 4 ? p_.coherence : p_.coherenceAverage;
        if (channels)
            for (bool on : p_.channel)
                if (on)
                    total += L;
        if (pairs)
            for (int pair = 0; pair < 6; ++pair)
                if (bandOn(p_.channel, pair))
                    total += L;
    }
    return total;
}

ExportResult ExportWriter::run()
{
    ExportResult result;
    if (p_.sampleSpeed <= 0) {
        result.status = ExportResult::Failed;
        result.message = "The sampling rate is not set; nothing was exported.";
        return result;
    }
    const int n = p_.valuesPerLine;
    WriteFileComent();
    if (p_.family == 3) {
        for (int ch = 0; ch < 4 && keepGoing(); ++ch)
            if (p_.channel[ch] && (p_.samplesInteger || p_.samplesMicroV)) {
                setLineSampleForSample();
                setSampling(ch, p_.end, n);
            }
    } else if (p_.family == 4) {
        for (int ch = 0; ch < 4 && keepGoing(); ++ch)
            if (p_.channel[ch] && (p_.powerInteger || p_.power)) {
                setLineSample();
                setFFTpower(ch, p_.end, n);
            }
        if (p_.coherence) {
            p_.integerFields = 0;  // coherence is always written with decimal fields
            for (int pair = 0; pair < 6 && keepGoing(); ++pair)
                if (bandOn(p_.channel, pair)) {
                    setLineSample();
                    setCoherence(pair, p_.end, n);
                }
        }
    } else if (p_.family == 5) {
        if (p_.powerAverage)
            for (int ch = 0; ch < 4 && keepGoing(); ++ch)
                if (p_.channel[ch]) {
                    setBrainRhythm();
                    setBrainRhythmPower(ch, p_.end, n);
                }
        if (p_.coherenceAverage)
            for (int pair = 0; pair < 6 && keepGoing(); ++pair)
                if (bandOn(p_.channel, pair)) {
                    setBrainRhythm();
                    setBrainRhythmCoherence(pair, p_.end, n);
                }
    }
    keepGoing();
    if (!stopped_)
        flush();
    if (options_.progress && !stopped_ && !failed_)
        options_.progress(linesTotal_, linesTotal_);
    result.bytes = written_;
    if (failed_) {
        result.status = ExportResult::Failed;
        result.message = "The export could not be written: " + out_.errorText();
    } else if (stopped_) {
        result.status = ExportResult::Cancelled;
        result.message = "The export was cancelled.";
    }
    return result;
}

} // namespace studio
