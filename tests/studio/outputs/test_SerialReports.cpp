// The report texts, and the raw and coherence reports on a pipe standing in
// for the output port.
#include "studio/outputs/SerialReports.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/shell/NQAppController.h"
#include "tests/support/OutPortPipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace studio;

namespace {

struct StartUpValues {
    StartUpValues() { NQAppController::sharedNQAppController(); }
};
// The controller's start-up values first, then the output port on a pipe.
struct PipePort : StartUpValues, velmtest::OutPortPipe {};

} // namespace

TEST(SerialReportTexts, RawLinesTimesAndIndexes)
{
    const int32_t three[] = {12, -3, 101};
    EXPECT_EQ(rawDataLine("R1::", 12345, three), "R1::00000012345::0012,-003,0101,;");
    EXPECT_EQ(rawDataLine("R2::", 7, {}), "R2::00000000007::;");
    const struct {
        long index;
        int rate;
        const char* text;
    } times[] = {{432000, 120, "01:00:00.00"}, {119, 120, "00:00:00.00"}, {36787, 120, "00:05:06.00"},
                 {3600L * 256 * 100, 256, "100:00:00.00"}, {50, 0, "00:00:00.00"}};
    for (const auto& t : times)
        EXPECT_EQ(timePointText(t.index, t.rate), t.text) << t.index << " at " << t.rate;
    const double percents[] = {5.9, 100.0, 0.0};
    EXPECT_EQ(coherenceLine("00:00:01.00", percents), "CA::00:00:01.00::005,100,000,;");
}

TEST(SerialReportTexts, Headers)
{
    const struct {
        int set, format;
        const char* header;
    } cases[] = {
        {0, 0, "::EYE;DEL;THE;ALP;BET;ACN;"},
        {0, 1, "::EYE;DEL;THE;ALP;BET;ACN;"},
        {0, 2, "::EYE..;DEL..;THE..;ALP..;BET..;ACN..;"},
        {0, 3, "::EYE MOVE.;DELTA....;THETA....;ALPHA....;BETA.....;AC NOISE.;"},
        {1, 0, "::EYE;DEL;THE;ALP;BEL;BEM;BEH;GAM;ACN;"},
        {1, 1, "::EYE;DEL;THE;ALP;BEL;BEM;BEH;GAM;ACN;"},
        {1, 2, "::EYE..;DEL..;THE..;ALP..;BET L;BET M;BET H;GAMMA;ACN..;"},
        {1, 3, "::EYE MOVE.;DELTA....;THETA....;ALPHA....;BETA LOW.;BETA MID.;BETA HIGH;GAMMA....;AC NOISE.;"},
        {1, 5, ""},
        {0, -1, ""},
        {2, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rhythmHeader(c.set, c.format), c.header) << c.set << "/" << c.format;
}

TEST(SerialReportTexts, BandLines)
{
    using V = std::vector<float>;
    const struct {
        V values;
        int set, format;
        bool coherence;
        const char* line;
    } cases[] = {
        // Relative: divided by the line's largest, floored at 0.0001.
        {V(6, 0.0f), 0, 0, false, "0.0;0.0;0.0;0.0;0.0;0.0;"},
        {{1, 2, 4, 8, 2, 0}, 0, 0, false, "0.1;0.2;0.5;1.0;0.2;0.0;"},
        // Integer: truncated.
        {{12.9f, 8.2f, 4, 21.7f, 3, 0}, 0, 1, false, "012;008;004;021;003;000;"},
        // Fixed, six bands: five characters, capped; beta hidden while alpha leads.
        {{5.234f, 0, 12.34f, 40, 30, 1}, 0, 2, false, "05.23;00.00;12.34;40.00;00.00;01.00;"},
        {{5.234f, 0, 12.34f, 20, 30, 1}, 0, 2, false, "05.23;00.00;12.34;20.00;30.00;01.00;"},
        {{1, 1, 1, 120, 150, 1}, 0, 2, false, "01.00;01.00;01.00;99.99;00.00;01.00;"},
        {{5.3f, 45.2f, 100, 99.995f, 0, 7}, 0, 2, true, "005.3;045.2;100.0;100.0;000.0;007.0;"},
        // Fixed, nine bands: no padding, beta kept.
        {{5.234f, 0, 1, 40, 30, 2, 3, 4, 5}, 1, 2, false, "5.23;0.00;1.00;40.00;30.00;2.00;3.00;4.00;5.00;"},
        {{5.3f, 0, 1, 100, 3, 2, 3, 4, 5}, 1, 2, true, "5.3;0.0;1.0;100.0;3.0;2.0;3.0;4.0;5.0;"},
        // Five decimals.
        {{1.5f, 0, 0, 0, 0, 2}, 0, 3, false, "1.50000;0.00000;0.00000;0.00000;0.00000;2.00000;"},
        // Out of range: an empty line.
        {V(6, 1.0f), 0, 5, false, ""},
        {V(9, 1.0f), 2, 1, false, ""},
        {V(6, 1.0f), 1, 1, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bandLine(c.values, c.set, c.format, c.coherence), c.line)
            << "set " << c.set << " format " << c.format << (c.coherence ? " coherence" : "");
}

TEST(SerialReports, RawReportSendsOnlyTheNewestSamples)
{
    auto& store = NQSerialPort::sharedNQSerialPort();
    maxploop = 20000;
    store.initMalloc(maxploop);
    for (long i = 0; i < 20000; ++i) {
        store.putIntToBuffer(1, i, static_cast<int32_t>(i % 1000));
        store.putIntToBuffer(2, i, -static_cast<int32_t>(i % 1000));
    }
    PipePort line;
    ploopZA = 1000;
    ploop = 6000;  // 5000 new: only the newest 1024 go out
    SerialReports::OutputSendRawdata(2);
    auto got = line.lines();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].rfind("R1::00000006000::0976,0977,", 0), 0u) << got[0].substr(0, 40);
    EXPECT_EQ(std::count(got[0].begin(), got[0].end(), ','), 1024);
    EXPECT_TRUE(got[0].ends_with("0998,0999,;"));
    EXPECT_EQ(got[1].rfind("R2::00000006000::-976,-977,", 0), 0u);
    EXPECT_EQ(ploopZA.load(), 6000);
    // Nothing new, then a rewind: lines without samples.
    SerialReports::OutputSendRawdata(2);
    ploop = 10;
    SerialReports::OutputSendRawdata(2);
    got = line.lines();
    EXPECT_EQ(got, (std::vector<std::string>{"R1::00000006000::;", "R2::00000006000::;", "R1::00000000010::;",
                                             "R2::00000000010::;"}));
    // The port closed: nothing written, the report still moves on.
    openPort5 = 0;
    ploop = 40;
    SerialReports::OutputSendRawdata(2);
    EXPECT_EQ(ploopZA.load(), 40);
    openPort5 = 1;
    EXPECT_TRUE(line.lines().empty());
    ploop = 0;
    ploopZA = 0;
}

