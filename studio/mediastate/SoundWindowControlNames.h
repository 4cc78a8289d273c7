// Names of the controls that the sound windows and the phone-link window
// share: each is the outlet "set" + name and the action name (pop-ups have
// their own action names).
#pragma once

namespace studio {

inline constexpr const char* kSoundPopupNames[9] = {"SelectSound", "SoundBrain", "SoundPFC",   "VolumeBrain", "VolumePFC",
                                                    "TimeBrain",   "TimePFC",    "SpeedBrain", "SpeedPFC"};
inline constexpr const char* kSoundPopupActions[9] = {"selectSelectSound", "selectSoundBrain", "selectSoundPFC",
                                                      "selectVolumeBrain", "selectVolumePFC",  "selectTimeBain",
                                                      "selectTimePFC",     "selectSpeedBrain", "selectSpeedPFC"};
inline constexpr const char* kSoundSwitchNames[13] = {
    "RateON",        "UseBSON",    "VolumeTimeSpeedControl", "VolumeControl", "TimeControl",
    "SpeedControl",  "OptionControl", "SWmethodBS",          "UseBSc",        "OnOffSWBS",
    "UseFBS",        "SWBSOptionControl", "FrameChangeBS"};
inline constexpr const char* kSoundSliderNames[7] = {"RateSlider",  "VolumeSlider",    "TimeSlider",  "SpeedSlider",
                                                     "UseBSSlider", "OnOffSWBSSlider", "UseFBSSlider"};
// Brain switches BS1..BS8: the slider and the box of each.
inline constexpr const char* kBandSliderNames[8] = {"EyedeltaLSlider", "EyedeltaHSlider", "ThetaLSlider", "ThetaHSlider",
                                                    "AlphaLSlider",    "AlphaHSlider",    "BetaLSlider",  "BetaHSlider"};
inline constexpr const char* kBandButtonNames[8] = {"FrameEyeBS", "FrameDeltaBS", "FrameThetaBS", "FrameAplhaBS",
                                                    "FrameSMRBS", "FrameBetaMBS", "FrameBetaBS",  "FrameGammaBS"};

} // namespace studio
