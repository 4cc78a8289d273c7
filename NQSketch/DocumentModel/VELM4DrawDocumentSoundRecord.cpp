// The sound record: the slot settings of the sound windows (12 setups per
// field), their sound lists (129) and the bank division (2), appended in
// field order.
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include "studio/mediastate/SoundSlotTable.h"

namespace studio {

namespace {

// Counts field 0, which has an empty slot in the table below. Fields 1 to 30 are slot settings, 31
// to 40 sound lists, 41 and 42 the bank fields. These limits, the order of the table and the
// layout of the record have to change together.
constexpr int kSoundFields = 43;
constexpr int kFirstListField = 31;
constexpr int kFirstBankField = 41;

// The setups of a field, with setup 0 included; the reader skips that one, so a field of 12 setups
// carries 11 settings.
int soundSetups(int field)
{
    if (field < kFirstListField)
        return 12;
    return field < kFirstBankField ? kSoundPaths + 1 : 2;
}

// The place of a value in the flat record. The 31 slot fields take 31 * 12 = 372 elements, so
// field 31 starts at 372; ten lists of 129 follow, so field 41 starts at 372 + 1290 = 1662, and
// field 42, setup 1 is element 1665.
std::size_t soundElement(int field, int setup)
{
    if (field < kFirstListField)
        return std::size_t(12 * field + setup);
    if (field < kFirstBankField)
        return std::size_t(12 * kFirstListField + (kSoundPaths + 1) * (field - kFirstListField) + setup);
    return std::size_t(12 * kFirstListField + (kSoundPaths + 1) * (kFirstBankField - kFirstListField) +
                       2 * (field - kFirstBankField) + setup);
}

// The place in this table is the field number, so a row inserted or moved would shift the fields
// behind it against records already saved. The table is built on first use and then shared by the
// writer and the reader.
const std::vector<RecordSlot>& soundFields()
{
    static const std::vector<RecordSlot> table = {
        RecordSlot(),
        RecordSlot(setSelectSoundNumberA).label("setSelectSoundNumberA:"),
        RecordSlot(setSoundBrainNumberA).label("setSoundBrainNumberA:"),
        RecordSlot(setSoundPFCNumberA).label("setSoundPFCNumberA:"),
        RecordSlot(setVolumeBrainNumberA).label("setVolumeBrainNumberA:"),
        RecordSlot(setVolumePFCNumberA).label("setVolumePFCNumberA:"),
        RecordSlot(setTimeBrainNumberA).label("setTimeBrainNumberA:"),
        RecordSlot(setTimePFCNumberA).label("setTimePFCNumberA:"),
        RecordSlot(setSpeedBrainNumberA).label("setSpeedBrainNumberA:"),
        RecordSlot(setSpeedPFCNumberA).label("setSpeedPFCNumberA:"),
        RecordSlot(VolumeSlider_valueA).label("VolumeSlider_valueA:"),
        RecordSlot(TimeSlider_valueA).label("TimeSlider_valueA:"),
        RecordSlot(SpeedSlider_valueA).label("SpeedSlider_valueA:"),
        RecordSlot(UseBSSlider_valueA).label("UseBSSlider_valueA:"),
        RecordSlot(OnOffSWBSSlider_valueA).label("OnOffSWBSSlider_valueA:"),
        RecordSlot(UseFBSSlider_valueA).label("UseFBSSlider_valueA:"),
        RecordSlot(EyedeltaLSlider_valueA).label("EyedeltaLSlider_valueA:"),
        RecordSlot(EyedeltaHSlider_valueA).label("EyedeltaHSlider_valueA:"),
        RecordSlot(ThetaLSlider_valueA).label("ThetaLSlider_valueA:"),
        RecordSlot(ThetaHSlider_valueA).label("ThetaHSlider_valueA:"),
        RecordSlot(AlphaLSlider_valueA).label("AlphaLSlider_valueA:"),
        RecordSlot(AlphaHSlider_valueA).label("AlphaHSlider_valueA:"),
        RecordSlot(BetaLSlider_valueA).label("BetaLSlider_valueA:"),
        RecordSlot(BetaHSlider_valueA).label("BetaHSlider_valueA:"),
        RecordSlot(PlaymodeA).label("PlaymodeA:"),
        RecordSlot(RowsCountA, 0, kSoundPaths).label("RowsCountA:"),
        RecordSlot(UseBSONA).label("UseBSONA:"),
        RecordSlot(VolumeTimeSpeedControA).label("VolumeTimeSpeedControA:"),
        RecordSlot(SoundControlA).label("THSoundControlAX:"),
        RecordSlot(FrameControlA).label("FrameControlA:"),
        RecordSlot(SpeedControlA).label("SpeedControlA:"),
        RecordSlot(SendSoundstr).label("SendSoundstr:"),
        RecordSlot(SendSoundAstr).label("SendSoundAstr:"),
        RecordSlot(SendSoundBstr).label("SendSoundBstr:"),
        RecordSlot(SendSoundCstr).label("SendSoundCstr:"),
        RecordSlot(SendSoundDstr).label("SendSoundDstr:"),
        RecordSlot(SendSoundEstr).label("SendSoundEstr:"),
        RecordSlot(SendSoundFstr).label("SendSoundFstr:"),
        RecordSlot(SendSoundGstr).label("SendSoundGstr:"),
        RecordSlot(SendSoundHstr).label("SendSoundHstr:"),
        RecordSlot(SendSoundIstr).label("SendSoundIstr:"),
        RecordSlot(SoundBlockX, 1, kSoundBanksMax).label("SoundBlockX:"),
        RecordSlot(PlaySoundBlockX, 1, kSoundBanksMax).label("PlaySoundBlockX:"),
    };
    return table;
}

} // namespace

std::string VELM4DrawDocument::getVELM4Sound(int field, int setup) const
{
    // Anything outside the field's own number of setups answers "0": setup 12 is out of range for
    // field 5 but valid for field 31.
    if (field < 0 || field >= kSoundFields || setup < 0 || setup >= soundSetups(field))
        return "0";
    return labelledRecordText(soundFields(), field, setup);
}

platform::foundation::PropertyList::Array VELM4DrawDocument::soundRecord() const
{
    // The lists get their defaults once before anything is written.
    if (firsttimeNQSoundController == 0) {
        initSoundSlotTable();
        // Raised so that a later save does not put the defaults over settings made since.
        firsttimeNQSoundController = 1;
    }
    platform::foundation::PropertyList::Array out;
    // Field 43 does not exist; the element where it would start is the length of the whole record,
    // 1666.
    out.reserve(soundElement(kSoundFields, 0));
    // Fields outside, setups inside: this is the order soundElement() computes, and the reader
    // finds values by that position alone.
    for (int i = 0; i < kSoundFields; ++i)
        for (int s = 0; s < soundSetups(i); ++s)
            out.emplace_back(getVELM4Sound(i, s));
    return out;
}

// Reads the stored record back into the variables the table points at. Field 0 and setup 0 of each
// field are skipped, as they hold no setting.
void VELM4DrawDocument::putVELM4Sound()
{
    SettingsRecordReader r("VELM4Sound", 1, kSoundFields);
    // Runs to the last field the reader reports, not to the fixed count. Setup s lands at place s
    // - 1 of its variable, so setup 1 goes to place 0 and setup 11 of a slot field to place 10.
    for (int i = 1; i <= r.lastField(); ++i)
        for (int s = 1; s < soundSetups(i); ++s)
            soundFields()[std::size_t(i)].readIndex(r, soundElement(i, s), i, std::size_t(s) - 1);
}

} // namespace studio
