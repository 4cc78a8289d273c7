// The clock of a sample index, "hh:mm:ss.mmm" at a sampling rate: the one
// formatter behind the time readouts, the time output and the waterfall's
// clock labels. Truncating division; a negative millisecond part reads 0.
#pragma once

namespace studio {

// rate must be positive; callers choose their stand-in for an unset rate.
const char* clockText(long samples, int rate, char* buf, int size);

} // namespace studio
