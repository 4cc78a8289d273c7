// Runs a test once on every vector path this processor has: the parameter is
// the cap, set through the same switch as VELM4_SIMD, and lifted afterwards.
#pragma once

#include "engine/VectorLevel.h"

#include <gtest/gtest.h>

#include <string>

namespace vectorpaths {

// Sets a cap for the life of the object.
class Cap {
public:
    explicit Cap(engine::VectorLevel level) : before_(engine::setVectorCap(level)) {}
    ~Cap() { engine::setVectorCap(before_); }
    Cap(const Cap&) = delete;
    Cap& operator=(const Cap&) = delete;

private:
    engine::VectorLevel before_;
};

inline auto every() { return ::testing::ValuesIn(engine::availableVectorLevels()); }

inline std::string name(const ::testing::TestParamInfo<engine::VectorLevel>& info)
{
    return engine::vectorLevelName(info.param);
}

} // namespace vectorpaths
