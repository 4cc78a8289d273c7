// The output records: the serial text output (by data source), the movement
// output on the same port (two entries) and the level publisher (by data
// source). Reading them may reopen the output port, with permission only.
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/PortTabDefaults.h"
#include "studio/outputs/MovementOptions.h"
#include "studio/shell/NQAppController.h"

#include <mutex>

namespace studio {

// openfromFileOutputPortPXZ belongs to the movement output (studio/outputs/MovementOptions).

namespace {

// Ties three settings records to the output settings, one table of RecordSlots per record. A
// slot's position in its table is its field number in the record, so the order in which a table is
// built is the file format. The get methods turn one field of one setup into text, the put methods
// pass a SettingsRecordReader and the table to readSetupRecord, and outputRecordSwitchesOn gives
// the same tables to recordSwitchesOn. The text output and the publisher use their tables under
// serialOutputMutex. For the two outputs on the port, values are read first, then the port may
// reopen, and last an opened-from-file flag is set.
constexpr int kOutputFields = 71;
// The shorter record ends after switch group 3: 16 port fields and 4 groups of 9 make 52. Groups 4
// and 5 and the delay add 19, which gives the 71 above.
constexpr int kOldOutputFields = 52;
constexpr int kOutputSetups = 12;
// The 16 port fields and five blocks of nine, one value per send switch in each block.
constexpr int kMovementFields = 61;
constexpr int kMovementSetups = 2;
constexpr int kPublishSetups = 12;
constexpr long kSourceMax = 9;

// The macro pastes the switch number into the variable names, so each switch adds just the
// variable of the requested group. Groups 0 to 5 are the serial text output's; any other number,
// such as the 6 publishFields passes, gives the XA values.
std::vector<RecordSlot> switchGroup(int group)
{
    // Nine switches of one group, BS0 .. BS8.
    std::vector<RecordSlot> v;
#define VELM4_GROUP(n)                                                                                                \
    switch (group) {                                                                                                 \
    case 0: v.emplace_back(OptionOutputSendBS##n##X); break;                                                         \
    case 1: v.emplace_back(OptionOutputSendBS##n##Xint); break;                                                      \
    case 2: v.emplace_back(BS##n##ConditionX); break;                                                                \
    case 3: v.emplace_back(OptionOutputSendBS##n##Xstr); break;                                                      \
    case 4: v.emplace_back(BS##n##ConditionEX); break;                                                               \
    case 5: v.emplace_back(OptionOutputSendBS##n##EXstr); break;                                                     \
    default: v.emplace_back(BS##n##XA); break;                                                                       \
    }
    VELM4_SWITCH_FAMILY(VELM4_GROUP)
#undef VELM4_GROUP
    return v;
}

// The fields both outputs on the port start with: the port's settings, the
// output's switch, timing and line ends, the data options and its source.
std::vector<RecordSlot> portFields(RecordSlot serialOut, RecordSlot timing, RecordSlot returnChar, RecordSlot newLine,
                                   RecordSlot channel)
{
    // Sixteen slots, fields 0 to 15, so whatever a caller appends starts at field 16. Adding or
    // removing one here shifts every later field of both port records, and kMovementTextField with
    // them.
    return {
        RecordSlot(),
        RecordSlot(OutportBPS, 0, 7), RecordSlot(OutportParity, 0, 2), RecordSlot(OutportDatabit, 0, 2),
        RecordSlot(OutportCTSflowControl, 0, 1),
        serialOut.opensPort(), timing,
        returnChar, newLine,
        RecordSlot(OptionOutputSendRawdataX), RecordSlot(OptionOutputSendCoherenceX),
        RecordSlot(OptionOutputSendLRCoherenceX), RecordSlot(OptionOutput64X),
        RecordSlot(OptionBrainRhythmFormatX), channel,
        RecordSlot(OptionOutputFormatX, 0, 3),
    };
}

const std::vector<RecordSlot>& outputFields()
{
    // Built once, on the first call, and shared by reading, writing and the switch check, so these
    // cannot disagree about a field's place.
    static const std::vector<RecordSlot> table = [] {
        std::vector<RecordSlot> f = portFields(SerialOutX, RecordSlot(SerialOutTimingX, 0, 6), setReturnCharX,
                                               setNewLineCharX, RecordSlot(brainChannelX, 0, kSourceMax));
        // Group g fills fields 16 + 9g to 24 + 9g: group 3 is 43 to 51, the last ones in the
        // 52-field form. New fields can only go at the end without breaking that form.
        for (int g = 0; g < 6; ++g)
            for (RecordSlot& s : switchGroup(g))
                f.push_back(s);
        // Field 70, the last one, limited to 0 to 60000.
        f.push_back(RecordSlot(DelayTimeSendStringX, 0, 60000).fromEverySetup());
        return f;
    }();
    return table;
}

// The movement output's own options, entries 0 and 1 (pairs CH1/CH2 and
// CH3/CH4): what its evaluation reads. Its texts go through the accessors.
const std::vector<RecordSlot>& movementFields()
{
    static const std::vector<RecordSlot> table = [] {
        // The timing goes up to 7 here, against 6 for the text output, and the channel is bounded
        // by kBrainChannels instead of kSourceMax.
        std::vector<RecordSlot> f = portFields(SerialOutPXZ, RecordSlot(SerialOutTimingPXZ, 0, 7), setReturnCharPXZ,
                                               setNewLineCharPXZ, RecordSlot(brainChannelPXZ, 0, kBrainChannels - 1));
        for (int n = 0; n < kSendSwitches; ++n)
            f.emplace_back(OptionOutputSendBSPXZ[n]);
        for (int n = 0; n < kSendSwitches; ++n)
            f.emplace_back(OptionOutputSendBSPPXintZ[n]);
        for (int n = 0; n < kSendSwitches; ++n)
            f.emplace_back(BSConditionPXZ[n]);
        // Empty slots hold the places of the texts, so that the block after them keeps its field
        // numbers.
        for (int n = 0; n < kSendSwitches; ++n)
            f.emplace_back(); // texts, read and written through the accessors below
        for (int n = 0; n < kSendSwitches; ++n)
            f.emplace_back(OptionOutputElsePXZ[n]);
        return f;
    }();
    return table;
}

// First text field: 16 port fields and three blocks of nine come before it. It must move with any
// change to the blocks ahead of it in movementFields.
constexpr int kMovementTextField = 43;

// Gives 28 fields. The first 16 hold switches 1 to 8 without switch 0, whose values come near the
// end: its XA value is field 24 and BS0X is field 27.
const std::vector<RecordSlot>& publishFields()
{
    static const std::vector<RecordSlot> table = [] {
        std::vector<RecordSlot> f = {
            RecordSlot(),
            RecordSlot(PublishAllX).opensPort(), RecordSlot(LRVX), RecordSlot(LRFX),
            RecordSlot(BS1X), RecordSlot(BS2X), RecordSlot(BS3X), RecordSlot(BS4X),
            RecordSlot(BS5X), RecordSlot(BS6X), RecordSlot(BS7X), RecordSlot(BS8X),
            RecordSlot(AllBSONX), RecordSlot(VELMchannelY, 0, kSourceMax), RecordSlot(DistributeTimingX, 0, 6),
            RecordSlot().fixed("non"),
        };
        std::vector<RecordSlot> xa = switchGroup(6);
        // Switches 1 to 8 take fields 16 to 23 and switch 0 follows them, so the group cannot be
        // appended in its own order.
        for (int n = 1; n <= 8; ++n)
            f.push_back(xa[std::size_t(n)]);
        f.push_back(xa[0]);
        f.push_back(RecordSlot(LRV2X));
        f.push_back(RecordSlot(LRF2X));
        f.push_back(RecordSlot(BS0X));
        return f;
    }();
    return table;
}

// The output port reopens when the file says it was open and it is not now.
void reopenOutputPort(bool mayOpenPorts)
{
    // Without permission nothing happens, and a port that is already open is left alone.
    if (!mayOpenPorts || !openPort5Z.load() || openPort5.load())
        return;
    PortSettings& ports = PortSettings::sharedPortSettings();
    // Switched off before it is switched on, so the port starts again with the settings just read.
    ports.setoffSerialOutX(1);
    ports.setonSerialOutX(1);
}

// Reads the serial text output's record as a file of `fields` fields stores it.
void readOutputPort(int fields, bool mayOpenPorts)
{
    {
        // The inner block lets go of the mutex before reopenOutputPort calls into PortSettings, so
        // the port is not opened with the lock held.
        std::lock_guard lock(serialOutputMutex);
        SettingsRecordReader r("VELM4OutputPort", kOutputSetups, fields);
        readSetupRecord(r, outputFields(), kOutputSetups, mayOpenPorts);
    }
    reopenOutputPort(mayOpenPorts);
    openfromFileOutputPortX = 1;
}

} // namespace

std::string VELM4DrawDocument::getVELM4OutputPort(int field, int setup) const
{
    std::lock_guard lock(serialOutputMutex);
    return setupRecordText(outputFields(), field, setup);
}

// Both forms share one table; only the field count given to the reader differs.
void VELM4DrawDocument::putVELM4OutputPort() { readOutputPort(kOutputFields, mayOpenPorts_); }

void VELM4DrawDocument::putVELM4OutputPortOld() { readOutputPort(kOldOutputFields, mayOpenPorts_); }

std::string VELM4DrawDocument::getVELM4SLOutputPort(int field, int setup) const
{
    // Fields 43 to 51 are answered by the accessor, since their slots in the table are empty:
    // field 45 of setup 1 is text 2 of entry 1. A setup outside the two entries falls through to
    // setupRecordText.
    if (field >= kMovementTextField && field < kMovementTextField + kSendSwitches && setup >= 0 &&
        setup < kMovementSetups)
        return optionOutputSendBSPPXstrZ(field - kMovementTextField, setup);
    return setupRecordText(movementFields(), field, setup);
}

void VELM4DrawDocument::putVELM4SLOutputPort()
{
    SettingsRecordReader r("VELM4SLOutputPort", kMovementSetups, kMovementFields);
    readSetupRecord(r, movementFields(), kMovementSetups, mayOpenPorts_);
    // The table pass has no variables for the texts, so they are fetched here. The loop stops at
    // the reader's last field, and an element that comes back null leaves the current text
    // unchanged.
    for (int n = 0; n < kSendSwitches && kMovementTextField + n <= r.lastField(); ++n)
        for (int s = 0; s < kMovementSetups; ++s)
            if (const std::string* t = r.element(kMovementTextField + n, s))
                setOptionOutputSendBSPPXstrZ(n, s, *t);
    // Comes after the texts, so that the whole record is in place when the port starts.
    reopenOutputPort(mayOpenPorts_);
    openfromFileOutputPortPXZ = 1;
}

std::string VELM4DrawDocument::getVELM4Publish(int field, int setup) const
{
    std::lock_guard lock(serialOutputMutex);
    return setupRecordText(publishFields(), field, setup);
}

void VELM4DrawDocument::putVELM4Publish()
{
    std::lock_guard lock(serialOutputMutex);
    // The field count is taken from the table itself, so a slot added there needs no constant
    // changed.
    SettingsRecordReader r("VELM4Publish", kPublishSetups, int(publishFields().size()));
    readSetupRecord(r, publishFields(), kPublishSetups, mayOpenPorts_);
}

// Uses the same field counts and locks as the put methods, but goes through recordSwitchesOn and
// never reaches reopenOutputPort. A key other than these three gives false.
bool outputRecordSwitchesOn(const std::string& key)
{
    if (key == "VELM4OutputPort") {
        std::lock_guard lock(serialOutputMutex);
        SettingsRecordReader r("VELM4OutputPort", kOutputSetups, kOutputFields);
        return recordSwitchesOn(r, outputFields(), kOutputSetups, false);
    }
    if (key == "VELM4SLOutputPort") {
        SettingsRecordReader r("VELM4SLOutputPort", kMovementSetups, kMovementFields);
        return recordSwitchesOn(r, movementFields(), kMovementSetups, false);
    }
    if (key == "VELM4Publish") {
        std::lock_guard lock(serialOutputMutex);
        SettingsRecordReader r("VELM4Publish", kPublishSetups, int(publishFields().size()));
        return recordSwitchesOn(r, publishFields(), kPublishSetups, false);
    }
    return false;
}

} // namespace studio
