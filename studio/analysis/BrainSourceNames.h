// The names of the ten brain sources, in BrainSourceIndex order, as the
// pop-ups that list all ten show them. The output and publishing panes put
// the word first ("Coherence CH 1 & CH 2"); the sound, mixer and switch
// windows put it last ("CH 1 & CH 2 Coherence").
#pragma once

#include "studio/analysis/BrainSwitchTable.h"

namespace studio {

inline constexpr const char* kSourceNamesCoherenceFirst[kBrainSources] = {
    "CH 1",
    "CH 2",
    "CH 3",
    "CH 4",
    "Coherence CH 1 & CH 2",
    "Coherence CH 3 & CH 4",
    "Coherence CH 1 & CH 3",
    "Coherence CH 2 & CH 4",
    "Coherence CH 1 & CH 4",
    "Coherence CH 2 & CH 3",
};

inline constexpr const char* kSourceNamesCoherenceLast[kBrainSources] = {
    "CH 1",
    "CH 2",
    "CH 3",
    "CH 4",
    "CH 1 & CH 2 Coherence",
    "CH 3 & CH 4 Coherence",
    "CH 1 & CH 3 Coherence",
    "CH 2 & CH 4 Coherence",
    "CH 1 & CH 4 Coherence",
    "CH 2 & CH 3 Coherence",
};

} // namespace studio
