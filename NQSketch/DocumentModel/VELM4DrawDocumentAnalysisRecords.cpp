// The FFT pane's record and the live data exchange addresses.
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include "NQSerialFFT/SetInternet.h"
#include "studio/analysis/NQFFT.h"
#include "studio/shell/SetFFTController.h"

#include <vector>

namespace studio {

namespace {

// Field 0 holds this count and is itself counted, so the settings run from field 1 to 18.
constexpr int kAnalyzeFields = 19;
constexpr int kInternetFields = 7;

// A slot's position is its field number in the stored record, and both the getter and
// putVELM4Analyze() index by it. The empty first entry keeps field 0 out of the way, so field 3 is
// setDCNumber, limited to 0..1000. Inserting a slot in the middle would shift every later field of
// existing files.
const std::vector<RecordSlot>& analyzeSlots()
{
    // Pop-up indexes keep to their menus' lengths.
    static const std::vector<RecordSlot> table = {
        {},
        {DCcutONed}, {ACcutONed}, {setDCNumber, 0, 1000}, {setACNumber, 0, 1000}, {setCoherenceLevel, 0, 6},
        {setGain1Number, 0, 8}, {setGain2Number, 0, 8}, {setGain3Number, 0, 8}, {setGain4Number, 0, 8},
        {calculationSelectX}, {calculatePeakSelectX}, {setAverageTime, 0, 6}, {setAutoGain, 0, 3},
        {LOGpowerONed}, {FFTpointX}, {windowSelectX}, {FFTcalculationSelectX}, {fftp512Band},
    };
    return table;
}

} // namespace

std::string VELM4DrawDocument::getVELM4Analyze(int field) const
{
    if (field == 0)
        return recordInt(kAnalyzeFields);
    // This check must come before the lookup, since operator[] on the table does no bounds
    // checking.
    if (field < 0 || field >= kAnalyzeFields)
        return "0";
    return analyzeSlots()[field].text();
}

void VELM4DrawDocument::putVELM4Analyze()
{
    SettingsRecordReader r("VELM4Analyze", 1, kAnalyzeFields);
    for (int i = 1; i <= r.lastField(); ++i)
        analyzeSlots()[i].read(r, i, 0);
}

// The password slot is written empty: the keyring keeps it.
std::string VELM4DrawDocument::getVELM4Internet(int field) const
{
    if (field == 0)
        return recordInt(kInternetFields);
    const std::vector<std::string> texts = SetInternet::sharedSetInternet().settingsTexts();
    if (field < 1 || std::size_t(field) > texts.size())
        return std::string();
    // Fields count from 1 and texts from 0, so field 1 is texts[0].
    return texts[std::size_t(field) - 1];
}

// Fields the file lacks keep their current texts; an old password moves to
// the keyring.
void VELM4DrawDocument::putVELM4Internet()
{
    SettingsRecordReader r("VELM4Internet", 1, kInternetFields);
    // Leaving here keeps a file without this record from clearing the third text below.
    if (r.lastField() < 1)
        return;
    SetInternet& net = SetInternet::sharedSetInternet();
    std::vector<std::string> texts = net.settingsTexts();
    // Guarantees that fields 1 to 6, and texts[2] below, have an entry to write to.
    texts.resize(kInternetFields - 1);
    bool passwordGiven = false;
    for (int i = 1; i <= r.lastField(); ++i) {
        r.readText(i, 0, texts[std::size_t(i) - 1]);
        passwordGiven = passwordGiven || i == 3;
    }
    // A record ending at field 2, for example, passes on an empty third text, not the one
    // settingsTexts() returned.
    if (!passwordGiven)
        texts[2].clear();
    net.restoreSettingsTexts(texts);
}

} // namespace studio
