#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"

namespace studio {

std::atomic<int> setBrainpeakMIDISaveX{1}, setBrainrhythmMIDISaveX{1};
std::atomic<int> setDisplaySaveX{1}, setDisplayWaterfallSaveX{1}, setDisplayBSSaveX{1};
std::atomic<int> setDeviceSaveX{1}, setDevicePublishSaveX{1}, setDeviceOutputPortSaveX{1};
std::atomic<int> setAnalyzeSaveX{1}, setInternetSaveX{1}, setSoundSetupSaveX{1}, setBrainSwitchMixerSetupSaveX{1};
std::atomic<int> copyModeA{0}, readyForCopy{0};

} // namespace studio