TEST(SerialReports, CoherenceReportWidth)
{
    PipePort line;
    ploop = 120 * 61;
    for (int wide : {0, 1}) {
        OptionOutput64X = wide;
        SerialReports::OutputSendCoherence(2);
        const auto got = line.lines();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].rfind("CA::00:01:01.00::", 0), 0u);
        EXPECT_EQ(std::count(got[0].begin(), got[0].end(), ','), wide ? 64 : 32);
    }
    OptionOutput64X = 0;
    ploop = 0;
}

TEST(SerialReports, RelativeCoherenceLineReadsTheCH1CH2History)
{
    // 59 of 64 history rows at 100 % (stored as 5.0) in the alpha columns of
    // the CH1-CH2 coherence grid; the CH3-CH4 grid full everywhere, so a
    // report reading the wrong pair or the spectra would show it.
    auto& model = NQ3DSpectrum::sharedNQ3DSpectrum();
    const double width = double(SampleSpeed.load()) / fftp.load();
    const BandEdges alpha = RhythmBandTable6[3];
    for (int c = 0; c < 64; ++c)
        for (int r = 0; r < 64; ++r) {
            const bool inAlpha = c >= int(alpha.lowF / width) && c <= int(alpha.highF / width);
            model.setGridValue(kGridCH1CH2, r, c, inAlpha && r < 59 ? 5.0 : 0.0);
            model.setGridValue(kGridCH3CH4, r, c, 5.0);
        }
    const std::vector<float> values = SerialReports::bandValues(-1, 0);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_FLOAT_EQ(values[3], 100.0f) << "alpha";
    EXPECT_FLOAT_EQ(values[0], 0.0f) << "eye movement";
    {
        PipePort port;
        SerialReports::OutputSendLRCoherence(1, 0);
        const std::string out = port.drain();
        const auto at = out.find("REL COHEREN::");
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.substr(at, out.find('\r', at) - at), "REL COHEREN::" + bandLine(values, 0, 1, true));
        EXPECT_NE(out.find("100", at), std::string::npos) << out.substr(at);
    }
    for (int c = 0; c < 64; ++c)
        for (int r = 0; r < 64; ++r) {
            model.setGridValue(kGridCH1CH2, r, c, 0.0);
            model.setGridValue(kGridCH3CH4, r, c, 0.0);
        }
}
