/*
 * Checks the text export from single fields up to whole files. The fixture fills a store with a
 * synthetic recording, resets the global settings and installs hooks for the recording info and
 * the spectral engine; a test then changes settings, runs WriteFileAX into memory and looks at the
 * lines. Golden files pin down complete exports byte for byte, while other tests cover headers,
 * partial lines, typed settings, progress, cancelling and failed writes. Settings live in globals,
 * so a reset has to come before a test's own changes, never after them.
 */
#include "NQSerialFFT/ExportController.h"
#include "studio/exportwindow/DataExport.h"
#include "NQSerialFFT/ExportWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "NQSerialFFT/NQSerialPort.h"
#include "engine/FFTCore.h"
#include "studio/analysis/NQFFT.h"
#include "tests/support/TempPath.h"

using namespace studio;
namespace fs = std::filesystem;

namespace {

// Holds the expected exports; GoldenFilesByteForByte reads them, or writes them in update mode.
const fs::path kGoldens = fs::path(VELM4_FIXTURES) / "export";

// Puts the export globals into one known state: micro volt samples of CH1 and CH2, tab as
// delimiter, and the three leading columns on. SampleSpeed is not among them, so a test that
// changes the rate must set it back itself. The range goes back to 0..0, which is why range() is
// called after this.
void resetExportSettings()
{
    Sall = 3;
    showbit = 0;
    setSamplingdataInIntegerX = 0;
    setSamplingdataInMicroVX = 1;
    setFrequencyBandpowerIntegerX = setFrequencyBandpowerX = setFrequencyBandpowerAverageX = 0;
    setCoherenceBandX = setCoherenceBandAverageX = 0;
    NuParLine = 1;
    ExNuLineNumber = 64;
    NParLineNu = 16;
    DeChar = 1;
    std::fill(std::begin(ExDelChaer), std::end(ExDelChaer), 0);
    ExDelChaer[0] = 0x58;
    DPeChar = '\t';
    ShowLiNumber = ShowSaNumber = ShowRelativeTime = 1;
    ShowBufferTime = 0;
    setCH1X = setCH2X = 1;
    setCH3X = setCH4X = 0;
    ploopStartB = ploopB = 0;
    // The header prints these texts, so they are constant here to keep the output the same on each
    // run.
    nameTextStrX = "Export Brain Data";
    StartTimeTextStrX = " 00:00:00.000";
    EndTimeTextStrX = " 00:00:05.000";
    MaxTimeTextStrX = " 00:00:16.666";
}

// Constant dates and device data for the header. With the real clock in it no export could match a
// golden file. Changing a value here means writing the golden files anew.
ExportRecordingInfo fixedInfo()
{
    ExportRecordingInfo i;
    i.startDateTime = "2026.01.02,03:04:05";
    i.currentDateTime = "2026.01.02,03:05:06";
    i.timeSinceStart = " 00:01:01.000";
    i.name = "Test subject";
    i.version = "4.93";
    i.deviceKind = 0;
    i.samplingMode = 4;
    i.cutoff = 35;
    i.totalChannels = "4";
    i.info = "synthetic";
    i.comment1 = "first";
    i.comment2 = "second";
    return i;
}

// A fixed synthetic four-channel recording, integers only: a ramp, a 10 Hz
// square wave, a triangle and a mix.
int32_t synthetic(int ch, long i)
{
    switch (ch) {
    // Runs from -400 to 400 in steps of 97 that wrap at 801: sample 0 gives -400, sample 1 gives
    // -303. As 97 and 801 have no common factor, all 801 values come up before the ramp repeats.
    case 0: return static_cast<int32_t>((i * 97) % 801) - 400;
    // Six samples low and six high make a period of 12, which is 10 Hz at 120 per second. The i %
    // 13 term adds 0 to 60, so the halves are not flat.
    case 1: return ((i / 6) % 2 ? 300 : -300) + static_cast<int32_t>(i % 13) * 5;
    // Falls from 300 at i = 0 to -300 at i = 20 and climbs back, a period of 40 samples or 3 Hz.
    case 2: return static_cast<int32_t>(std::labs((i % 40) - 20)) * 30 - 300;
    // The same 10 Hz square at 200, with -50 to 50 added on top.
    default: return ((i / 6) % 2 ? 200 : -200) + static_cast<int32_t>((i * 31) % 101) - 50;
    }
}

class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        SampleSpeed = 120;
        auto& store = NQSerialPort::sharedNQSerialPort();
        store.initMalloc(2000);
        // The store numbers its channels from 1 and synthetic() from 0, hence ch + 1.
        for (int ch = 0; ch < 4; ++ch)
            for (long i = 0; i < 2000; ++i)
                store.putIntToBuffer(ch + 1, i, synthetic(ch, i));
        resetExportSettings();
        exportRecordingInfoHook = fixedInfo;
        exportSpectralEngineHook = exportEngineFromAnalysis;
        DCcutONed = 1;
        setDCNumber = 0;
        ACcutONed = 0;
        LOGpowerONed = 0;
    }
    void TearDown() override
    {
        // The hooks are global, so they are cleared to keep this fixture's data out of other
        // tests.
        exportRecordingInfoHook = nullptr;
        exportSpectralEngineHook = nullptr;
        resetExportSettings();
    }
    // Exports with the current settings into memory. It also checks that the reported byte count
    // equals the text's length, so each test that calls it covers this as well. The checks are
    // EXPECT, so the text comes back even after a failure.
    static std::string exportText()
    {
        StringExportOutput out;
        ExportResult r = WriteFileAX(out);
        EXPECT_EQ(r.status, ExportResult::Written) << r.message;
        EXPECT_EQ(r.bytes, static_cast<long>(out.text.size()));
        return out.text;
    }
    static void range(int from, int to)
    {
        ploopStartB = from;
        ploopB = to;
    }
    // Splits at carriage returns and keeps empty lines. Text after the last return is dropped:
    // "a\rb\rc" gives a and b, so a last line without its ending would be missing from the result.
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        size_t at = 0;
        for (size_t cr; (cr = text.find('\r', at)) != std::string::npos; at = cr + 1)
            out.push_back(text.substr(at, cr - at));
        return out;
    }
};

