// The shared layout of the settings records: arrays of texts where field i,
// setup s sits at element i*S + s and field 0 holds the field count. One
// writer and one reader serve every record; the reader never looks past the
// array, and refuses values out of range or not finite (the variable keeps
// its value and one line on standard error names record and field).
#pragma once

#include "platform/foundation/PropertyList.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace studio {

// The dictionary being read (set by the file readers before the put
// operations run).
extern const platform::foundation::PropertyList* doc;
// Version of the file being read ("4.9.3" reads as 40903) and of this writer.
extern int VELMversionNumber;
extern std::string VELMversionTextStr;

// "%d" and "%f" as the "C" locale writes them, whatever the process locale.
std::string recordInt(long long v);
std::string recordFloat(double v);

// Fields 0 .. fields-1, setups 0 .. setups-1 in that order.
platform::foundation::PropertyList::Array
writeSettingsRecord(int fields, int setups, const std::function<std::string(int field, int setup)>& get);

class SettingsRecordReader {
public:
    // `known` is the number of fields this reader knows (N of the record).
    SettingsRecordReader(const char* key, int setups, int known,
                         const platform::foundation::PropertyList* dictionary = doc);

    // The count of element 0 (0 when the record is missing).
    int count() const { return count_; }
    // Fields 1 .. lastField() are read: min(count, known) - 1.
    int lastField() const;
    // The element's text, or nullptr past the array's end or for a non-text.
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

    // Element-index forms for records that do not use i*S + s.
    bool intAtIndex(std::size_t index, int field, long& v, long lo, long hi) const;
    bool floatAtIndex(std::size_t index, int field, double& v) const;

private:
    bool intAt(int field, int setup, long& v, long lo, long hi) const;
    bool floatAt(int field, int setup, double& v) const;
    void refuse(int field, const std::string& text) const;

    std::string key_;
    int setups_;
    int known_;
    int count_ = 0;
    const platform::foundation::PropertyList::Array* array_ = nullptr;
};

// One field of a record bound to its variable: how it is written and how it
// is read back. A default slot stands for a variable that does not exist in
// this program: it writes "0" and reads nothing.
class RecordSlot {
public:
    RecordSlot() = default;
    RecordSlot(int& v, long lo = std::numeric_limits<int>::min(), long hi = std::numeric_limits<int>::max())
        : int_(&v), lo_(lo), hi_(hi) {}
    RecordSlot(std::atomic<int>& v, long lo = std::numeric_limits<int>::min(),
               long hi = std::numeric_limits<int>::max())
        : atomic_(&v), lo_(lo), hi_(hi) {}
    RecordSlot(float& v) : float_(&v) {}
    RecordSlot(double& v) : double_(&v) {}
    RecordSlot(std::string& v) : text_(&v) {}

    std::string text() const;
    void read(SettingsRecordReader& r, int field, int setup) const;

private:
    int* int_ = nullptr;
    std::atomic<int>* atomic_ = nullptr;
    float* float_ = nullptr;
    double* double_ = nullptr;
    std::string* text_ = nullptr;
    long lo_ = 0, hi_ = 0;
};

} // namespace studio
