/*
 * Checks that settings records, flat arrays of texts, carry the program's live settings out and
 * back. A test sets globals, lets VELM4DrawDocument::settingsRecord write a record, alters the
 * globals or the record, and reads it through putSettingsRecord, which finds the record by key in
 * the dictionary that the global doc points at. Rows are stored field after field with one element
 * per setup, and row 0 repeats the field count. The values live in globals shared by all the
 * tests, so a test must set whatever it relies on and put back flags that would change later
 * records. The round-trip table drives one parameterized test, while the separate tests cover
 * short or damaged records, version gates and permissions.
 */
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/SetPreSet.h"

#include "studio/mediastate/SoundSlotTable.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/PortTabDefaults.h"
#include "NQSerialFFT/SetInternet.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "engine/DeviceInput.h"
#include "studio/analysis/BezierActions.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQFFT.h"
#include "studio/analysis/Rawwave.h"
#include "studio/outputs/MovementOptions.h"
#include "studio/outputs/PeakMidiSetups.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/graphs/NQ2DBarGraphView.h"
#include "studio/graphs/NQRawwaveGraphView.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/WindowController.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "engine/EngineStore.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/SetFFTController.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumScene.h"

#include "studio/waterfall/NQ2DSpectrumAppController.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace studio;
using platform::foundation::PropertyList;

namespace {

// The record under its key in a dictionary that `doc` points at while the
// put operation runs, as the file readers do.
struct RecordFile {
    // Starts as an empty dictionary rather than a default value, because set() dereferences
    // dict.dictionary() without asking whether there is one.
    PropertyList dict{PropertyList::Dictionary{}};
    void set(const std::string& key, PropertyList::Array a) { (*dict.dictionary())[key] = PropertyList(std::move(a)); }
    // Reads one record into the live globals. The document takes no file argument: it looks
    // through the global doc, so the pointer must be set before the call. It is cleared afterwards
    // because dict belongs to this object and may be gone by the time another test reads.
    void put(VELM4DrawDocument& d, const std::string& key)
    {
        doc = &dict;
        d.putSettingsRecord(key);
        doc = nullptr;
    }
};

// Builds a hand-made record. The first text is the count the record claims, which is not derived
// from the list's length, so a test can make the two disagree.
PropertyList::Array texts(std::initializer_list<const char*> l)
{
    PropertyList::Array a;
    for (const char* t : l)
        a.emplace_back(t);
    return a;
}

} // namespace

// Pins the size and layout of each record. Files address fields by position alone, so a field
// added or dropped in the middle would shift everything after it in files already saved.
TEST(SettingsRecords, ElementCountsOfEveryRecord)
{
    VELM4DrawDocument d;
    struct Case {
        const char* key;
        std::size_t elements;
        const char* count;
        int setups;
    };
    // The element count is usually fields times setups: VELM4DisplayWaterfall has 13 x 12 = 156
    // and VELM4brainPeakMIDI 49 x 129 = 6321. VELM4Sound departs from this: 43 x 12 would be 516,
    // yet it holds 1666, because rows of another width follow its first 12-wide ones.
    const Case cases[] = {
        {"VELM4Display", 57, "57", 1},           {"VELM4DisplayColor", 17, "17", 1},
        {"VELM4DisplayWaterfall", 156, "13", 12}, {"VELM4DisplayBS", 156, "13", 12},
        {"VELM4Analyze", 19, "19", 1},           {"VELM4Internet", 7, "7", 1},
        {"VELM4brainPeakMIDI", 6321, "49", 129},  {"VELM4brainRhythmeMIDI", 6321, "49", 129},
        {"VELM4data", 77, "77", 1},              {"VELM4Device", 27, "27", 1},            {"VELM4Publish", 336, "28", 12},
        {"VELM4OutputPort", 852, "71", 12},       {"VELM4SLOutputPort", 122, "61", 2},            {"VELM4Sound", 1666, "43", 12},           {"VELM4BS", 1296, "18", 72},
    };
    for (const Case& c : cases) {
        // Size is asserted before the loop, since the loop indexes the first c.setups elements and
        // would run past a shorter array.
        PropertyList::Array a = d.settingsRecord(c.key);
        ASSERT_EQ(a.size(), c.elements) << c.key;
        for (int s = 0; s < c.setups; ++s)
            EXPECT_EQ(*a[std::size_t(s)].text(), c.count) << c.key << " setup " << s;
    }
}

// Floats are written with six decimals and a point whatever the user's locale. A decimal comma
// would make a file saved on one machine unreadable on another.
TEST(SettingsRecords, NumbersUseTheCLocaleFormats)
{
    EXPECT_EQ(recordFloat(0.5), "0.500000");
    EXPECT_EQ(recordFloat(-2.25), "-2.250000");
    EXPECT_EQ(recordInt(-17), "-17");
}

// ---- records through a file and back ----------------------------------------

