/*
 * Turns program variables into the flat text lists of the settings records and back. For writing,
 * writeSettingsRecord asks a callback for each element, and setupRecordText and labelledRecordText
 * give such texts from a table of slots. For reading, a SettingsRecordReader finds the list and
 * checks its field count, then each RecordSlot fetches, checks and stores its own value. Refused
 * values go to ReadNotes and leave the variable alone. The dictionary and the file's version must
 * be set before any read, since the reader and the version limits depend on them.
 */
#include "NQSketch/DocumentModel/SettingsRecords.h"

#include "engine/Decoders.h"
#include "platform/serial/SerialPorts.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <cstdio>

#ifndef VELM4_VERSION
#error "VELM4_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace studio {

using platform::foundation::PropertyList;

const PropertyList* doc = nullptr;
// While this is 0, slots limited to files above a positive version are not read.
int VELMversionNumber = 0;
std::string VELMversionTextStr = VELM4_VERSION;

std::string recordInt(long long v)
{
    // A long long needs at most 19 digits and a sign, so the conversion cannot run out of room.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string recordFloat(double v)
{
    if (!std::isfinite(v))
        v = 0.0;
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // is 317 characters.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

namespace {

// Innermost open gathering, the head of a chain linked through outer_.
ReadNotes* openNotes = nullptr;

} // namespace

// Writes v only when it returns Number, so callers keep their own value after the other two
// answers.
RecordNumber readRecordNumber(const std::string& t, double& v)
{
    const char* b = t.c_str();
    const char* e = b + t.size();
    while (b < e && *b == ' ')
        ++b;
    while (e > b && e[-1] == ' ')
        --e;
    // from_chars takes no leading plus, so one is skipped here. In "+-5" it stays, which makes the
    // conversion refuse the text.
    if (b < e && *b == '+' && e - b > 1 && b[1] != '-')
        ++b;
    // Decimal digits with a point and an exponent, nothing else: no "inf",
    // "nan" or hexadecimal, which the conversion would also take.
    bool digit = false;
    for (const char* c = b; c < e; ++c) {
        if (*c >= '0' && *c <= '9')
            digit = true;
        else if (*c != '-' && *c != '+' && *c != '.' && *c != 'e' && *c != 'E')
            return RecordNumber::NotANumber;
    }
    if (!digit)
        return RecordNumber::NotANumber;
    double d = 0;
    const auto r = std::from_chars(b, e, d, std::chars_format::general);
    // The character scan lets "1-2" through, but the conversion stops after the 1, so the leftover
    // text refuses it here. An out-of-range number is still consumed whole and goes on to the next
    // test.
    if (r.ptr != e)
        return RecordNumber::NotANumber;
    if (r.ec == std::errc::result_out_of_range) {
        // Too small to tell from 0 is 0 (a negative exponent, or no digit
        // but 0 before the point); too large is out of any range.
        const char* exponent = std::find_if(b, e, [](char c) { return c == 'e' || c == 'E'; });
        // "1e-400" counts as small and reads as 0, while "1e400" is reported as OutOfRange.
        bool small = exponent + 1 < e && exponent[1] == '-';
        if (exponent == e) {
            small = true;
            for (const char* c = b; c < e && *c != '.'; ++c)
                small = small && (*c < '1' || *c > '9');
        }
        if (!small)
            return RecordNumber::OutOfRange;
        v = 0.0;
        return RecordNumber::Number;
    }
    if (r.ec != std::errc() || !std::isfinite(d))
        return RecordNumber::NotANumber;
    v = d;
    return RecordNumber::Number;
}

// Gatherings nest like a stack: each remembers the one open before it and the destructor restores
// that, so they must end in reverse order of their start.
ReadNotes::ReadNotes() : outer_(openNotes) { openNotes = this; }

ReadNotes::~ReadNotes() { openNotes = outer_; }

// Reports to the innermost gathering only; an outer one does not count the line. A line already
// seen in that gathering is dropped before printing, while with none open every call prints.
void ReadNotes::note(const std::string& line)
{
    ReadNotes* n = openNotes;
    if (n && !n->seen_.insert(line).second)
        return;
    std::fprintf(stderr, "%s\n", platform::serial::escapedText(line).c_str());
    if (n) {
        // Fifteen different lines leave 12 in first_ and a count of 15.
        if (n->first_.size() < kKept)
            n->first_.push_back(line);
        ++n->count_;
    }
}

PropertyList::Array writeSettingsRecord(int fields, int setups, const std::function<std::string(int, int)>& get)
{
    PropertyList::Array out;
    // Clamping to 0 keeps a negative count from becoming a huge unsigned size.
    out.reserve(std::size_t(std::max(fields, 0)) * std::size_t(std::max(setups, 0)));
    for (int i = 0; i < fields; ++i)
        for (int s = 0; s < setups; ++s)
            out.emplace_back(get(i, s));
    return out;
}

// A missing record is not noted: count_ stays 0, lastField() gives -1 and the read loops do
// nothing. The reader does not own the list, so the dictionary must outlive it.
SettingsRecordReader::SettingsRecordReader(const char* key, int setups, int known, const PropertyList* dictionary)
    : key_(key), setups_(setups), known_(known)
{
    const PropertyList* rec = dictionary ? dictionary->find(key) : nullptr;
    array_ = rec ? rec->array() : nullptr;
    if (rec && !array_) {
        ReadNotes::note(key_ + ": not a list of values, left out");
        return;
    }
    if (!array_)
        return;
    const std::string* t = at(0);
    double n = 0;
    // The count must be a whole number of at least 1, so "0" and "2.5" both leave the record out.
    if (!t || readRecordNumber(*t, n) != RecordNumber::Number || n < 1 || n != std::trunc(n)) {
        ReadNotes::note(key_ + ": no field count, left out");
        return;
    }
    // More fields than any record has are read as the fields this reader knows.
    count_ = n > double(INT_MAX) ? INT_MAX : int(n);
    // Fields past the array's end keep their values: said once for the record.
    const std::size_t wanted = std::size_t(std::min(count_, known_)) * std::size_t(setups_);
    // With 3 setups, a count of 10 and 8 known fields, 24 values are wanted; a list of 20 is noted
    // as "20 of 24".
    if (array_->size() < wanted)
        ReadNotes::note(key_ + ": cut short (" + recordInt((long long)array_->size()) + " of " +
                        recordInt((long long)wanted) + " values), the rest kept as they were");
}

// A count of 10 with 8 known fields gives 7, since field 0 is the count itself.
int SettingsRecordReader::lastField() const
{
    return std::min(count_, known_) - 1;
}

// Gives null without a note for an absent or non-text element; textAt is the form that notes the
// latter.
const std::string* SettingsRecordReader::at(std::size_t index) const
{
    if (!array_ || index >= array_->size())
        return nullptr;
    return (*array_)[index].text();
}

const std::string* SettingsRecordReader::element(int field, int setup) const
{
    // A negative number would wrap to a huge index. The caller keeps setup below setups_, as a
    // larger one would land in a following field.
    if (field < 0 || setup < 0)
        return nullptr;
    return at(std::size_t(field) * std::size_t(setups_) + std::size_t(setup));
}

void SettingsRecordReader::refuse(int field, const std::string& text) const
{
    ReadNotes::note(key_ + " field " + recordInt(field) + ": value \"" + text.substr(0, 40) + "\" ignored");
}

void SettingsRecordReader::refuseOutOfRange(int field, const std::string& text, double lo, double hi) const
{
    std::string range;
    // NaN bounds are the mark for a number too large for a double, where there is no range to
    // quote.
    if (std::isnan(lo) || std::isnan(hi)) {
        range = "too large";
    } else {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        // Ten digits print the int limit 2147483647 in full instead of in exponent form.
        out << std::setprecision(10) << lo << " to " << hi;
        range = "outside " + out.str();
    }
    ReadNotes::note(key_ + " field " + recordInt(field) + ": value \"" + text.substr(0, 40) + "\" ignored (" + range +
                    ")");
}

const std::string* SettingsRecordReader::textAt(std::size_t index, int field) const
{
    // An element past the end is passed over silently here, since the constructor notes a short
    // list once.
    if (!array_ || index >= array_->size())
        return nullptr;
    const std::string* t = (*array_)[index].text();
    if (!t)
        ReadNotes::note(key_ + " field " + recordInt(field) + ": not a single value, ignored");
    return t;
}

bool SettingsRecordReader::intAtIndex(std::size_t index, int field, long& v, long lo, long hi) const
{
    const std::string* t = textAt(index, field);
    if (!t)
        return false;
    double d = 0;
    const RecordNumber read = readRecordNumber(*t, d);
    // "1e3" is accepted as 1000, but "2.5" is refused because it is not whole.
    if (read == RecordNumber::NotANumber || (read == RecordNumber::Number && d != std::trunc(d))) {
        refuse(field, *t);
        return false;
    }
    // OutOfRange has to be tested by itself: d is still 0 then and could pass the bounds. The cast
    // below relies on both checks.
    if (read == RecordNumber::OutOfRange || d < double(lo) || d > double(hi)) {
        refuseOutOfRange(field, *t, double(lo), double(hi));
        return false;
    }
    v = static_cast<long>(d);
    return true;
}

bool SettingsRecordReader::floatAtIndex(std::size_t index, int field, double& v) const
{
    const std::string* t = textAt(index, field);
    if (!t)
        return false;
    double value = 0;
    switch (readRecordNumber(*t, value)) {
    case RecordNumber::Number: v = value; return true;
    case RecordNumber::OutOfRange: refuseOutOfRange(field, *t, std::nan(""), std::nan("")); return false;
    case RecordNumber::NotANumber: break;
    }
    refuse(field, *t);
    return false;
}

// Turns field and setup into an element index; a negative one fails without a note.
bool SettingsRecordReader::intAt(int field, int setup, long& v, long lo, long hi) const
{
    if (field < 0 || setup < 0)
        return false;
    return intAtIndex(std::size_t(field) * std::size_t(setups_) + std::size_t(setup), field, v, lo, hi);
}

bool SettingsRecordReader::floatAt(int field, int setup, double& v) const
{
    if (field < 0 || setup < 0)
        return false;
    return floatAtIndex(std::size_t(field) * std::size_t(setups_) + std::size_t(setup), field, v);
}

// An empty text is a valid value and replaces var.
bool SettingsRecordReader::readText(int field, int setup, std::string& var) const
{
    if (field < 0 || setup < 0)
        return false;
    const std::string* t = textAt(indexOf(field, setup), field);
    if (!t)
        return false;
    var = *t;
    return true;
}

bool RecordSlot::readable(bool mayOpenPorts) const
{
    // The version limit is strict: a slot with after(40903) is read from 40904 on, not from 40903
    // itself.
    return (after_ == 0 || VELMversionNumber > after_) && (!opensPort_ || mayOpenPorts);
}

// A fixed text wins over the variable. A scalar ignores the entry number, which is how it repeats
// in every setup.
std::string RecordSlot::text(std::size_t entry) const
{
    if (fixed_)
        return fixed_;
    if (n_ > 0 && entry >= n_)
        return "0";
    const std::size_t e = n_ > 0 ? entry : 0;
    switch (kind_) {
    case Kind::Int: return recordInt(static_cast<int*>(p_)[e]);
    case Kind::AtomicInt: return recordInt(static_cast<std::atomic<int>*>(p_)[e].load());
    case Kind::Float:
    case Kind::AtomicFloat: {
        const float v = kind_ == Kind::Float ? static_cast<float*>(p_)[e] : static_cast<std::atomic<float>*>(p_)[e].load();
        // Truncation goes toward zero, so 2.9 is written as 2 and -2.9 as -2; a value that is not
        // finite becomes 0.
        if (asInteger_)
            return recordInt(std::isfinite(v) ? static_cast<long long>(std::trunc(double(v))) : 0);
        return recordFloat(v);
    }
    case Kind::Double: return recordFloat(static_cast<double*>(p_)[e]);
    case Kind::Text: return static_cast<std::string*>(p_)[e];
    case Kind::None: break;
    }
    return "0";
}

void RecordSlot::read(SettingsRecordReader& r, int field, int setup, std::size_t entry) const
{
    if (field >= 0 && setup >= 0)
        readIndex(r, r.indexOf(field, setup), field, entry);
}

// Here index picks the element and field only names it in notes. The variable is stored to last,
// after each check that applies to its kind.
void RecordSlot::readIndex(SettingsRecordReader& r, std::size_t index, int field, std::size_t entry) const
{
    if (fixed_)
        return;
    if (n_ > 0 && entry >= n_)
        return;
    const std::size_t e = n_ > 0 ? entry : 0;
    switch (kind_) {
    case Kind::Int:
    case Kind::AtomicInt: {
        long v = 0;
        bool ok = false;
        if (throughFloat_) {
            double f = 0;
            ok = r.floatAtIndex(index, field, f);
            // The bounds are compared before truncation: with a limit of 10, a value of 3.7 is
            // stored as 3 but 10.4 is refused. The element's text cannot be null here, because
            // floatAtIndex has just read it.
            if (ok && (f < double(lo_) || f > double(hi_))) {
                r.refuseOutOfRange(field, *r.at(index), double(lo_), double(hi_));
                ok = false;
            }
            v = static_cast<long>(f);
        } else {
            ok = r.intAtIndex(index, field, v, lo_, hi_);
        }
        if (!ok)
            return;
        if (kind_ == Kind::Int)
            static_cast<int*>(p_)[e] = int(v);
        else
            static_cast<std::atomic<int>*>(p_)[e] = int(v);
        return;
    }
    case Kind::Float:
    case Kind::AtomicFloat: {
        double f = 0;
        if (asInteger_) {
            long i = 0;
            // The text must be a whole number within int range; the slot's own float bounds are
            // applied afterwards.
            if (!r.intAtIndex(index, field, i, kMin, kMax))
                return;
            f = double(i);
        } else if (!r.floatAtIndex(index, field, f)) {
            return;
        }
        if (f < flo_ || f > fhi_) {
            r.refuseOutOfRange(field, *r.at(index), flo_, fhi_);
            return;
        }
        if (kind_ == Kind::Float)
            static_cast<float*>(p_)[e] = float(f);
        else
            static_cast<std::atomic<float>*>(p_)[e] = float(f);
        return;
    }
    case Kind::Double: {
        double f = 0;
        if (!r.floatAtIndex(index, field, f))
            return;
        if (f < flo_ || f > fhi_) {
            r.refuseOutOfRange(field, *r.at(index), flo_, fhi_);
            return;
        }
        static_cast<double*>(p_)[e] = f;
        return;
    }
    case Kind::Text:
        if (const std::string* t = r.textAt(index, field))
            static_cast<std::string*>(p_)[e] = *t;
        return;
    case Kind::None: return;
    }
}

// Setup 0 gives the label and setup 3 gives entry 2. Field 0 gives the field count in every setup,
// so the slot at position 0 is only a placeholder.
std::string labelledRecordText(const std::vector<RecordSlot>& fields, int field, int setup)
{
    if (field < 0 || std::size_t(field) >= fields.size() || setup < 0)
        return "0";
    if (field == 0)
        return recordInt(static_cast<long long>(fields.size()));
    if (setup == 0)
        return fields[std::size_t(field)].labelText();
    return fields[std::size_t(field)].text(std::size_t(setup) - 1);
}

// The slots are indexed without a size check, so the reader's known count must not exceed
// fields.size(). Setup 0 is skipped because it holds the label.
void readLabelledRecord(SettingsRecordReader& r, const std::vector<RecordSlot>& fields, int setups,
                        bool mayOpenPorts)
{
    for (int i = 1; i <= r.lastField(); ++i) {
        const RecordSlot& f = fields[std::size_t(i)];
        if (!f.readable(mayOpenPorts))
            continue;
        for (int s = 1; s < setups; ++s)
            f.read(r, i, s, std::size_t(s) - 1);
    }
}

std::string setupRecordText(const std::vector<RecordSlot>& fields, int field, int setup)
{
    if (field < 0 || std::size_t(field) >= fields.size() || setup < 0)
        return "0";
    if (field == 0)
        return recordInt(static_cast<long long>(fields.size()));
    return fields[std::size_t(field)].text(std::size_t(setup));
}

// Needs a reader whose known count is at most fields.size(), like readLabelledRecord.
void readSetupRecord(SettingsRecordReader& r, const std::vector<RecordSlot>& fields, int setups, bool mayOpenPorts)
{
    for (int i = 1; i <= r.lastField(); ++i) {
        const RecordSlot& f = fields[std::size_t(i)];
        if (!f.readable(mayOpenPorts))
            continue;
        // For a scalar read from every setup, the last valid value stays; a refused one leaves the
        // earlier value in place.
        const int readSetups = f.isArray() || f.everySetup_ ? setups : 1;
        for (int s = 0; s < readSetups; ++s)
            f.read(r, i, s, std::size_t(s));
    }
}

bool recordSwitchesOn(SettingsRecordReader& r, const std::vector<RecordSlot>& fields, int setups, bool labelled)
{
    for (int i = 1; i <= r.lastField() && std::size_t(i) < fields.size(); ++i) {
        const RecordSlot& f = fields[std::size_t(i)];
        // Passing true leaves only the version limit in force, so a field the real read would skip
        // for its version is not counted.
        if (!f.opensPort_ || !f.readable(true))
            continue;
        const int first = labelled ? 1 : 0;
        const int last = labelled || f.isArray() ? setups : 1;
        for (int s = first; s < last; ++s) {
            long v = 0;
            const std::size_t entry = std::size_t(labelled ? s - 1 : s);
            // Only a change from off to on counts: a nonzero value in the file whose variable now
            // writes as "0". An output already on does not.
            if (r.intAtIndex(r.indexOf(i, s), i, v, RecordSlot::kMin, RecordSlot::kMax) && v != 0 &&
                f.text(entry) == "0")
                return true;
        }
    }
    return false;
}

} // namespace studio
