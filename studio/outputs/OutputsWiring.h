// What the outputs hand their neighbours when the bundle loads: the worker
// threads' ticks and rates and the output port's open. Runs once, before
// any patch starts the worker threads.
#pragma once

namespace studio {

void wireOutputs();

} // namespace studio