namespace {

using Records = std::map<std::string, PropertyList::Array>;

// A document, the records it saved, and the file they are read back from.
struct Trip {
    // The document comes with each trip, but the settings it reads and writes are globals, so a
    // fresh Trip does not reset them.
    VELM4DrawDocument d;
    Records records;
    RecordFile f;
    // Reads the record again as it now stands in `records`.
    void putAgain(const std::string& key)
    {
        // The array is copied into the file, so a test can edit `records` through a reference,
        // call this, and then edit and read again.
        f.set(key, records[key]);
        f.put(d, key);
    }
};

// One kind of record saved and read back: the values set before saving, what
// the saved records hold, the values cleared, and what reading the records
// back restores (and what further reads of edited records keep).
struct RoundTrip {
    const char* name;
    std::vector<std::string> keys;
    // Values chosen here should differ from those that `clear` leaves behind. If they were equal,
    // a field that is not read at all would still look restored.
    std::function<void(VELM4DrawDocument&)> set;
    std::function<void(const Records&)> saved; // may be empty
    std::function<void()> clear;               // may be empty
    // Runs after the first read and receives the whole Trip, so it can alter a record and read it
    // again to see which values are refused.
    std::function<void(Trip&)> restored;
};

// Found by GoogleTest through argument-dependent lookup. With it a failing case is reported by its
// name instead of as a dump of the struct's bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

const std::vector<RoundTrip>& roundTrips()
{
    // Built once, on the first call. The lambdas capture nothing and touch the globals only when a
    // test calls them, so building the table changes no settings.
    static const std::vector<RoundTrip> cases = {
        {"Display", {"VELM4Display"},
         [](VELM4DrawDocument&) {
             DrawBothside = 1;
             ShowTextBSMix = 1;
             rawwaveWindowing = 1;
             GridColorY[2] = 0.25f;
             PeakHoldSize2DBarX = 0.5;
             ColorOffsetBSMixSliderX = -3.5f;
             setPeakWFMaterialX = 7;
             setHorizontalLineModeX = 2;
         },
         [](const Records& r) {
             // With a single setup the field number is the index: 23 is PeakHoldSize2DBarX, and 56
             // is the last of the 57 elements, counting element 0.
             const PropertyList::Array& a = r.at("VELM4Display");
             EXPECT_EQ(*a[23].text(), "0.500000");
             EXPECT_EQ(*a[56].text(), "2");
         },
         [] {
             DrawBothside = 0, ShowTextBSMix = 0, rawwaveWindowing = 0, GridColorY[2] = 0, PeakHoldSize2DBarX = 0;
             ColorOffsetBSMixSliderX = 0, setPeakWFMaterialX = 0, setHorizontalLineModeX = 0;
         },
         [](Trip& t) {
             EXPECT_EQ(DrawBothside, 1);
             EXPECT_EQ(ShowTextBSMix, 1);
             EXPECT_EQ(rawwaveWindowing.load(), 1);
             EXPECT_FLOAT_EQ(GridColorY[2], 0.25f);
             EXPECT_DOUBLE_EQ(PeakHoldSize2DBarX, 0.5);
             EXPECT_FLOAT_EQ(ColorOffsetBSMixSliderX, -3.5f);
             EXPECT_EQ(setPeakWFMaterialX, 7);
             EXPECT_EQ(setHorizontalLineModeX, 2);
             // Saving again must give the same array. This compares all 57 elements, so it also
             // notices a field that comes back altered but is not named in the checks above.
             EXPECT_EQ(t.d.settingsRecord("VELM4Display"), t.records["VELM4Display"]);
         }},

        {"Analyze", {"VELM4Analyze"},
         [](VELM4DrawDocument&) {
             DCcutONed = 1, setACNumber = 4, setGain3Number = 2, setAverageTime = 6, FFTpointX = 3, fftp512Band = 1;
         },
         {},
         [] { DCcutONed = 0, setACNumber = 0, setGain3Number = 0, setAverageTime = 0, FFTpointX = 0, fftp512Band = 0; },
         [](Trip&) {
             EXPECT_EQ(DCcutONed.load(), 1);
             EXPECT_EQ(setACNumber.load(), 4);
             EXPECT_EQ(setGain3Number.load(), 2);
             EXPECT_EQ(setAverageTime.load(), 6);
             EXPECT_EQ(FFTpointX.load(), 3);
             EXPECT_EQ(fftp512Band.load(), 1);
         }},

        {"DisplayTablesAndColours", {"VELM4DisplayBS", "VELM4DisplayColor"},
         [](VELM4DrawDocument&) {
             // The two corners of the table. Row 0 holds the counts, so the first entry lands at
             // 12 and the last at 12 * 12 + 11 = 155, the final element of 156. A row or column
             // slip shows at one end or the other.
             displayModeX[0][0] = 4;
             displayModeX[11][11] = 9;
             NQ2DBarGraphView::sharedNQ2DBarGraphView().setBackgroundColorA(0, 0.125f);
             NQRawwaveGraphView::sharedNQRawwaveGraphView().setBackgroundColorA(3, 0.75f);
             // The argument order is reversed here: this view takes the value first and then the
             // component, while the two views above take the component first. Swapped arguments
             // would still compile, because int and float convert to each other.
             NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().setBackgroundColorA(0.5f, 1);
         },
         [](const Records& r) {
             const PropertyList::Array& table = r.at("VELM4DisplayBS");
             const PropertyList::Array& colours = r.at("VELM4DisplayColor");
             EXPECT_EQ(*table[12 + 0].text(), "4");
             EXPECT_EQ(*table[12 * 12 + 11].text(), "9");
             EXPECT_EQ(*colours[12].text(), "0.125000"); // bar graph red is its last field
             EXPECT_EQ(*colours[13].text(), "0.750000"); // raw wave alpha is its first
         },
         [] {
             displayModeX[0][0] = 0;
             displayModeX[11][11] = 0;
             NQ2DBarGraphView::sharedNQ2DBarGraphView().setBackgroundColorA(0, 0.0f);
             NQRawwaveGraphView::sharedNQRawwaveGraphView().setBackgroundColorA(3, 0.0f);
             NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().setBackgroundColorA(0.0f, 1);
         },
         [](Trip&) {
             EXPECT_EQ(displayModeX[0][0].load(), 4);
             EXPECT_EQ(displayModeX[11][11].load(), 9);
             EXPECT_FLOAT_EQ(NQ2DBarGraphView::sharedNQ2DBarGraphView().getBackgroundColor(0), 0.125f);
             EXPECT_FLOAT_EQ(NQRawwaveGraphView::sharedNQRawwaveGraphView().getBackgroundColor(3), 0.75f);
             EXPECT_FLOAT_EQ(NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().getBackgroundColor(1), 0.5f);
         }},

        {"InternetTextsWithoutThePassword", {"VELM4Internet"},
         [](VELM4DrawDocument&) {
             // Six texts plus the count make the seven elements. The percent sign, the quotes and
             // the non-ASCII letter are there to come back unchanged, which they would not if a
             // text were used as a format or cut at a quote.
             SetInternet::sharedSetInternet().restoreSettingsTexts(
                 {"ftp.example.org", "anna", "", "up 100%", "http://example.org/\"q\"", "Straße"});
         },
         [](const Records& r) {
             const PropertyList::Array& a = r.at("VELM4Internet");
             ASSERT_EQ(a.size(), 7u);
             // Field 3 is the third text, index 2 of the list above. It is written as an empty
             // element rather than left out, so the later texts keep their positions.
             EXPECT_EQ(*a[3].text(), "");
         },
         [] { SetInternet::sharedSetInternet().restoreSettingsTexts({"", "", "", "", "", ""}); },
         [](Trip&) {
             const std::vector<std::string> back = SetInternet::sharedSetInternet().settingsTexts();
             EXPECT_EQ(back[0], "ftp.example.org");
             EXPECT_EQ(back[3], "up 100%");
             EXPECT_EQ(back[4], "http://example.org/\"q\"");
             EXPECT_EQ(back[5], "Straße");
         }},

        {"MidiWithLabelsNeverRead", {"VELM4brainPeakMIDI", "VELM4brainRhythmeMIDI"},
         [](VELM4DrawDocument& d) {
             // Needed for the on switches: without permission to open ports, a read leaves
             // MIDIoutONX as it is. The version on the next line must be above 40902 for the band
             // slider range to be read.
             d.setMayOpenPorts(true);
             VELMversionNumber = 40903;
             SetupPopupX = 5;
             VELMchannelX[0] = 3;
             MIDIportXstr[127] = "Synth %s \"A\"";
             MIDIportX[127] = 4;
             MIDIoutONX[2] = 1;
             LowFX[10] = 7.25f;
             strX[1] = "Alpha";
             gainNoteX[0] = 2.9f;
             LowFBandX[7][64] = 31.5f;
             MIDIchannelBandX[3][9] = 11;
             setMIDIbandBSMaxFsliderSaveX = 4;
         },
         [](const Records& r) {
             const PropertyList::Array& peak = r.at("VELM4brainPeakMIDI");
             const PropertyList::Array& band = r.at("VELM4brainRhythmeMIDI");
             // Slot 0 of a row holds a label and slots 1 to 128 the values, which gives the width
             // of 129. Thus index i sits at field * 129 + i + 1. The label takes up a place but is
             // not a setting, so dropping it would shift the values by one.
             EXPECT_EQ(*peak[129].text(), "SetupPopupX:");
             EXPECT_EQ(*peak[49 * 129 - 129].text(), "setSoloX:");
             EXPECT_EQ(*band[10 * 129].text(), "gainNoteX:");
             // gainNoteX goes through the record as a whole number: 2.9 is written as "2" and
             // comes back as 2.0, so the fraction is lost by saving.
             EXPECT_EQ(*band[10 * 129 + 1].text(), "2");
         },
         [] {
             // MIDIportX[127] is left at 4 on purpose. That it is 0 afterwards therefore comes
             // from the read, which does not take the saved number over.
             SetupPopupX = 0, VELMchannelX[0] = 0, MIDIportXstr[127] = "", MIDIoutONX[2] = 0, LowFX[10] = 0,
             strX[1] = "";
             gainNoteX[0] = 0, LowFBandX[7][64] = 0, MIDIchannelBandX[3][9] = 0, setMIDIbandBSMaxFsliderSaveX = 0;
         },
         [](Trip& t) {
             EXPECT_EQ(SetupPopupX.load(), 5);
             EXPECT_EQ(VELMchannelX[0].load(), 3);
             EXPECT_EQ(MIDIportXstr[127], "Synth %s \"A\"");
             EXPECT_EQ(MIDIportX[127].load(), 0); // found again by name
             EXPECT_EQ(MIDIoutONX[2].load(), 1);
             EXPECT_FLOAT_EQ(LowFX[10].load(), 7.25f);
             EXPECT_EQ(strX[1], "Alpha");
             EXPECT_FLOAT_EQ(gainNoteX[0].load(), 2.0f);
             EXPECT_FLOAT_EQ(LowFBandX[7][64].load(), 31.5f);
             EXPECT_EQ(MIDIchannelBandX[3][9].load(), 11);
             EXPECT_EQ(setMIDIbandBSMaxFsliderSaveX.load(), 4);
             EXPECT_EQ(t.d.settingsRecord("VELM4brainPeakMIDI"), t.records["VELM4brainPeakMIDI"]);
         }},

        {"BrainSwitchAndGates", {"VELM4BS"},
         [](VELM4DrawDocument&) {
             // The row of 72 is 9 columns of 8. Column 0 carries labels and single values, and
             // source s uses column s + 1, which leaves room for sources 0 to 7 only.
             brainSWX[0].setSource(2);
             brainSWX[7].setAction(8, 5);
             brainSWX[3].setShow(1, 1);
             brainSWX[4].setFH(3, 12.5f);
             brainSWX[8].setFH(3, 99.0f); // sources 8 and 9 are not stored
             TargetBrainCH = 6;
             setmaxBScountSaveX = 2;
             setsetBSMaxFsliderSaveX = 4;
         },
         [](const Records& r) {
             const PropertyList::Array& a = r.at("VELM4BS");
             EXPECT_EQ(*a[(1 * 9 + 0) * 8 + 5].text(), "TargetBrainCHX:");
             EXPECT_EQ(*a[(8 * 9 + 5) * 8 + 2].text(), "12.500000");
         },
         [] {
             brainSWX[0].setSource(0), brainSWX[7].setAction(8, 0), brainSWX[3].setShow(1, 0), brainSWX[4].setFH(3, 0);
             brainSWX[8].setFH(3, 1.0f);
             TargetBrainCH = 0, setmaxBScountSaveX = 0, setsetBSMaxFsliderSaveX = 3;
             // This version separates two gates. The count saved as 2 is read back, while the
             // slider range saved as 4 is not, so it keeps the 3 set just above.
             VELMversionNumber = 40902; // above 40701, not above 40902
         },
         [](Trip& t) {
             EXPECT_EQ(brainSWX[0].source(), 2);
             EXPECT_EQ(brainSWX[7].action(8), 5);
             EXPECT_EQ(brainSWX[3].show(1), 1);
             EXPECT_FLOAT_EQ(brainSWX[4].FH(3), 12.5f);
             EXPECT_FLOAT_EQ(brainSWX[8].FH(3), 1.0f);
             EXPECT_EQ(TargetBrainCH.load(), 6);
             EXPECT_EQ(setmaxBScountSaveX.load(), 2);
             EXPECT_EQ(setsetBSMaxFsliderSaveX.load(), 3);

             // An action code outside the pop-up and a source past the table are ignored.
             PropertyList::Array& a = t.records["VELM4BS"];
             a[(3 * 9 + 8) * 8 + 7] = PropertyList("12");
             a[(1 * 9 + 1) * 8 + 0] = PropertyList("10");
             // Set to 1 first, so that keeping it can be told apart both from the saved 5 and from
             // the refused 12.
             brainSWX[7].setAction(8, 1);
             t.putAgain("VELM4BS");
             EXPECT_EQ(brainSWX[7].action(8), 1);
             EXPECT_EQ(brainSWX[0].source(), 2);
         }},

        {"SoundInItsOwnOrder", {"VELM4Sound"},
         [](VELM4DrawDocument&) {
             // The indices pick edges of the rows, such as BetaHSlider_valueA[10] in the last slot
             // of a 12-wide row after its label, and entry 127 of the file names.
             firsttimeNQSoundController = 1;
             setSelectSoundNumberA[0] = 4;
             BetaHSlider_valueA[10] = 0.5f;
             RowsCountA[3] = 12;
             SoundControlA[2] = 1;
             SendSoundstr[0] = "/home/anna/Música/a 100%.wav";
             SendSoundIstr[127] = "/tmp/\"q\".aiff";
             SoundBlockX = 4;
             PlaySoundBlockX = 3;
         },
         [](const Records& r) {
             const PropertyList::Array& a = r.at("VELM4Sound");
             // The record changes width on the way. Rows of 12 run up to 12 * 31 = 372, where the
             // file names begin: the label at 372 and name 0 at 373. The last four elements hold
             // the two block numbers, each after its label.
             EXPECT_EQ(*a[12 * 28].text(), "THSoundControlAX:");
             EXPECT_EQ(*a[372].text(), "SendSoundstr:");
             EXPECT_EQ(*a[373].text(), "/home/anna/Música/a 100%.wav");
             EXPECT_EQ(*a[1662].text(), "SoundBlockX:");
             EXPECT_EQ(*a[1663].text(), "4");
             EXPECT_EQ(*a[1665].text(), "3");
         },
         [] {
             setSelectSoundNumberA[0] = 0, BetaHSlider_valueA[10] = 0, RowsCountA[3] = 0, SoundControlA[2] = 0;
             SendSoundstr[0] = "", SendSoundIstr[127] = "", SoundBlockX = 1, PlaySoundBlockX = 1;
         },
         [](Trip& t) {
             EXPECT_EQ(setSelectSoundNumberA[0], 4);
             EXPECT_FLOAT_EQ(BetaHSlider_valueA[10], 0.5f);
             EXPECT_EQ(RowsCountA[3], 12);
             EXPECT_EQ(SoundControlA[2], 1);
             EXPECT_EQ(SendSoundstr[0], "/home/anna/Música/a 100%.wav");
             EXPECT_EQ(SendSoundIstr[127], "/tmp/\"q\".aiff");
             EXPECT_EQ(SoundBlockX, 4);
             EXPECT_EQ(PlaySoundBlockX, 3);

             // Row counts and banks outside their ranges keep the values.
             PropertyList::Array& a = t.records["VELM4Sound"];
             // Field 25, slot 4 is RowsCountA[3], since slot 0 is the label. Both edited values
             // are just numbers to the parser, so it is the range of each setting that refuses
             // them, and the 12 and the 4 from the first read stay.
             a[12 * 25 + 4] = PropertyList("129");
             a[1663] = PropertyList("13");
             t.putAgain("VELM4Sound");
             EXPECT_EQ(RowsCountA[3], 12);
             EXPECT_EQ(SoundBlockX, 4);
         }},

        // Without the port load flags only the layout, rate and filter fields
        // change; a file of 4.6.4 is read up to field 19 whatever its count.
        {"DeviceFlagsAndOldFiles", {"VELM4Device"},
         [](VELM4DrawDocument&) {
             // Two flags with similar names act on different sides: setDeviceportsetupSaveX
             // decides whether the port fields are written, setDeviceportsetupX whether they are
             // read. This case writes them and then reads without them.
             VELMversionNumber = 40903;
             setDeviceportsetupSaveX = 1;
             DeviceConfig = 3;
             samplingModeX = 6;
             setFilterHCRatio = 1;
             FilterHCRatioX = 0.5f;
             setVelm2PNumber = 4;
             storePortName(PortChoice::Velm1, "/dev/ttyUSB7 «a»");
         },
         [](const Records& r) {
             const PropertyList::Array& a = r.at("VELM4Device");
             EXPECT_EQ(*a[19].text(), "0.500000");
             EXPECT_EQ(*a[20].text(), "/dev/ttyUSB7 «a»");
         },
         [] {
             // The ratio is saved from FilterHCRatioX but read into FilterHCRatioXZ, so the second
             // one is cleared here. Resetting the first would say nothing about the read.
             DeviceConfig = 1, samplingModeX = 4, setFilterHCRatio = 0, FilterHCRatioXZ = 0.3f, setVelm2PNumber = 0;
             storePortName(PortChoice::Velm1, "no port");
             setDeviceportsetupX = 0;
             setOpenPortRecordingActionX = 0;
         },
         [](Trip& t) {
             EXPECT_EQ(DeviceConfig.load(), 3);
             // The channel text is not taken from a setting of this case: reading layout 3 sets it
             // to "4". Code that assigns DeviceConfig alone would leave the text behind.
             EXPECT_EQ(totalchannelnumberOpenTextStr, "4");
             EXPECT_EQ(samplingModeX.load(), 6);
             EXPECT_EQ(setFilterHCRatio.load(), 1);
             EXPECT_FLOAT_EQ(FilterHCRatioXZ.load(), 0.5f);
             // The saved values were 4 and a real port name. Seeing the cleared ones here shows
             // that the port fields were skipped while the layout, rate and filter fields around
             // them were read.
             EXPECT_EQ(setVelm2PNumber.load(), 0);
             EXPECT_EQ(storedPortName(PortChoice::Velm1), "no port");

             // Saved without the port flag: 16 and 17 are "0" and read back as 0.
             setDeviceportsetupSaveX = 0;
             PropertyList::Array bare = t.d.settingsRecord("VELM4Device");
             // Restored as soon as the record is taken, since the flag is global and would strip
             // the port fields from device records saved by later tests.
             setDeviceportsetupSaveX = 1;
             EXPECT_EQ(*bare[16].text(), "0");
             EXPECT_EQ(*bare[18].text(), "no port");
             EXPECT_EQ(*bare[7].text(), "3");
             t.records["VELM4Device"] = bare;
             t.putAgain("VELM4Device");
             EXPECT_EQ(samplingModeX.load(), 0);
             EXPECT_EQ(setFilterHCRatio.load(), 0);
         }},

        {"OutputByDataSource", {"VELM4OutputPort", "VELM4Publish", "VELM4SLOutputPort"},
         [](VELM4DrawDocument& d) {
             // Reading may then restore the output settings but not switch anything on, which is
             // why PublishAllX stays 0 below although 1 was set before saving.
             d.setMayOpenPorts(false);
             openPort5Z = 0;
             OutportBPS = 5;
             OptionOutputSendBS3X[11] = 1;
             OptionOutputSendBS8Xstr[4] = "L 50% \"on\"";
             BS2ConditionEX[0] = 3;
             OptionOutputSendBS0EXstr[7] = "ünder";
             DelayTimeSendStringX = 250;
             BS4XA[9] = 1;
             BS0XA[2] = 1;
             LRF2X = 1;
             PublishAllX = 1;
             SerialOutPXZ = 0;
             BSConditionPXZ[5][1] = 2;
             OptionOutputElsePXZ[3][1] = 1;
             setOptionOutputSendBSPPXstrZ(8, 1, "fwd");
         },
         [](const Records& r) {
             const PropertyList::Array& pub = r.at("VELM4Publish");
             // Field 15 of the publish record is the text "non" in each of the 12 setups, whatever
             // was set above.
             for (int s = 0; s < 12; ++s)
                 EXPECT_EQ(*pub[15 * 12 + std::size_t(s)].text(), "non");
         },
         [] {
             OutportBPS = 0, OptionOutputSendBS3X[11] = 0, OptionOutputSendBS8Xstr[4] = "", BS2ConditionEX[0] = 0;
             OptionOutputSendBS0EXstr[7] = "", DelayTimeSendStringX = 0, BS4XA[9] = 0, BS0XA[2] = 0, LRF2X = 0;
             PublishAllX = 0, BSConditionPXZ[5][1] = 0, OptionOutputElsePXZ[3][1] = 0;
             setOptionOutputSendBSPPXstrZ(8, 1, "");
         },
         [](Trip& t) {
             EXPECT_EQ(OutportBPS.load(), 5);
             EXPECT_EQ(OptionOutputSendBS3X[11], 1);
             EXPECT_EQ(OptionOutputSendBS8Xstr[4], "L 50% \"on\"");
             EXPECT_EQ(BS2ConditionEX[0], 3);
             EXPECT_EQ(OptionOutputSendBS0EXstr[7], "ünder");
             EXPECT_EQ(DelayTimeSendStringX.load(), 250);
             EXPECT_EQ(BS4XA[9], 1);
             EXPECT_EQ(BS0XA[2], 1);
             EXPECT_EQ(LRF2X.load(), 1);
             EXPECT_EQ(PublishAllX.load(), 0); // switching the publisher on needs permission
             EXPECT_EQ(BSConditionPXZ[5][1].load(), 2);
             EXPECT_EQ(OptionOutputElsePXZ[3][1].load(), 1);
             EXPECT_EQ(optionOutputSendBSPPXstrZ(8, 1), "fwd");
             EXPECT_EQ(openfromFileOutputPortX.load(), 1);

             // The older layout reads fields 1 .. 51 and leaves 52 .. 70 alone.
             const PropertyList::Array& out = t.records["VELM4OutputPort"];
             // Cuts the record after 52 rows, 52 * 12 = 624 elements, and then corrects the 12
             // counts in row 0 to match. Since rows are stored field after field, cutting the end
             // drops whole fields for all the setups at once.
             PropertyList::Array old(out.begin(), out.begin() + 52 * 12);
             for (int s = 0; s < 12; ++s)
                 old[std::size_t(s)] = PropertyList("52");
             // Both values are cleared so that one read tells the layouts apart: the text lies in
             // fields 1 to 51 and returns, the condition lies beyond them and stays 0.
             BS2ConditionEX[0] = 0;
             OptionOutputSendBS8Xstr[4] = "";
             t.f.set("VELM4OutputPort", old);
             // The old reader is called directly instead of through RecordFile::put, so doc has to
             // be set and cleared by hand around it.
             doc = &t.f.dict;
             t.d.putVELM4OutputPortOld();
             doc = nullptr;
             EXPECT_EQ(OptionOutputSendBS8Xstr[4], "L 50% \"on\"");
             EXPECT_EQ(BS2ConditionEX[0], 0);
         }},

        {"DataTextsVersionAndMachine", {"VELM4data"},
         [](VELM4DrawDocument&) {
             // No clear step is needed in this case: texts are saved from Name and Comment2 but
             // read into NameOpen and Comment2Open, so the saved values cannot pass for restored
             // ones.
             TransportPanelTexts& t = TransportPanelTexts::sharedTransportPanelTexts();
             t.sendText(HeaderItem::Name, "Anna 100% «Ü»");
             t.sendText(HeaderItem::Comment2, "eyes \"closed\"");
             VELMversionTextStr = "4.9.3";
         },
         [](const Records& r) {
             const PropertyList::Array& a = r.at("VELM4data");
             EXPECT_EQ(*a[5].text(), "4.9.3");
             EXPECT_TRUE(*a[73].text() == "1234" || *a[73].text() == "4321");
             EXPECT_FALSE(a[74].text()->empty());
         },
         {},
         [](Trip& t) {
             const TransportPanelTexts& texts = TransportPanelTexts::sharedTransportPanelTexts();
             // The version text becomes a number with two digits for each later part: "4.9.3"
             // gives 4 * 10000 + 9 * 100 + 3 = 40903. The version gates of the other records
             // compare against this number.
             EXPECT_EQ(VELMversionNumber, 40903);
             EXPECT_EQ(texts.storedText(HeaderItem::NameOpen), "Anna 100% «Ü»");
             EXPECT_EQ(texts.storedText(HeaderItem::Comment2Open), "eyes \"closed\"");
             EXPECT_EQ(texts.storedText(HeaderItem::VELMversionOpen), "4.9.3");
             EXPECT_EQ(HW_MACHINEStr, *t.records["VELM4data"][74].text());
         }},

        // The 3D waterfall window's last state goes with the data record; its
        // count of open windows is written but never read into the live count.
        {"DataKeepsTheWaterfallWindowState", {"VELM4data"},
         [](VELM4DrawDocument&) {
             VELMversionTextStr = "4.9.3";
             // Saved as 1 and expected to be 0 after the read. If the count were restored, the
             // program would believe a window is open that nobody has opened.
             Open3DWaterFall = 1;
             boundsWaterFall = {30, 40, 700, 500};
             selectXCHNXY = 5;
             selectBXCHNXY = 4;
             viewA2DX = 1;
             showNQ2DSpectrumFront = 1;
             W2DAlphaValue = 0.6f;
         },
         [](const Records& r) {
             const PropertyList::Array& a = r.at("VELM4data");
             // A frame is stored with its size before its origin, unlike the struct: {30, 40, 700,
             // 500} goes to fields 60 to 63 as 700, 500, 30, 40.
             const std::pair<int, const char*> written[] = {{22, "1"},   {26, "5"},   {30, "4"},  {34, "1"}, {38, "1"},
                                                            {60, "700"}, {61, "500"}, {62, "30"}, {63, "40"}};
             for (auto [field, text] : written)
                 EXPECT_EQ(*a[std::size_t(field)].text(), text) << "field " << field;
             // Compared as a number, because 0.6 has no exact float form and the digits written
             // for it are not what matters.
             EXPECT_FLOAT_EQ(std::stof(*a[42].text()), 0.6f);
         },
         [] {
             Open3DWaterFall = 0;
             boundsWaterFall = {};
             selectXCHNXY = selectBXCHNXY = viewA2DX = showNQ2DSpectrumFront = 0;
             W2DAlphaValue = 1.0f;
         },
         [](Trip&) {
             EXPECT_EQ(Open3DWaterFall.load(), 0);
             EXPECT_FLOAT_EQ(boundsWaterFall.width, 700);
             EXPECT_FLOAT_EQ(boundsWaterFall.y, 40);
             EXPECT_EQ(selectXCHNXY.load(), 5);
             EXPECT_EQ(selectBXCHNXY.load(), 4);
             EXPECT_EQ(viewA2DX.load(), 1);
             EXPECT_EQ(showNQ2DSpectrumFront.load(), 1);
             EXPECT_FLOAT_EQ(W2DAlphaValue.load(), 0.6f);
             // Put back because these globals outlast the test and feed the data records that
             // later tests save.
             selectXCHNXY = selectBXCHNXY = viewA2DX = showNQ2DSpectrumFront = 0;
             W2DAlphaValue = 1.0f;
         }},
    };
    return cases;
}

class SettingsRecordTrip : public testing::TestWithParam<RoundTrip> {};

} // namespace

