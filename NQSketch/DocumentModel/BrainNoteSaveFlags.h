// Which settings records a Brain Note or preferences save writes and an open
// restores (the preset pane's two columns), and the canvas's copy state.
#pragma once

#include <atomic>

namespace studio {

extern std::atomic<int> setBrainpeakMIDISaveX, setBrainrhythmMIDISaveX;
extern std::atomic<int> setDisplaySaveX, setDisplayWaterfallSaveX, setDisplayBSSaveX;
extern std::atomic<int> setDeviceSaveX, setDevicePublishSaveX, setDeviceOutputPortSaveX;
extern std::atomic<int> setAnalyzeSaveX, setInternetSaveX, setSoundSetupSaveX, setBrainSwitchMixerSetupSaveX;

// Load flags (1 at start): which records an open restores.
extern std::atomic<int> setBrainpeakMIDIX, setBrainrhythmMIDIX;
extern std::atomic<int> setDisplayX, setDisplayWaterfallX, setDisplayBSX;
extern std::atomic<int> setDeviceX, setDevicePublishX, setDeviceOutputPortX;
extern std::atomic<int> setAnalyzeX, setInternetX, setSoundX, setBrainSwitchMixerSetupX;
// 1: a file's automatic port set-up is not followed (0 at start).
extern std::atomic<int> setDisableAutoPortSetupWhenOpenX;

// 1 while the canvas copies graphics; 1 once a brain-data copy may be made.
extern std::atomic<int> copyModeA, readyForCopy;

} // namespace studio
