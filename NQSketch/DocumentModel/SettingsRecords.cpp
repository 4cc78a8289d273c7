#include "NQSketch/DocumentModel/SettingsRecords.h"

#include "engine/Decoders.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace studio {

using platform::foundation::PropertyList;

const PropertyList* doc = nullptr;
int VELMversionNumber = 0;
std::string VELMversionTextStr = "4.9.3";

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
    if (const std::string* t = at(0))
        count_ = std::max(0, engine::srtToLong(t->c_str()));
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
    std::fprintf(stderr, "%s field %d: value \"%.40s\" ignored\n", key_.c_str(), field, text.c_str());
}

bool SettingsRecordReader::intAtIndex(std::size_t index, int field, long& v, long lo, long hi) const
{
    const std::string* t = at(index);
    if (!t)
        return false;
    long value = engine::srtToLong(t->c_str());
    if (value < lo || value > hi) {
        refuse(field, *t);
        return false;
    }
    v = value;
    return true;
}

bool SettingsRecordReader::floatAtIndex(std::size_t index, int field, double& v) const
{
    const std::string* t = at(index);
    if (!t)
        return false;
    double value = engine::srtToFloat(t->c_str());
    if (!std::isfinite(value)) {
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
    const std::string* t = element(field, setup);
    if (!t)
        return false;
    var = *t;
    return true;
}

std::string RecordSlot::text() const
{
    if (int_)
        return recordInt(*int_);
    if (atomic_)
        return recordInt(atomic_->load());
    if (float_)
        return recordFloat(*float_);
    if (double_)
        return recordFloat(*double_);
    if (text_)
        return *text_;
    return "0";
}

void RecordSlot::read(SettingsRecordReader& r, int field, int setup) const
{
    if (int_)
        r.readInt(field, setup, *int_, lo_, hi_);
    else if (atomic_)
        r.readInt(field, setup, *atomic_, lo_, hi_);
    else if (float_)
        r.readFloat(field, setup, *float_);
    else if (double_)
        r.readFloat(field, setup, *double_);
    else if (text_)
        r.readText(field, setup, *text_);
}

} // namespace studio
