// Fills the hooks of the acquisition, analysis and shell code whose targets
// this library holds, at the patch's first start. Set-if-unset: a test may have
// put its own in place first.
#pragma once

namespace studio {

void wireVelmStudioHooks();
// The update window's links to the timed saving and the running version
// (part of the above; set-if-unset).
void wireUpdateWindowLinks();

} // namespace studio
