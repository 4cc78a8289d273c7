// Which settings records a Brain Note save writes (the preset pane's save
// check boxes), and the canvas's copy state.
#pragma once

#include <atomic>

namespace studio {

extern std::atomic<int> setBrainpeakMIDISaveX, setBrainrhythmMIDISaveX;
extern std::atomic<int> setDisplaySaveX, setDisplayWaterfallSaveX, setDisplayBSSaveX;
extern std::atomic<int> setDeviceSaveX, setDevicePublishSaveX, setDeviceOutputPortSaveX;
extern std::atomic<int> setAnalyzeSaveX, setInternetSaveX, setSoundSetupSaveX, setBrainSwitchMixerSetupSaveX;
// 1 while the canvas copies graphics; 1 once a brain-data copy may be made.
extern std::atomic<int> copyModeA, readyForCopy;

} // namespace studio