// Runs one table row: set, save, check the record, clear, read, check the values. Saving has to
// come before clearing, and clearing before reading, or the last check would see values that never
// went through the record.
TEST_P(SettingsRecordTrip, ReadingTheSavedRecordsRestoresTheValues)
{
    const RoundTrip& c = GetParam();
    Trip t;
    c.set(t.d);
    for (const std::string& key : c.keys)
        t.records[key] = t.d.settingsRecord(key);
    if (c.saved)
        c.saved(t.records);
    // An ASSERT inside the `saved` lambda returns from the lambda only. Without this line the test
    // would carry on with a record already known to be wrong.
    if (HasFatalFailure())
        return;
    if (c.clear)
        c.clear();
    // All the keys are placed in the file before any is read, so a case with several records reads
    // them from a complete dictionary, as with a real file.
    for (const std::string& key : c.keys)
        t.f.set(key, t.records[key]);
    for (const std::string& key : c.keys)
        t.f.put(t.d, key);
    c.restored(t);
}

// The names become parts of test names, so they have to be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(SettingsRecords, SettingsRecordTrip, testing::ValuesIn(roundTrips()),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// A short count reads its fields only; a count beyond the array reads what
// is there and nothing past the end.
TEST(SettingsRecords, CountAndArrayEndLimitTheFieldsRead)
{
    VELM4DrawDocument d;
    DrawBothside = 0, Draw2DBothside = 0, ShowText = 0;
    RecordFile f;
    // The count includes itself: "3" covers elements 0 to 2. Fields 1 and 2 are read, and the "1"
    // in element 3 is present but not taken, so ShowText stays 0.
    f.set("VELM4Display", texts({"3", "1", "1", "1"}));
    f.put(d, "VELM4Display");
    EXPECT_EQ(DrawBothside, 1);
    EXPECT_EQ(Draw2DBothside, 1);
    EXPECT_EQ(ShowText, 0);

    ShowTextBSMix = 0;
    // Here the count promises 57 but only 5 elements exist. Fields 1 to 4 are read, with
    // ShowTextBSMix the last of them, and reading stops at the end of the array.
    f.set("VELM4Display", texts({"57", "0", "0", "0", "1"}));
    f.put(d, "VELM4Display");
    EXPECT_EQ(DrawBothside, 0);
    EXPECT_EQ(ShowText, 0);
    EXPECT_EQ(ShowTextBSMix, 1);

    // A record of another kind than an array, or none at all, stores nothing.
    f.set("VELM4Display", {});
    (*f.dict.dictionary())["VELM4Display"] = PropertyList("57");
    // The record is now the plain text "57", which would be a valid count inside an array.
    // ShowTextBSMix keeps the 1 from the read before.
    f.put(d, "VELM4Display");
    EXPECT_EQ(ShowTextBSMix, 1);
}