// --- fields ---------------------------------------------------------------------------

TEST(ExportFields, IntegerAndDecimalFieldsKeepTheirFormAndNeverLoseDigits)
{
    struct Case {
        int32_t sample;
        const char* integer;
        const char* decimal;
    };
    // The integer is half the sample, padded to four characters: 512 gives 0256 and -300 gives
    // -150. The decimal is sample * 100 / 1024 in ten characters, so -300 gives -29.296875.
    // INT32_MIN shows that a field grows rather than losing digits.
    const Case cases[] = {
        {-300, "-150", "-29.296875"}, {2000, "1000", "195.312500"}, {512, "0256", "50.0000000"},
        {-2048, "-1024", "-200.00000"}, {256, "0128", "25.0000000"}, {-1024, "-512", "-100.00000"},
        {10, "0005", "0.97656250"}, {0, "0000", "0.00000000"},
        {INT32_MIN, "-1073741824", "-209715200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        EXPECT_EQ(ExportWriter::integerSampleField(c.sample), c.integer);
        EXPECT_EQ(ExportWriter::decimalSampleField(c.sample), c.decimal);
    }
    // Eight is the least width and not a limit: the nine-digit number below comes out whole.
    EXPECT_EQ(ExportWriter::eightDigits(7200), "00007200");
    EXPECT_EQ(ExportWriter::eightDigits(60), "00000060");
    EXPECT_EQ(ExportWriter::eightDigits(123456789), "12345" "6789");
    // The fraction is cut, not rounded: 7.9 becomes 7, padded to three digits.
    EXPECT_EQ(ExportWriter::spectralIntegerField(7.9), "007");
    EXPECT_EQ(ExportWriter::spectralIntegerField(1234.0), "1234");
    EXPECT_EQ(ExportWriter::spectralDecimalField(59.53125), "59.5312500");
    EXPECT_EQ(ExportWriter::spectralDecimalField(1e10), "10000000000");  // wider than ten: the whole integer part
}

TEST(ExportFields, BandsOfBins)
{
    struct Case {
        int rate, bin, band;
    };
    // A bin is rate / 256 Hz wide. At 120 that is 0.46875 Hz, so bin 83 lies at 38.9 Hz and still
    // has a band, while bin 84 at 39.4 Hz has none (-1). At 1920 a bin is 7.5 Hz wide, so bin 1
    // already falls into band 3.
    const Case cases[] = {
        {120, 2, 0}, {120, 3, 1}, {120, 83, 7}, {120, 84, -1},
        // 1920 per second: Delta, Theta and Beta M get no bin.
        {1920, 0, 0}, {1920, 1, 3}, {1920, 2, 4}, {1920, 3, 6}, {1920, 4, 7}, {1920, 5, 7}, {1920, 6, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportWriter::bandOfBin(c.bin, c.rate), c.band) << c.rate << " " << c.bin;
}

// --- golden files -------------------------------------------------------------------

// One golden export: what it writes (a content flag switched on in place of
// micro volts, or none), with which channels and delimiter, over which range.
struct Golden {
    const char* file;
    // Copied to Sall, the family of the export, and to showbit, which selects integer fields.
    int sall, integerFields;
    // Null leaves the micro volt flag of the reset switched on.
    std::atomic<int>* content;
    const char* channels; // CH1..CH4 on ('1') or off
    int delimiter;
    int bufferTime;
    int from, to;

    // Expects resetExportSettings() to have run just before. It switches one content flag on but
    // clears only the micro volt flag, so the flag of an earlier case would otherwise stay on
    // beside the new one.
    void apply() const
    {
        Sall = sall;
        showbit = integerFields;
        if (content) {
            setSamplingdataInMicroVX = 0;
            *content = 1;
        }
        std::atomic<int>* boxes[] = {&setCH1X, &setCH2X, &setCH3X, &setCH4X};
        for (int ch = 0; ch < 4; ++ch)
            *boxes[ch] = channels[ch] == '1';
        DeChar = delimiter;
        ShowBufferTime = bufferTime;
        ploopStartB = from;
        ploopB = to;
    }
};

TEST_F(Export, GoldenFilesByteForByte)
{
    const Golden goldens[] = {
        {"samples_microv.txt", 3, 0, nullptr, "1100", 1, 0, 0, 40},
        {"samples_integer.txt", 3, 1, &setSamplingdataInIntegerX, "1111", 4, 1, 5, 15},
        {"spectra.txt", 4, 0, &setFrequencyBandpowerX, "1000", 1, 0, 0, 300},
        {"spectra_integer.txt", 4, 1, &setFrequencyBandpowerIntegerX, "0100", 6, 0, 0, 300},
        // CH1, CH2, CH3: only the pair CH1-CH2
        {"coherence.txt", 4, 1, &setCoherenceBandX, "1110", 1, 0, 0, 300},
        {"band_power.txt", 5, 0, &setFrequencyBandpowerAverageX, "1111", 1, 0, 0, 600},
        {"band_coherence.txt", 5, 0, &setCoherenceBandAverageX, "1111", 1, 0, 0, 600},
    };
    // With this variable set the golden files are overwritten and not compared, so such a run
    // proves only the newline and NUL checks.
    const bool update = std::getenv("VELM4_UPDATE_GOLDENS") != nullptr;
    for (const auto& g : goldens) {
        SCOPED_TRACE(g.file);
        resetExportSettings();
        g.apply();
        const std::string text = exportText();
        // Lines end in a carriage return alone, and unused characters must not get into the text
        // as NUL bytes.
        EXPECT_EQ(text.find('\n'), std::string::npos);
        EXPECT_EQ(text.find('\0'), std::string::npos);
        if (update) {
            std::ofstream(kGoldens / g.file, std::ios::binary) << text;
            continue;
        }
        std::ifstream f(kGoldens / g.file, std::ios::binary);
        // ASSERT leaves the whole test, so the golden files after a missing one are not compared.
        ASSERT_TRUE(f) << "missing golden file";
        const std::string golden{std::istreambuf_iterator<char>(f), {}};
        // Comparing inside EXPECT_TRUE keeps a failure message to the file name; EXPECT_EQ would
        // print both exports.
        EXPECT_TRUE(text == golden) << "export differs from " << g.file;
    }
}

// --- header ---------------------------------------------------------------------------

TEST_F(Export, HeaderRangeBlockRateAndUnitTitles)
{
    // CH3 and CH4 are off after the reset, so no channel is left on and the checks concern the
    // header.
    setCH1X = setCH2X = 0;
    range(0, 7200);
    const std::string text = exportText();
    // The range block is padded with dots to 256 characters: 19 for the sampling line, 18 for the
    // seconds line, 218 dots and a return. 7200 samples at 120 per second make the 60 seconds.
    const std::string block = "00007200  Sampling\r00000060  Seconds\r" + std::string(218, '.') + "\r";
    ASSERT_EQ(block.size(), 256u);
    EXPECT_NE(text.find("Export end time in buffer:\t\t\t 00:00:05.000\r" + block +
                        "120 sampling par second = 0.00833333 sec/sampling\r"
                        "-100.000000 .. 0.000000 .. 100.000000 micro volt p-p. 0.1953125 micro volt p-p is one step "
                        "AD:\r---------------------------------------------\r"),
              std::string::npos);
    EXPECT_EQ(text.substr(0, 36), "\rTitle of the Export Brain Data:\t\t\tE");
    EXPECT_NE(text.find("\rBluetooth:\t\t\t\rSampling frequency in Hz:\t\t\t120\rCutoff frequency in Hz:\t\t\t35\r"),
              std::string::npos);

    // A change to the reset settings and a piece of header text that must then appear.
    struct Unit {
        std::function<void()> setup;
        const char* title;
    };
    // One step is 100 / 512 = 0.1953125 micro volt. The rates follow from SampleSpeed: 1 / 1920 =
    // 0.00052083 sec, and 240 / 256 = 0.9375 Hz per point.
    const Unit units[] = {
        {[] { showbit = 1; }, "-512 .. 0 .. 512 = -100.000000 .. 0.000000 .. 100.000000 micro volt p-p. 0.1953125 "
                              "micro volt p-p is one step AD:\r"},
        {[] { Sall = 4; setFrequencyBandpowerX = 1; },
         "0.000000 .. 100.000000 micro volt p-p. 0.1953125 micro volt resolution\r"},
        {[] { Sall = 4; showbit = 1; setFrequencyBandpowerIntegerX = 1; },
         "0 .. 512 = 0.000000 .. 100.000000 micro volt. 0.1953125 micro volt p-p is one:\r"},
        {[] { Sall = 4; setCoherenceBandX = 1; }, "0 .. 100 %. 100 % = Coherence 1 :\r256 point FFT and Hanning windowing. 50 % overlap FFT "
                                                  "calculation.\rCoherence Mode\r"},
        {[] { Sall = 5; setFrequencyBandpowerAverageX = 1; },
         "FFT Average Data ASCII File Output:\r"},
        {[] { Sall = 5; setCoherenceBandAverageX = 1; },
         "0.000000 .. 100.000000 % absolute band average in time line:\r8 band = (Eye:0<1.41 Hz"},
        {[] { Sall = 4; SampleSpeed = 1920; setFrequencyBandpowerX = 1; },
         "1920 sampling par second = 0.00052083 sec/sampling\r"},
        {[] { Sall = 4; SampleSpeed = 240; setFrequencyBandpowerX = 1; },
         "256 point FFT and Hanning windowing. 50 % overlap FFT calculation.\r"
         "240 sampling par second = 0.9375 Hz Hz par Point\r-----"},
    };
    for (const auto& u : units) {
        SCOPED_TRACE(u.title);
        resetExportSettings();
        // The reset leaves SampleSpeed alone, so a 1920 or 240 from one case is undone here before
        // the next.
        SampleSpeed = 120;
        setCH1X = setCH2X = 0;
        u.setup();
        EXPECT_NE(exportText().find(u.title), std::string::npos);
    }
    SampleSpeed = 120;
}

TEST_F(Export, UsbDeviceHeaderShowsTheFixedRate)
{
    exportRecordingInfoHook = [] {
        ExportRecordingInfo i = fixedInfo();
        // For this kind the header names USB serial in place of Bluetooth and shows a cutoff of
        // 40, although fixedInfo() still says 35.
        i.deviceKind = 1;
        return i;
    };
    range(0, 0);
    EXPECT_NE(exportText().find("VELM4 version:\t\t\t4.93\rUSB serial:\t\t\t\rSampling frequency in Hz:\t\t\t120\rCutoff frequency in Hz:\t\t\t40\r"),
              std::string::npos);
}

// --- sample blocks ---------------------------------------------------------------------

TEST_F(Export, SampleBlockLinesAndPartialLine)
{
    range(0, 40);
    setCH2X = 0;
    const auto all = lines(exportText());
    const auto title = std::find(all.begin(), all.end(), "Left CH1");
    ASSERT_NE(title, all.end());
    // The title and three data lines: 40 samples at 16 per line are 16, 16 and 8.
    ASSERT_EQ(all.end() - title, 4);
    EXPECT_EQ(title[1].substr(0, 27), "00000000\t00000000\t 00:00:00");
    EXPECT_EQ(title[2].substr(0, 31), "00000001\t00000016\t 00:00:00.133");
    // The short line carries the number of its last sample, 39, and not of its first, 32. Its time
    // is that of the range's end, 40 / 120 = 0.333 s.
    EXPECT_EQ(title[3].substr(0, 31), "00000002\t00000039\t 00:00:00.333");
    // Three leading columns are each followed by a tab, and eight values have seven tabs between
    // them; none follows the last value.
    EXPECT_EQ(std::count(title[3].begin(), title[3].end(), '\t'), 3 + 7);
    // The column header before it.
    EXPECT_EQ(title[-2], "Lines        \tSampling  \tRelative Time\t      0000\t      0001\t      0002\t      0003\t"
                         "      0004\t      0005\t      0006\t      0007\t      0008\t      0009\t      0010\t"
                         "      0011\t      0012\t      0013\t      0014\t      0015\tNumber");

    // Ten samples, no leading columns: one line starting with the first value.
    resetExportSettings();
    setCH2X = 0;
    // Without leading columns the ten values need nine tabs.
    ShowLiNumber = ShowSaNumber = ShowRelativeTime = 0;
    range(0, 10);
    const auto few = lines(exportText());
    EXPECT_EQ(few.back().substr(0, 10), ExportWriter::decimalSampleField(synthetic(0, 0)));
    EXPECT_EQ(std::count(few.back().begin(), few.back().end(), '\t'), 9);

    // A reversed range: titles and column headers, no data line.
    resetExportSettings();
    range(30, 10);
    const auto none = lines(exportText());
    EXPECT_EQ(none.back(), "Right CH2");
}

TEST_F(Export, TypedValuesPerLineAndDelimiter)
{
    range(0, 40);
    setCH2X = 0;
    // These choices select the typed number of values and the typed delimiter in place of a listed
    // one.
    NuParLine = 5;
    DeChar = 7;
    // Nothing typed: the custom delimiter holds no character, and no NUL is written.
    std::string text = exportText();
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_NE(text.find("Left CH1\r00000000\t"), std::string::npos);

    // No number, zero and an empty text are refused, which the setters report by returning false.
    EXPECT_FALSE(setCustomValuesPerLineText("abc"));
    EXPECT_FALSE(setCustomValuesPerLineText("0"));
    EXPECT_FALSE(setCustomDelimiterText(""));
    EXPECT_TRUE(setCustomValuesPerLineText("20"));
    EXPECT_TRUE(setCustomDelimiterText(";;"));
    const auto all = lines(exportText());
    const auto title = std::find(all.begin(), all.end(), "Left CH1");
    ASSERT_EQ(all.end() - title, 3);  // 20 + 20
    // Two characters were typed but one is used for each delimiter: 3 + 19 = 22 semicolons, where
    // both would give 44.
    EXPECT_EQ(std::count(title[1].begin(), title[1].end(), ';'), 3 + 19);
    EXPECT_TRUE(setCustomValuesPerLineText("500"));  // more than 128 counts as 128
    exportText();
    EXPECT_EQ(NParLineNu.load(), 128);
}

// --- spectra ---------------------------------------------------------------------------

TEST_F(Export, SpectraUseTheirOwnTransformAndLeaveTheAnalysisAlone)
{
    // Puts a marker into the analysis buffer and sets up the engine's tables, so that any write by
    // the export into this shared state shows up in the comparisons below.
    NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(10, 5, 123.0);
    engine::fftinit(9, 'b');
    const engine::TableHandle liveWindow = engine::wind.load();
    const int liveFftp = engine::fftp;

    Sall = 4;
    setSamplingdataInMicroVX = 0;
    setCoherenceBandX = 1;
    range(0, 300);
    const auto all = lines(exportText());
    EXPECT_EQ(engine::wind.load(), liveWindow);
    EXPECT_EQ(engine::fftp, liveFftp);
    EXPECT_EQ(NQFFT::sharedNQFFT().getcomplexDoubleFromBuffer(10, 5).x, 123.0);

    // 300 samples: two lines of 128 values; the column header ends at 59.53125 Hz.
    const auto title = std::find(all.begin(), all.end(), "Coherence CH1&2");
    ASSERT_NE(title, all.end());
    EXPECT_EQ(all.end() - title, 3);
    // 128 values have 127 tabs between them, after the three of the leading columns.
    EXPECT_EQ(std::count(title[1].begin(), title[1].end(), '\t'), 3 + 127);
    // Columns are 120 / 256 = 0.46875 Hz apart, and the last is 127 * 0.46875 = 59.53125.
    EXPECT_NE(title[-3].find("\t0.00000000\t0.46875000\t0.93750000\t"), std::string::npos);
    EXPECT_NE(title[-3].find("\t59.5312500\tHz"), std::string::npos);
}

TEST_F(Export, FlatRecordingGivesZeroBandAverages)
{
    auto& store = NQSerialPort::sharedNQSerialPort();
    // Overwrites CH1, the only channel left on, with zeros. The bands are then shares of a total
    // of zero, and the row must still read 0 and not the result of a division by zero.
    for (long i = 0; i < 2000; ++i)
        store.putIntToBuffer(1, i, 0);
    Sall = 5;
    setSamplingdataInMicroVX = 0;
    setFrequencyBandpowerAverageX = 1;
    setCH2X = 0;
    range(0, 600);
    const auto all = lines(exportText());
    std::string zeros;
    for (int b = 0; b < 8; ++b)
        zeros += "0.00000000\t";
    // 600 samples at 120 per second are the 5 seconds in the second column.
    EXPECT_EQ(all.back(), "AL\t00005\t" + zeros + "%\tTotal Average of Left Channel 1");
    EXPECT_NE(all[all.size() - 2].find("Gamma     \t    Left CH1"), std::string::npos);
}

// --- streaming, progress, cancel, failure ----------------------------------------------

class FailingOutput : public ExportOutput {
public:
    explicit FailingOutput(size_t allowed) : allowed_(allowed) {}
    bool write(const char*, size_t n) override
    {
        // A write larger than the remaining room is refused whole and uses none of it, like a disk
        // that has filled up.
        if (n > allowed_)
            return false;
        allowed_ -= n;
        return true;
    }
    std::string errorText() const override { return "No space left on device"; }

private:
    // Bytes that may still be written; it shrinks with each write accepted.
    size_t allowed_;
};

TEST_F(Export, ProgressCancelAndWriteFailure)
{
    auto& store = NQSerialPort::sharedNQSerialPort();
    store.initMalloc(200000);
    range(0, 200000);
    setCH3X = setCH4X = 1;
    std::atomic<bool> cancel{false};
    long calls = 0, lastDone = 0, total = 0;
    ExportOptions options;
    options.cancel = &cancel;
    options.progress = [&](long done, long all) {
        ++calls;
        lastDone = done;
        total = all;
        // Set from inside the callback, so the export has to look at the flag while it runs. It
        // must then stop between a quarter of the work and the end.
        if (done >= all / 4)
            cancel = true;
    };
    StringExportOutput out;
    ExportResult r = WriteFileAX(out, options);
    EXPECT_EQ(r.status, ExportResult::Cancelled);
    // Progress counts lines over all channels: 200000 samples at 16 per line are 12500 for each of
    // four.
    EXPECT_EQ(total, 4 * 12500);
    EXPECT_GT(calls, 1);
    EXPECT_LT(lastDone, total);

    // Far less room than this export needs, so the failure comes in the middle of writing.
    FailingOutput full(100000);
    r = WriteFileAX(full);
    EXPECT_EQ(r.status, ExportResult::Failed);
    EXPECT_NE(r.message.find("No space left on device"), std::string::npos);
    EXPECT_LE(r.bytes, 100000);
}

TEST_F(Export, FileIsReplacedOnlyByACompleteExport)
{
    std::string templ = velmtest::tempTemplate("velm4-export-test-XXXXXX");
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    const fs::path dir = templ;
    const fs::path file = dir / "out.txt";
    // The temporary stream closes at the end of the statement, so "old" is on disk before the
    // export starts.
    std::ofstream(file) << "old";
    range(0, 40);
    ExportResult r = WriteFileAXToPath(file.string());
    ASSERT_EQ(r.status, ExportResult::Written) << r.message;
    std::ifstream f(file, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(f), {}};
    EXPECT_EQ(written, exportText());

    std::ofstream(file) << "old";
    SampleSpeed = 0;  // nothing sensible to write
    r = WriteFileAXToPath(file.string());
    // Set back before the checks, so that a failing one cannot leave the rate at 0.
    SampleSpeed = 120;
    EXPECT_EQ(r.status, ExportResult::Failed);
    std::ifstream g(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(g), {}), "old");
    // Counts the directory's entries: out.txt alone, so the failed export left no temporary file
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    r = WriteFileAXToPath((dir / "missing/out.txt").string());
    EXPECT_EQ(r.status, ExportResult::Failed);
    EXPECT_NE(r.message.find("Cannot write"), std::string::npos);
    fs::remove_all(dir);
}

} // namespace
