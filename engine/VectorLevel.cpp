/*
 * Holds one process-wide cap on the vector level and answers queries with the lower of that cap
 * and what the processor supports. The cap is atomic, so threads may read and change it at once.
 * The functions that read or change it first make sure the environment setting has been applied,
 * which happens a single time.
 */
#include "engine/VectorLevel.h"

#include "platform/serial/SerialPorts.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

// The highest level, so as a cap it limits nothing.
std::atomic<int> cap{static_cast<int>(VectorLevel::AVX512)};

bool applyValue(const char* value);

// VELM4_SIMD before any other use of the cap, so a cap set in the program
// is never overridden by the environment afterwards.
void readSettingOnce()
{
    // The static's initialiser runs once even when threads race. It must not call anything that
    // comes back to readSettingOnce, hence applyValue and not applyVectorSetting.
    static const bool done = [] {
        applyValue(std::getenv("VELM4_SIMD"));
        return true;
    }();
    (void)done;
}

} // namespace

VectorLevel cpuVectorLevel()
{
#if defined(__x86_64__) && defined(__GNUC__)
    // Tested from the widest down, so the first match is the answer.
    static const VectorLevel level = __builtin_cpu_supports("avx512f") ? VectorLevel::AVX512
                                     : __builtin_cpu_supports("avx2")  ? VectorLevel::AVX2
                                     : __builtin_cpu_supports("avx")   ? VectorLevel::AVX
                                                                       : VectorLevel::None;
    return level;
#else
    return VectorLevel::None;
#endif
}

VectorLevel vectorLevel()
{
    readSettingOnce();
    const int c = cap.load(std::memory_order_relaxed);
    const int cpu = static_cast<int>(cpuVectorLevel());
    // A cap of AVX512 (3) on an AVX2 (2) processor gives AVX2.
    return static_cast<VectorLevel>(c < cpu ? c : cpu);
}

VectorLevel setVectorCap(VectorLevel level)
{
    readSettingOnce();
    // The previous cap may lie above the processor's level; passing it back restores the earlier
    // state.
    return static_cast<VectorLevel>(cap.exchange(static_cast<int>(level)));
}

std::optional<VectorLevel> parseVectorLevel(std::string_view name)
{
    if (name == "none") return VectorLevel::None;
    if (name == "avx") return VectorLevel::AVX;
    if (name == "avx2") return VectorLevel::AVX2;
    if (name == "avx512") return VectorLevel::AVX512;
    return std::nullopt;
}

const char* vectorLevelName(VectorLevel level)
{
    switch (level) {
    case VectorLevel::None: return "none";
    case VectorLevel::AVX: return "avx";
    case VectorLevel::AVX2: return "avx2";
    case VectorLevel::AVX512: return "avx512";
    }
    return "none";
}

namespace {

bool applyValue(const char* value)
{
    // An unset variable arrives as null and an empty one as an empty string; both lift the cap.
    if (!value || !*value) {
        cap.store(static_cast<int>(VectorLevel::AVX512));
        return true;
    }
    const std::optional<VectorLevel> level = parseVectorLevel(value);
    if (!level) {
        // Names the processor's level through cpuVectorLevel, since vectorLevel would re-enter the
        // static initialisation that may be running this.
        std::fprintf(stderr,
                     "VELM4_SIMD=%s is not one of avx512, avx2, avx, none: using every vector unit the processor has (%s)\n",
                     platform::serial::escapedText(value, true).c_str(), vectorLevelName(cpuVectorLevel()));
        cap.store(static_cast<int>(VectorLevel::AVX512));
        return false;
    }
    cap.store(static_cast<int>(*level));
    return true;
}

} // namespace

bool applyVectorSetting(const char* value)
{
    readSettingOnce();
    return applyValue(value);
}

std::vector<VectorLevel> availableVectorLevels()
{
    std::vector<VectorLevel> levels;
    // Relies on the enum values running from 0 without gaps.
    for (int l = 0; l <= static_cast<int>(cpuVectorLevel()); ++l)
        levels.push_back(static_cast<VectorLevel>(l));
    return levels;
}

} // namespace engine