TEST(SettingsRecords, OutOfRangeChoicesAndNonFiniteFloatsAreIgnored)
{
    VELM4DrawDocument d;
    setGain1Number = 5;
    setCoherenceLevel = 1;
    setAutoGain = 2;
    RecordFile f;
    // Elements 5, 6 and 13 are out of range (7, 9 and -1) and keep the values set above, while the
    // 8 in element 7 is accepted. A refused field does not stop the ones after it from being read.
    f.set("VELM4Analyze", texts({"14", "0", "0", "0", "0", "7", "9", "8", "0", "0", "0", "0", "0", "-1"}));
    f.put(d, "VELM4Analyze");
    EXPECT_EQ(setCoherenceLevel.load(), 1);
    EXPECT_EQ(setGain1Number.load(), 5);
    EXPECT_EQ(setGain2Number.load(), 8);
    EXPECT_EQ(setAutoGain.load(), 2);

    PeakHoldSize2DBarX = 1.5;
    PropertyList::Array a = d.settingsRecord("VELM4Display");
    // Four hundred nines are all digits, yet exceed what a double can hold. The value is refused
    // instead of being stored as infinity, so the size stays 1.5.
    a[23] = PropertyList(std::string(400, '9'));
    f.set("VELM4Display", a);
    f.put(d, "VELM4Display");
    EXPECT_DOUBLE_EQ(PeakHoldSize2DBarX, 1.5);
}

