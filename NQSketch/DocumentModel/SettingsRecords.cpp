#include "NQSketch/DocumentModel/SettingsRecords.h"

#include "engine/Decoders.h"
#include "platform/serial/SerialPorts.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#ifndef VELM4_VERSION
#error "VELM4_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace studio {

using platform::foundation::PropertyList;

const PropertyList* doc = nullptr;
int VELMversionNumber = 0;
std::string VELMversionTextStr = VELM4_VERSION;

std::string recordInt(long long v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string recordFloat(double v)
{
    if (!std::isfinite(v))
        v = 0.0;
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

namespace {

ReadNotes* openNotes = nullptr;

// Numbers as this program writes them ("%d", "%f"); anything else in a
// number's place is not taken for 0.
bool looksLikeNumber(const std::string& t)
{
    bool digit = false;
    for (char c : t) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '-' && c != '+' && c != '.' && c != ' ' && c != 'e' && c != 'E')
            return false;
    }
    return digit;
}

// The digits' own value within [lo, hi]: the conversion keeps only what
// fits its integer, so a value far out of range could come back as one
// within it.
bool withinBounds(const std::string& t, long lo, long hi)
{
    const char* b = t.c_str();
    const char* e = b + t.size();
    while (b < e && *b == ' ')
        ++b;
    if (b < e && *b == '+')
        ++b;
    double d = 0;
    if (std::from_chars(b, e, d).ec != std::errc())
        return true; // not a plain number: the conversion's value stands
    return d >= double(lo) - 1.0 && d <= double(hi) + 1.0;
}

} // namespace

ReadNotes::ReadNotes() : outer_(openNotes) { openNotes = this; }

ReadNotes::~ReadNotes() { openNotes = outer_; }

void ReadNotes::note(const std::string& line)
{
    ReadNotes* n = openNotes;
    if (n && !n->seen_.insert(line).second)
        return;
    std::fprintf(stderr, "%s\n", platform::serial::escapedText(line).c_str());
    if (n) {
        if (n->first_.size() < kKept)
            n->first_.push_back(line);
        ++n->count_;
    }
}

PropertyList::Array writeSettingsRecord(int fields, int setups, const std::function<std::string(int, int)>& get)
{
    PropertyList::Array out;
    out.reserve(std::size_t(std::max(fields, 0)) * std::size_t(std::max(setups, 0)));
    for (int i = 0; i < fields; ++i)
        for (int s = 0; s < setups; ++s)
            out.emplace_back(get(i, s));
    return out;
}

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
    if (!t || !looksLikeNumber(*t) || engine::srtToLong(t->c_str()) < 1) {
        ReadNotes::note(key_ + ": no field count, left out");
        return;
    }
    count_ = std::max(0, engine::srtToLong(t->c_str()));
    // Fields past the array's end keep their values: said once for the record.
    const std::size_t wanted = std::size_t(std::min(count_, known_)) * std::size_t(setups_);
    if (array_->size() < wanted)
        ReadNotes::note(key_ + ": cut short (" + recordInt((long long)array_->size()) + " of " +
                        recordInt((long long)wanted) + " values), the rest kept as they were");
}

int SettingsRecordReader::lastField() const
{
    return std::min(count_, known_) - 1;
}

const std::string* SettingsRecordReader::at(std::size_t index) const
{
    if (!array_ || index >= array_->size())
        return nullptr;
    return (*array_)[index].text();
}

const std::string* SettingsRecordReader::element(int field, int setup) const
{
    if (field < 0 || setup < 0)
        return nullptr;
    return at(std::size_t(field) * std::size_t(setups_) + std::size_t(setup));
}

void SettingsRecordReader::refuse(int field, const std::string& text) const
{
    ReadNotes::note(key_ + " field " + recordInt(field) + ": value \"" + text.substr(0, 40) + "\" ignored");
}

const std::string* SettingsRecordReader::textAt(std::size_t index, int field) const
{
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
    long value = engine::srtToLong(t->c_str());
    if (!looksLikeNumber(*t) || value < lo || value > hi || !withinBounds(*t, lo, hi)) {
        refuse(field, *t);
        return false;
    }
    v = value;
    return true;
}

bool SettingsRecordReader::floatAtIndex(std::size_t index, int field, double& v) const
{
    const std::string* t = textAt(index, field);
    if (!t)
        return false;
    double value = engine::srtToFloat(t->c_str());
    if (!looksLikeNumber(*t) || !std::isfinite(value)) {
        refuse(field, *t);
        return false;
    }
    v = value;
    return true;
}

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
    return (after_ == 0 || VELMversionNumber > after_) && (!opensPort_ || mayOpenPorts);
}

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
            ok = r.floatAtIndex(index, field, f) && f >= double(lo_) && f <= double(hi_);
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
            if (!r.intAtIndex(index, field, i, kMin, kMax))
                return;
            f = double(i);
        } else if (!r.floatAtIndex(index, field, f)) {
            return;
        }
        if (f < flo_ || f > fhi_) {
            r.refuse(field, *r.at(index));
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
            r.refuse(field, *r.at(index));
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

void readSetupRecord(SettingsRecordReader& r, const std::vector<RecordSlot>& fields, int setups, bool mayOpenPorts)
{
    for (int i = 1; i <= r.lastField(); ++i) {
        const RecordSlot& f = fields[std::size_t(i)];
        if (!f.readable(mayOpenPorts))
            continue;
        const int readSetups = f.isArray() || f.everySetup_ ? setups : 1;
        for (int s = 0; s < readSetups; ++s)
            f.read(r, i, s, std::size_t(s));
    }
}

bool recordSwitchesOn(SettingsRecordReader& r, const std::vector<RecordSlot>& fields, int setups, bool labelled)
{
    for (int i = 1; i <= r.lastField() && std::size_t(i) < fields.size(); ++i) {
        const RecordSlot& f = fields[std::size_t(i)];
        if (!f.opensPort_ || !f.readable(true))
            continue;
        const int first = labelled ? 1 : 0;
        const int last = labelled || f.isArray() ? setups : 1;
        for (int s = first; s < last; ++s) {
            long v = 0;
            const std::size_t entry = std::size_t(labelled ? s - 1 : s);
            if (r.intAtIndex(r.indexOf(i, s), i, v, RecordSlot::kMin, RecordSlot::kMax) && v != 0 &&
                f.text(entry) == "0")
                return true;
        }
    }
    return false;
}

} // namespace studio
