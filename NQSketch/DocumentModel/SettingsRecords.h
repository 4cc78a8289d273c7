// The shared layout of the settings records: arrays of texts where field i,
// setup s sits at element i*S + s and field 0 holds the field count. One
// writer and one reader serve every record; the reader never looks past the
// array, and refuses values out of range or not finite (the variable keeps
// its value and one line on standard error names record and field).
#pragma once

#include "platform/foundation/PropertyList.h"

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace studio {

// The dictionary being read (set by the file readers before the put
// operations run).
extern const platform::foundation::PropertyList* doc;
// Version of the file being read ("4.9.3" reads as 40903) and of this writer.
extern int VELMversionNumber;
extern std::string VELMversionTextStr;

// The MIDI destination names are written ("Save") and read only with these
// flags of the records pane (1); otherwise "VELM" is written.
extern int setpeakMIDIportsetupX, setpeakMIDIportsetupSaveX;
extern int setrhythmMIDIportsetupX, setrhythmMIDIportsetupSaveX;

// The device record's port fields are written and read only with these
// (1); `openPort5Z` is the output port's state as the file holds it.
extern int setDeviceportsetupX, setDeviceportsetupSaveX;
extern std::atomic<int> openPort5Z;
extern std::string totalchannelnumberOpenTextStr;

// The data record's save and load flags of the records pane, what it holds
// of the writing machine.
extern int setRecordingmodeSaveX, setMaxrecordingtimeSaveX, setMaxrecordingtimeX;
extern int setAutoPortSetupWhenOpenFileSaveX;
extern int HW_BYTEORDERX;
extern std::string HW_MACHINEStr;
extern int ploopMaxRecX;
// setPauseX as it was when a document save began (-1 outside a save, which
// holds the transport paused while it copies).
extern int pauseWhenSaveBegan;
// Values the Brain Note reader keeps for its restore steps.
struct DataRecordKept {
    int maxploop = 432000;
    int loopMode = 0;
    int peakMidiOpened = 0;
    int bandMidiOpened = 0;
};
extern DataRecordKept dataRecordKept;

// What a read refused, left out or changed, gathered while a file is read so
// that the user is told once, after it. One line on standard error each,
// whether or not a gathering is open. Main thread only.
class ReadNotes {
public:
    ReadNotes();
    ~ReadNotes();
    ReadNotes(const ReadNotes&) = delete;
    ReadNotes& operator=(const ReadNotes&) = delete;

    std::size_t count() const { return count_; }
    // The first lines noted (the others are counted only).
    const std::vector<std::string>& first() const { return first_; }

    static void note(const std::string& line);

private:
    static constexpr std::size_t kKept = 12;
    ReadNotes* outer_;
    std::size_t count_ = 0;
    std::vector<std::string> first_;
    std::set<std::string> seen_; // a value checked twice is said once
};

// "%d" and "%f" as the "C" locale writes them, whatever the process locale.
std::string recordInt(long long v);
std::string recordFloat(double v);

// Fields 0 .. fields-1, setups 0 .. setups-1 in that order.
platform::foundation::PropertyList::Array
writeSettingsRecord(int fields, int setups, const std::function<std::string(int field, int setup)>& get);

// A value of a record as a number: decimal, with a point and an exponent
// ("1e3" is 1000), spaces around it allowed; a number beyond what a double
// holds is out of range.
enum class RecordNumber { Number, NotANumber, OutOfRange };
RecordNumber readRecordNumber(const std::string& text, double& value);

class SettingsRecordReader {
public:
    // `known` is the number of fields this reader knows (N of the record).
    SettingsRecordReader(const char* key, int setups, int known,
                         const platform::foundation::PropertyList* dictionary = doc);

    // The count of element 0 (0 when the record is missing).
    int count() const { return count_; }
    // Fields 1 .. lastField() are read: min(count, known) - 1.
    int lastField() const;
    // The element's text, or nullptr past the array's end or for a non-text
    // (which is noted as refused).
    const std::string* element(int field, int setup) const;
    const std::string* at(std::size_t index) const;

    // Each stores into `var` and returns true only for a present, valid value.
    template <class T>
    bool readInt(int field, int setup, T& var, long lo = std::numeric_limits<int>::min(),
                 long hi = std::numeric_limits<int>::max())
    {
        long v = 0;
        if (!intAt(field, setup, v, lo, hi))
            return false;
        var = static_cast<int>(v);
        return true;
    }
    template <class T>
    bool readFloat(int field, int setup, T& var)
    {
        double v = 0;
        if (!floatAt(field, setup, v))
            return false;
        var = static_cast<T>(v);
        return true;
    }
    bool readText(int field, int setup, std::string& var) const;
    // The text of element `index` of field `field`; a non-text is noted.
    const std::string* textAt(std::size_t index, int field) const;

    std::size_t indexOf(int field, int setup) const
    {
        return std::size_t(field) * std::size_t(setups_) + std::size_t(setup);
    }
    // Element-index forms for records that do not use i*S + s.
    bool intAtIndex(std::size_t index, int field, long& v, long lo, long hi) const;
    bool floatAtIndex(std::size_t index, int field, double& v) const;

    // Notes the value of field `field` as refused.
    void refuse(int field, const std::string& text) const;
    // The same for a value out of lo..hi (NaN bounds: too large for any).
    void refuseOutOfRange(int field, const std::string& text, double lo, double hi) const;

private:
    bool intAt(int field, int setup, long& v, long lo, long hi) const;
    bool floatAt(int field, int setup, double& v) const;

    std::string key_;
    int setups_;
    int known_;
    int count_ = 0;
    const platform::foundation::PropertyList::Array* array_ = nullptr;
};

// One field of a record bound to its variable, a scalar or an array whose
// entry the setup chooses: how it is written and read back. A default slot
// stands for a variable this program does not have: it writes "0" and reads
// nothing.
class RecordSlot {
public:
    static constexpr long kMin = std::numeric_limits<int>::min();
    static constexpr long kMax = std::numeric_limits<int>::max();

    RecordSlot() = default;
    RecordSlot(int& v, long lo = kMin, long hi = kMax) : kind_(Kind::Int), p_(&v), lo_(lo), hi_(hi) {}
    RecordSlot(std::atomic<int>& v, long lo = kMin, long hi = kMax)
        : kind_(Kind::AtomicInt), p_(&v), lo_(lo), hi_(hi) {}
    RecordSlot(float& v) : kind_(Kind::Float), p_(&v) {}
    RecordSlot(std::atomic<float>& v) : kind_(Kind::AtomicFloat), p_(&v) {}
    RecordSlot(double& v) : kind_(Kind::Double), p_(&v) {}
    RecordSlot(std::string& v) : kind_(Kind::Text), p_(&v) {}
    template <std::size_t N>
    RecordSlot(std::array<std::atomic<int>, N>& a, long lo = kMin, long hi = kMax)
        : kind_(Kind::AtomicInt), p_(a.data()), n_(N), lo_(lo), hi_(hi) {}
    template <std::size_t N>
    RecordSlot(int (&a)[N], long lo = kMin, long hi = kMax) : kind_(Kind::Int), p_(a), n_(N), lo_(lo), hi_(hi) {}
    template <std::size_t N>
    RecordSlot(std::string (&a)[N]) : kind_(Kind::Text), p_(a), n_(N) {}
    template <std::size_t N>
    RecordSlot(std::array<int, N>& a, long lo = kMin, long hi = kMax)
        : kind_(Kind::Int), p_(a.data()), n_(N), lo_(lo), hi_(hi) {}
    template <std::size_t N>
    RecordSlot(std::array<float, N>& a) : kind_(Kind::Float), p_(a.data()), n_(N) {}
    template <std::size_t N>
    RecordSlot(std::array<std::atomic<float>, N>& a) : kind_(Kind::AtomicFloat), p_(a.data()), n_(N) {}
    template <std::size_t N>
    RecordSlot(std::array<std::string, N>& a) : kind_(Kind::Text), p_(a.data()), n_(N) {}
    template <std::size_t N>
    RecordSlot(std::atomic<int> (&a)[N], long lo = kMin, long hi = kMax)
        : kind_(Kind::AtomicInt), p_(a), n_(N), lo_(lo), hi_(hi) {}
    template <std::size_t N>
    RecordSlot(std::atomic<float> (&a)[N]) : kind_(Kind::AtomicFloat), p_(a), n_(N) {}

    // The label of a labelled record's setup 0.
    RecordSlot& label(const char* l) { label_ = l; return *this; }
    // Read only from files of a version above `v`.
    RecordSlot& after(int v) { after_ = v; return *this; }
    // An integer read as a float and truncated (written "%d").
    RecordSlot& throughFloat() { throughFloat_ = true; return *this; }
    // A float written as "%d" of its truncated value and read as an integer.
    RecordSlot& asInteger() { asInteger_ = true; return *this; }
    // A fixed text in every setup that is never read.
    RecordSlot& fixed(const char* t) { fixed_ = t; return *this; }
    // A scalar of a record by setup read from every setup in turn (the last
    // one stays) rather than from setup 0.
    RecordSlot& fromEverySetup() { everySetup_ = true; return *this; }
    // Opens a port or switches an output on: read only with permission.
    RecordSlot& opensPort() { opensPort_ = true; return *this; }
    // A float read only within [lo, hi] (what the program can show).
    RecordSlot& within(double lo, double hi) { flo_ = lo; fhi_ = hi; return *this; }

    const char* labelText() const { return label_ ? label_ : ""; }
    bool isArray() const { return n_ > 0; }
    bool readable(bool mayOpenPorts) const;

    // Entry `entry` of an array, the value of a scalar.
    std::string text(std::size_t entry = 0) const;
    void read(SettingsRecordReader& r, int field, int setup, std::size_t entry = 0) const;
    // The same from element `index` (records of their own order).
    void readIndex(SettingsRecordReader& r, std::size_t index, int field, std::size_t entry = 0) const;

private:
    enum class Kind { None, Int, AtomicInt, Float, AtomicFloat, Double, Text };
    Kind kind_ = Kind::None;
    void* p_ = nullptr;
    std::size_t n_ = 0;
    long lo_ = kMin, hi_ = kMax;
    double flo_ = -std::numeric_limits<double>::max(), fhi_ = std::numeric_limits<double>::max();
    const char* label_ = nullptr;
    int after_ = 0;
    const char* fixed_ = nullptr;
    bool throughFloat_ = false, asInteger_ = false, opensPort_ = false, everySetup_ = false;

    friend void readSetupRecord(SettingsRecordReader&, const std::vector<RecordSlot>&, int, bool);
    friend bool recordSwitchesOn(SettingsRecordReader&, const std::vector<RecordSlot>&, int, bool);
};

// Writes and reads a record by data source or output: array fields hold
// entry s in setup s, scalars repeat their value and are read from setup 0.
std::string setupRecordText(const std::vector<RecordSlot>& fields, int field, int setup);
void readSetupRecord(SettingsRecordReader& r, const std::vector<RecordSlot>& fields, int setups, bool mayOpenPorts);

// Writes and reads a labelled record of per-setup arrays: setup 0 of every
// field holds its label, setup s >= 1 entry s-1.
std::string labelledRecordText(const std::vector<RecordSlot>& fields, int field, int setup);
void readLabelledRecord(SettingsRecordReader& r, const std::vector<RecordSlot>& fields, int setups,
                        bool mayOpenPorts);

// True when a port-opening field of the record would go from off to on
// (labelled: setups 1.. hold entries 0..; otherwise a scalar is read from
// setup 0). Reads nothing into the variables.
bool recordSwitchesOn(SettingsRecordReader& r, const std::vector<RecordSlot>& fields, int setups, bool labelled);
// The same for the output, movement-output, publisher and MIDI records by key.
bool outputRecordSwitchesOn(const std::string& key);
bool midiRecordSwitchesOn(const std::string& key);

} // namespace studio