// A number with an exponent reads as the number it is ("1e1" is 10, never
// the digits "11"); one beyond any range is refused, and said.
TEST(SettingsRecords, NumbersWithExponentsReadAsTheyAre)
{
    const std::string nines(400, '9');
    struct Case {
        const char* text;
        RecordNumber read;
        double value;
    } cases[] = {
        {"12", RecordNumber::Number, 12},       {" -3 ", RecordNumber::Number, -3},
        {"+2.5", RecordNumber::Number, 2.5},    {"1e1", RecordNumber::Number, 10},
        {"2.5E-1", RecordNumber::Number, 0.25}, {"1e39", RecordNumber::Number, 1e39},
        {"1e-400", RecordNumber::Number, 0},    {"-1e400", RecordNumber::OutOfRange, 0},
        {"1e400", RecordNumber::OutOfRange, 0}, {nines.c_str(), RecordNumber::OutOfRange, 0},
        {"inf", RecordNumber::NotANumber, 0},   {"nan", RecordNumber::NotANumber, 0},
        {"0x10", RecordNumber::NotANumber, 0},  {"1e", RecordNumber::NotANumber, 0},
        {"1-2", RecordNumber::NotANumber, 0},   {"", RecordNumber::NotANumber, 0},
        {"+-1", RecordNumber::NotANumber, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A start value that no case expects, so a reader that reports a number without storing it
        // is caught.
        double v = -99;
        EXPECT_EQ(readRecordNumber(c.text, v), c.read);
        if (c.read == RecordNumber::Number)
            EXPECT_DOUBLE_EQ(v, c.value);
    }

    // Through a record: the choice of field 5 (0..2 for the coherence level),
    // a gain index and a float.
    VELM4DrawDocument d;
    // "2.5" is a good number but no whole choice, and "1e39" fits a double but not the range 0..2,
    // so both are refused and noted. For "1e0" the setting is 1 before and after, and only the
    // absence of a note shows that it was accepted.
    struct Field {
        const char* text;
        int coherence;
        bool said;
    } fields[] = {{"2e0", 2, false}, {"1e0", 1, false}, {"1e39", 1, true}, {"2.5", 1, true}, {"1e400", 1, true}};
    for (const Field& c : fields) {
        SCOPED_TRACE(c.text);
        setCoherenceLevel = 1;
        // Nothing is handed to the reader: the notes are gathered while this object exists, so it
        // has to be created before the read. A new one per case keeps the counts apart.
        ReadNotes notes;
        RecordFile f;
        f.set("VELM4Analyze", texts({"6", "0", "0", "0", "0", c.text}));
        f.put(d, "VELM4Analyze");
        EXPECT_EQ(setCoherenceLevel.load(), c.coherence);
        ASSERT_EQ(notes.count(), c.said ? 1u : 0u);
        if (c.said)
            EXPECT_NE(notes.first()[0].find(std::string("value \"") + c.text + "\" ignored"), std::string::npos)
                << notes.first()[0];
    }
}

// The solo switches come from files above 40707, the band slider range from
// files above 40902; without permission the on switches keep their values.
TEST(SettingsRecords, MidiVersionGatesAndPortPermission)
{
    VELM4DrawDocument d;
    d.setMayOpenPorts(true);
    setSoloX = 0;
    setSoloBandX = 0;
    setMIDIbandBSMaxFsliderSaveX = 2;
    MIDIoutONX[0] = 1;
    PropertyList::Array peak = d.settingsRecord("VELM4brainPeakMIDI");
    PropertyList::Array band = d.settingsRecord("VELM4brainRhythmeMIDI");
    struct Case {
        int version;
        int solo, soloBand, slider;
    };
    // The records hold 0, 0 and 2, and each case starts from 1, 1 and 3, so a value that did not
    // change means the gate was closed. The gates are strict: 40707 itself still skips the solo
    // switches and 40708 reads them.
    const Case cases[] = {{40707, 1, 1, 3}, {40708, 0, 0, 3}, {40903, 0, 0, 2}};
    for (const Case& c : cases) {
        setSoloX = 1, setSoloBandX = 1, setMIDIbandBSMaxFsliderSaveX = 3;
        VELMversionNumber = c.version;
        RecordFile f;
        f.set("VELM4brainPeakMIDI", peak);
        f.set("VELM4brainRhythmeMIDI", band);
        f.put(d, "VELM4brainPeakMIDI");
        f.put(d, "VELM4brainRhythmeMIDI");
        EXPECT_EQ(setSoloX.load(), c.solo) << c.version;
        EXPECT_EQ(setSoloBandX.load(), c.soloBand) << c.version;
        EXPECT_EQ(setMIDIbandBSMaxFsliderSaveX.load(), c.slider) << c.version;
    }

    // The saved record has this switch on. With permission withdrawn the read must leave it off,
    // even though the version would let the field through.
    MIDIoutONX[0] = 0;
    d.setMayOpenPorts(false);
    RecordFile f;
    f.set("VELM4brainPeakMIDI", peak);
    f.put(d, "VELM4brainPeakMIDI");
    EXPECT_EQ(MIDIoutONX[0].load(), 0);
}

TEST(SettingsRecords, DeviceValuesOutOfRangeAreIgnored)
{
    VELM4DrawDocument d;
    VELMversionNumber = 40903;
    setDeviceportsetupX = 0;
    setOpenPortRecordingActionX = 0;
    DeviceConfig = 2;
    samplingModeX = 5;
    RecordFile f;
    // Layout 4 in element 7 and rate 11 in element 17 are the two refused values. The array ends
    // there although the count says 27, so no later field is touched.
    f.set("VELM4Device", texts({"27", "0", "0", "0", "0", "0", "0", "4", "0", "0", "0", "0", "0", "0", "0", "0",
                                "0", "11"}));
    f.put(d, "VELM4Device");
    EXPECT_EQ(DeviceConfig.load(), 2);
    EXPECT_EQ(samplingModeX.load(), 5);
}

// Every device kind the port pane offers is written and read back as it
// stands; a kind it does not offer leaves the device as it was. After the
// record the preset model is set up again: the file name is the default.
TEST(SettingsRecords, EveryDeviceKindComesBackAndThePresetModelIsSetUpAgain)
{
    SetPreSet& preset = SetPreSet::sharedSetPreSet();
    preset.init(); // as the bundle does when it loads
    VELM4DrawDocument d;
    d.setMayOpenPorts(false);
    VELMversionNumber = 40903;
    setDeviceportsetupSaveX = 1;
    setDeviceportsetupX = 1; // the port fields, the kind among them, are read
    auto& menus = NQAppController::sharedNQAppController();
    std::vector<std::string> opened;
    // Takes the place of opening the window and records the name asked for. It returns true so
    // that the caller goes on as if the window had loaded.
    menus.loadWindowNibHook = [&opened](const char* nib) {
        opened.emplace_back(nib);
        return true;
    };
    // For the offered kinds `before` differs from `after`, so the read has to change the device.
    // For "3" and "-1" they are equal, because an unknown kind must leave the device alone.
    const struct {
        const char* written;
        int before, after;
    } cases[] = {
        {"0", DeviceNibble, DevicePacket},
        {"1", DevicePacket, DeviceOneByte},
        {"2", DevicePacket, DeviceNibble},
        {"3", DeviceOneByte, DeviceOneByte},
        {"-1", DeviceNibble, DeviceNibble},
    };
    for (const auto& c : cases) {
        SelectDevice = c.after;
        PropertyList::Array record = d.settingsRecord("VELM4Device");
        record[5] = PropertyList(std::string(c.written));
        SelectDevice = c.before;
        // A name other than the default, so that the check below proves the preset model was set
        // up again. This is expected for refused kinds too.
        preset.setOutputPath(QStringLiteral("mine.plist"));
        RecordFile f;
        f.set("VELM4Device", record);
        f.put(d, "VELM4Device");
        EXPECT_EQ(SelectDevice.load(), c.after) << c.written;
        EXPECT_EQ(preset.outputPath(), QStringLiteral("com.tarnwick.VELM4.prefs.plist")) << c.written;
    }
    // One request per case and no others: the five cases ask for the preferences window five
    // times, refused kinds included.
    EXPECT_EQ(opened, std::vector<std::string>(std::size(cases), "Preferences")); // on the Device tab
    // The hook holds a reference to the local `opened`, while the controller is shared and lives
    // on. Left in place, the next window load would write to a vector that no longer exists.
    menus.loadWindowNibHook = nullptr;
    setDeviceportsetupX = 0;
    SelectDevice = DevicePacket;
}

TEST(SettingsRecords, DataRecordSaveFlagsWriteTheirStandIns)
{
    VELM4DrawDocument d;
    // Live values that must not reach the record while the two save flags are off: field 10, for
    // one, is written as 432000 and not as the 500 set here.
    ploopStart = 0;
    ploop = 500;
    setPauseX = 1;
    setRecModeX = 0;
    setLoopModeX = 1;
    OpenQT = 0;
    OpenRawwave = 0;
    setRecordingmodeSaveX = 0;
    setMaxrecordingtimeSaveX = 0;
    PropertyList::Array a = d.settingsRecord("VELM4data");
    // The record is already taken, so this does not affect the checks. The flags are global and
    // would otherwise put fixed values into records saved by later tests.
    setRecordingmodeSaveX = 1;
    setMaxrecordingtimeSaveX = 1;
    // With the windows closed, the frame fields hold fixed sizes and places instead of live
    // bounds. The 655 is also the raw wave width that a file too old for frames falls back to in
    // DataRecordVersionGates.
    const std::pair<int, const char*> cases[] = {{9, "0"},    {10, "432000"}, {11, "0"},   {12, "1"},  {13, "0"},
                                                 {14, "0"},   {47, "0"},      {48, "655"}, {49, "552"}, {50, "400"},
                                                 {51, "400"}, {52, "655"},    {72, "/Users/Shared/VELM4.mov"}};
    for (auto [field, text] : cases)
        EXPECT_EQ(*a[std::size_t(field)].text(), text) << "field " << field;
}

// Frames and the movie path come from files above 40308; the machine from
// files above 40604, the multi-application mode from files above 40607.
TEST(SettingsRecords, DataRecordVersionGates)
{
    VELM4DrawDocument d;
    OpenRawwave = 1;
    boundsRawwave = {10, 20, 300, 200};
    PropertyList::Array a = d.settingsRecord("VELM4data");
    // Set by hand, since the value written depends on the machine that runs the test.
    a[73] = PropertyList("4321");
    a[76] = PropertyList("1");
    struct Case {
        const char* version;
        float width;
        int byteOrder, multi;
    };
    // Each gate is tested at its limit and just above it: 4.3.8 is 40308 and leaves the default
    // width 655, 4.3.9 gives the saved 300. Likewise 4.6.4 skips the byte order, and 4.6.7 has it
    // but not yet the mode that 4.6.8 reads.
    const Case cases[] = {{"4.3.8", 655, 0, 0}, {"4.3.9", 300, 0, 0}, {"4.6.4", 300, 0, 0},
                          {"4.6.7", 300, 4321, 0}, {"4.6.8", 300, 4321, 1}};
    for (const Case& c : cases) {
        // The version comes from the record being read, not from a global set beforehand as in the
        // MIDI test. Records read afterwards are gated by the version that the last data record
        // left.
        a[5] = PropertyList(c.version);
        boundsRawwave = {};
        HW_BYTEORDERX = 0;
        setMultiApModeWhenOpenFileSaveX = 0;
        RecordFile f;
        f.set("VELM4data", a);
        f.put(d, "VELM4data");
        EXPECT_FLOAT_EQ(boundsRawwave.width, c.width) << c.version;
        EXPECT_EQ(HW_BYTEORDERX, c.byteOrder) << c.version;
        EXPECT_EQ(setMultiApModeWhenOpenFileSaveX.load(), c.multi) << c.version;
    }
}

// Every record passes through the file's text form unchanged.
TEST(SettingsRecords, AllRecordsSurviveTheTextForm)
{
    VELM4DrawDocument d;
    // Holds what a text format has to escape or encode: a backslash, quotes, a line break and a
    // non-ASCII letter. A mistake in writing or parsing any of them makes the trees differ.
    strX[3] = "Ärger \\ 100% \"x\"\n";
    PropertyList::Dictionary dict;
    for (const char* key : {"VELM4data", "VELM4brainPeakMIDI", "VELM4brainRhythmeMIDI", "VELM4Display",
                            "VELM4DisplayColor", "VELM4DisplayWaterfall", "VELM4DisplayBS", "VELM4Device",
                            "VELM4Publish", "VELM4OutputPort", "VELM4SLOutputPort", "VELM4Analyze", "VELM4Internet",
                            "VELM4Sound", "VELM4BS"})
        dict[key] = PropertyList(d.settingsRecord(key));
    const PropertyList tree(dict);
    platform::foundation::PropertyListError error;
    std::optional<PropertyList> back = platform::foundation::parsePropertyList(
        platform::foundation::propertyListText(tree), &error);
    // Stops here with the parser's message when nothing was parsed, because the comparison below
    // dereferences the result.
    ASSERT_TRUE(back) << error.message;
    EXPECT_EQ(*back, tree);
}
