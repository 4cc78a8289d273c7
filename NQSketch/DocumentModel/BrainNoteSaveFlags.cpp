/*
 * Defines the process-wide flags once; each is its own atomic, so a reader of several can see old
 * and new values mixed.
 */
#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"

namespace studio {

// Independent of the load flags below: clearing setDisplaySaveX leaves setDisplayX at 1.
std::atomic<int> setBrainpeakMIDISaveX{1}, setBrainrhythmMIDISaveX{1};
std::atomic<int> setDisplaySaveX{1}, setDisplayWaterfallSaveX{1}, setDisplayBSSaveX{1};
std::atomic<int> setDeviceSaveX{1}, setDevicePublishSaveX{1}, setDeviceOutputPortSaveX{1};
std::atomic<int> setAnalyzeSaveX{1}, setInternetSaveX{1}, setSoundSetupSaveX{1}, setBrainSwitchMixerSetupSaveX{1};

std::atomic<int> setBrainpeakMIDIX{1}, setBrainrhythmMIDIX{1};
std::atomic<int> setDisplayX{1}, setDisplayWaterfallX{1}, setDisplayBSX{1};
std::atomic<int> setDeviceX{1}, setDevicePublishX{1}, setDeviceOutputPortX{1};
std::atomic<int> setAnalyzeX{1}, setInternetX{1}, setSoundX{1}, setBrainSwitchMixerSetupX{1};
std::atomic<int> setDisableAutoPortSetupWhenOpenX{0};

// At start no graphics copy is under way and a brain-data copy is already allowed.
std::atomic<int> copyModeA{0}, readyForCopy{1};

} // namespace studio
