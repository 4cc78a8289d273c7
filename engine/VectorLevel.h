// The one switch for the vector instructions every kernel may use. Kernels
// ask vectorLevel() and take the widest path at or below it; all paths give
// the same results, so the level changes speed only.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace engine {

enum class VectorLevel { None = 0, AVX = 1, AVX2 = 2, AVX512 = 3 };

// Widest level this processor runs (AVX-512 means AVX-512F). No path uses
// fused multiply-add: it would round differently from the plain path.
VectorLevel cpuVectorLevel();
// The level the kernels use: the processor's, capped by VELM4_SIMD (read once,
// at the first call of any function here) or by the last setVectorCap.
VectorLevel vectorLevel();
// Caps the level (AVX512 lifts the cap); returns the previous cap.
VectorLevel setVectorCap(VectorLevel cap);
// Applies a VELM4_SIMD value: "avx512", "avx2", "avx", "none" or empty (no cap). Another value
// prints a message to stderr and lifts the cap. Returns whether it was understood.
bool applyVectorSetting(const char* value);
// "avx2" -> AVX2 etc.; also "avx512"; nothing for an unknown name.
std::optional<VectorLevel> parseVectorLevel(std::string_view name);
const char* vectorLevelName(VectorLevel level);
// None up to the processor's level, for the tests and benchmarks that try every path.
std::vector<VectorLevel> availableVectorLevels();

} // namespace engine
