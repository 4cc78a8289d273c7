// The export text: header, sample blocks and the spectral, coherence and
// band-average blocks. Lines end in a single CR; numbers are printed in the
// "C" locale. The text streams to an ExportOutput; a failed write stops the
// export and is reported.
//
// The spectral writers run their own 256-point FFT (private window table and
// buffers, the engine's RealFFT), so the live analysis keeps its tables.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"

namespace studio {

using ExportBin = engine::ComplexBin;

// Texts of the header's recording and opened-file blocks.
struct ExportRecordingInfo {
    std::string startDateTime, currentDateTime, timeSinceStart, name, version;
    int deviceKind = 0;      // SelectDevice
    int samplingMode = 4;    // the port pane's rate item (kind 0)
    int cutoff = 0;          // CutoffFNumberX
    std::string totalChannels, info, comment1, comment2;
    std::string dataTimeOpen, lengthOpen, nameOpen, versionOpen;
    int blueToothIO = 0;     // BlueToothIOX
    int cutoffOpen = 0;      // CutoffFNumberOpenX
    std::string totalChannelsOpen, infoOpen, comment1Open, comment2Open;
};

// What the spectral writers need of the analysis: its scaling, log switch and
// bin cuts (applied to the power spectrum S and the complex spectrum Z) and
// its coherence of two complex bins at scale D.
struct ExportSpectralEngine {
    double scaler = 1.575;
    int logPower = 0;
    std::function<void(ExportBin* S, ExportBin* Z, int sampleSpeed, int points)> binCuts;
    std::function<double(ExportBin a, ExportBin b, double D)> coherence;
};

// Everything one export reads, resolved once before it starts.
struct ExportParams {
    int family = 3;          // Sall
    int integerFields = 0;   // showbit
    bool samplesInteger = false, samplesMicroV = true, powerInteger = false, power = false, powerAverage = false,
         coherence = false, coherenceAverage = false;
    int valuesPerLine = 16;  // NParLineNu
    char delimiter = '\t';   // DPeChar
    bool showLine = true, showSample = true, showRelative = true, showBuffer = false;
    bool channel[4] = {true, true, false, false};
    long begin = 0, end = 0; // TBegin, maxRecn
    int sampleSpeed = 120;
    char window = 'n';       // fftwind
    std::string title = "Export Brain Data";
    std::string maxTimeText, startTimeText, endTimeText;
    ExportRecordingInfo info;
    ExportSpectralEngine engine;
};

// Where the text goes.
class ExportOutput {
public:
    virtual ~ExportOutput() = default;
    // False when the bytes could not be written; the export stops.
    virtual bool write(const char* data, size_t n) = 0;
    virtual std::string errorText() const { return "write failed"; }
};

class StringExportOutput : public ExportOutput {
public:
    bool write(const char* data, size_t n) override
    {
        text.append(data, n);
        return true;
    }
    std::string text;
};

// Streams to an open stdio file; reports the first error.
class FileExportOutput : public ExportOutput {
public:
    explicit FileExportOutput(std::FILE* f) : file_(f) {}
    bool write(const char* data, size_t n) override;
    std::string errorText() const override { return error_; }

private:
    std::FILE* file_;
    std::string error_;
};

struct ExportOptions {
    // Called now and then with the data lines done and the lines in all.
    std::function<void(long done, long total)> progress;
    // Set (from any thread) to stop the export.
    const std::atomic<bool>* cancel = nullptr;
};

struct ExportResult {
    enum Status { Written, Cancelled, Failed } status = Written;
    long bytes = 0;
    std::string message;
};

class ExportWriter {
public:
    ExportWriter(const ExportParams& params, ExportOutput& out, const ExportOptions& options = {});
    ~ExportWriter();
    ExportWriter(const ExportWriter&) = delete;
    ExportWriter& operator=(const ExportWriter&) = delete;

    // The whole export in the driver's order: header, then the blocks of the
    // family. Returns how it ended.
    ExportResult run();

    // Pieces, for the driver and tests.
    void WriteFileComent();
    void printSTRandNSstr(const std::string& label, const std::string& value);
    void ExWrightLineNumber(long c, long n, long ad);
    void setLineSampleForSample();
    void setSampling(int ch, long e, int n);
    void setLineSample();
    void setFFTpower(int ch, long e, int n);
    void setCoherence(int pair, long e, int n);
    void setBrainRhythm();
    void setBrainRhythmPower(int ch, long e, int n);
    void setBrainRhythmCoherence(int pair, long e, int n);

    // Data lines the blocks of run() will write (for progress).
    long totalLines() const;
    long bytesWritten() const { return written_; }
    bool stopped() const { return stopped_; }
    bool failed() const { return failed_; }

    // Field texts (without the delimiter).
    static std::string eightDigits(long x);
    static std::string integerSampleField(int32_t sample);
    static std::string decimalSampleField(int32_t sample);
    static std::string spectralIntegerField(double v);
    static std::string spectralDecimalField(double v);
    // Title of a rate, of the spectral resolution at a rate, of the sampling
    // rate item of the port pane.
    static std::string rateTitle(int rate);
    static std::string resolutionTitle(int rate);
    static int rateOfSamplingMode(int mode);
    // Band of a 256-point bin at a rate: 0..7, or -1 for none.
    static int bandOfBin(int bin, int sampleSpeed);

private:
    void put(const std::string& s);
    void put(const char* s, size_t n);
    void putChar(char c);
    // A field and its delimiter.
    void putField(const std::string& s);
    // One data line of count fields, field(j) the text of the j-th; the last
    // delimiter becomes the line end.
    template <class Field> void putFieldLine(long count, Field field);
    // The "AL" lead and end-time field of a band-average line, then its
    // eight values, "%" and the title.
    void averageLead(long e);
    void averageTail(const float (&values)[8], const std::string& title);
    void flush();
    void lineDone();
    bool keepGoing();
    std::string timeText(long v) const;
    void channelTitle(int ch);
    void pairTitle(int pair);
    bool windowedFrame(int ch, long first, ExportBin* out);
    void powerStep(ExportBin* frame);
    void coherenceStep(ExportBin* frame);
    bool pairFrames(int pair, long first);
    double pairCoherence(int pair, int bin) const;
    void leadingLabels();

    ExportParams p_;
    ExportOutput& out_;
    ExportOptions options_;
    std::string buffer_;
    long written_ = 0;
    long linesDone_ = 0;
    long linesTotal_ = 0;
    bool failed_ = false;
    bool stopped_ = false;
    std::vector<int32_t> window_;          // 256 window values
    std::vector<ExportBin> coherenceIn_[4]; // private coherence inputs of CH1..CH4
    std::vector<double> work_;
    void* cLocale_ = nullptr;
    void* oldLocale_ = nullptr;
};

} // namespace studio
