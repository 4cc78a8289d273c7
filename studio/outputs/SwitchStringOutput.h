// The serial text output's tick: the reports that are on, then for every data
// source 0..9 and switch BS0..BS8 the switch's string when its count meets
// its condition, or its else string. It runs on the serial-output worker
// thread at the chosen rate while the transport runs.
#pragma once

#include "studio/shell/NQAppController.h"

#include <array>
#include <string>
#include <vector>

namespace studio {

// Whether condition code 0..10 holds between a count c and a compare value
// v: 1 holds, 0 fails, -1 for any other code (the switch is off).
int BSCondition(int code, float c, int v);

// The strings one tick writes for these settings and counts
// ([source][switch]), in order.
using SwitchCounts = std::array<std::array<float, 9>, 10>;
std::vector<std::string> switchStrings(const SerialSwitchSettings& settings, const SwitchCounts& counts);

// The counts as the evaluator last published them.
void readSwitchCounts(SwitchCounts& out);

// One tick of the serial text output.
void needupdateSerialOutNotification();

} // namespace studio
