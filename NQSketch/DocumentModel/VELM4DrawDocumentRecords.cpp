// The settings records by their keys: the writer walks field 0 .. N-1 and
// setup 0 .. S-1 of each get operation.
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include "engine/Decoders.h"

namespace studio {

using platform::foundation::PropertyList;

namespace {

// One row pairs a record key with the two document methods that write and read it. The lambdas
// take field and setup alike for all rows; a row whose record has one setup drops the setup
// argument.
struct RecordEntry {
    const char* key;
    // How many setups each field has. The writer asks for setup 0 as well, so 129 means setups 0
    // to 128.
    int setups;
    std::string (*get)(const VELM4DrawDocument&, int field, int setup);
    void (*put)(VELM4DrawDocument&);
};

// The key text is matched exactly, so its spelling is part of the stored form even where it
// differs from the method names: "VELM4brainRhythmeMIDI" goes with getVELM4brainRhythmMIDI.
// Changing a key here would leave records stored under the old one unread.
const RecordEntry kRecords[] = {
    {"VELM4brainPeakMIDI", 129,
     [](const VELM4DrawDocument& d, int i, int s) { return d.getVELM4brainPeakMIDI(i, s); },
     [](VELM4DrawDocument& d) { d.putVELM4brainPeakMIDI(); }},
    {"VELM4brainRhythmeMIDI", 129,
     [](const VELM4DrawDocument& d, int i, int s) { return d.getVELM4brainRhythmMIDI(i, s); },
     [](VELM4DrawDocument& d) { d.putVELM4brainRhythmMIDI(); }},
    {"VELM4Display", 1, [](const VELM4DrawDocument& d, int i, int) { return d.getVELM4Display(i); },
     [](VELM4DrawDocument& d) { d.putVELM4Display(); }},
    {"VELM4DisplayColor", 1, [](const VELM4DrawDocument& d, int i, int) { return d.getVELM4DisplayColor(i); },
     [](VELM4DrawDocument& d) { d.putVELM4DisplayColor(); }},
    {"VELM4DisplayWaterfall", 12,
     [](const VELM4DrawDocument& d, int i, int s) { return d.getVELM4DisplayWaterfall(i, s); },
     [](VELM4DrawDocument& d) { d.putVELM4DisplayWaterfall(); }},
    {"VELM4DisplayBS", 12, [](const VELM4DrawDocument& d, int i, int s) { return d.getVELM4DisplayBS(i, s); },
     [](VELM4DrawDocument& d) { d.putVELM4DisplayBS(); }},
    {"VELM4Device", 1, [](const VELM4DrawDocument& d, int i, int) { return d.getVELM4Device(i); },
     [](VELM4DrawDocument& d) { d.putVELM4Device(); }},
    {"VELM4Publish", 12, [](const VELM4DrawDocument& d, int i, int s) { return d.getVELM4Publish(i, s); },
     [](VELM4DrawDocument& d) { d.putVELM4Publish(); }},
    {"VELM4OutputPort", 12, [](const VELM4DrawDocument& d, int i, int s) { return d.getVELM4OutputPort(i, s); },
     [](VELM4DrawDocument& d) { d.putVELM4OutputPort(); }},
    {"VELM4SLOutputPort", 2,
     [](const VELM4DrawDocument& d, int i, int s) { return d.getVELM4SLOutputPort(i, s); },
     [](VELM4DrawDocument& d) { d.putVELM4SLOutputPort(); }},
    {"VELM4data", 1, [](const VELM4DrawDocument& d, int i, int) { return d.getVELM4Data(i); },
     [](VELM4DrawDocument& d) { d.readDataRecordForOpen(true); }},
    {"VELM4Analyze", 1, [](const VELM4DrawDocument& d, int i, int) { return d.getVELM4Analyze(i); },
     [](VELM4DrawDocument& d) { d.putVELM4Analyze(); }},
    {"VELM4Internet", 1, [](const VELM4DrawDocument& d, int i, int) { return d.getVELM4Internet(i); },
     [](VELM4DrawDocument& d) { d.putVELM4Internet(); }},
};

// Answers a pointer into the static table, which stays valid for the whole run, or null for a key
// the table lacks. Both callers test for null before using it.
const RecordEntry* findRecord(const std::string& key)
{
    for (const RecordEntry& e : kRecords)
        if (key == e.key)
            return &e;
    return nullptr;
}

} // namespace

PropertyList::Array VELM4DrawDocument::settingsRecord(const std::string& key) const
{
    // This key and the next have record builders of their own and no row in the table, so they
    // must be caught before the lookup, which would answer an empty array for them.
    if (key == "VELM4BS")
        return brainSwitchRecord();
    if (key == "VELM4Sound")
        return soundRecord();
    const RecordEntry* e = findRecord(key);
    if (!e)
        return {};
    // Field 0, setup 0 holds the record's own field count as text. If it reads "10" in a record of
    // 12 setups, the writer below covers fields 0 to 9 and asks for 120 values.
    const int fields = engine::srtToLong(e->get(*this, 0, 0).c_str());
    return writeSettingsRecord(fields, e->setups, [&](int i, int s) { return e->get(*this, i, s); });
}

void VELM4DrawDocument::putSettingsRecord(const std::string& key)
{
    if (key == "VELM4BS")
        return putVELM4BS();
    if (key == "VELM4Sound")
        return putVELM4Sound();
    // A key that no row carries is passed over without an error, and the document stays as it is.
    if (const RecordEntry* e = findRecord(key))
        e->put(*this);
}

} // namespace studio
