// The process-wide table the ten sound windows keep their settings in: one
// entry per slot (0..10) of every setting a Brain Note saves, a list of up
// to 128 sound paths per window class, the bank division of those lists and
// the browser's hand-over of the folder it listed. Main thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace studio {

inline constexpr int kSoundSlots = 11;
inline constexpr int kSoundWindows = 10;
inline constexpr int kSoundPaths = 128;
inline constexpr int kSoundBanksMax = 12;

using SlotInts = std::array<int, kSoundSlots>;
using SlotFloats = std::array<float, kSoundSlots>;

extern SlotInts setSelectSoundNumberA, setSoundBrainNumberA, setSoundPFCNumberA, setVolumeBrainNumberA,
    setVolumePFCNumberA, setTimeBrainNumberA, setTimePFCNumberA, setSpeedBrainNumberA, setSpeedPFCNumberA;
extern SlotFloats VolumeSlider_valueA, TimeSlider_valueA, SpeedSlider_valueA, UseBSSlider_valueA,
    OnOffSWBSSlider_valueA, UseFBSSlider_valueA;
extern SlotFloats EyedeltaLSlider_valueA, EyedeltaHSlider_valueA, ThetaLSlider_valueA, ThetaHSlider_valueA,
    AlphaLSlider_valueA, AlphaHSlider_valueA, BetaLSlider_valueA, BetaHSlider_valueA;
extern SlotInts PlaymodeA, RowsCountA, UseBSONA, VolumeTimeSpeedControA, SoundControlA, FrameControlA,
    SpeedControlA;

// The eight band offsets of a slot, band 0..7.
extern SlotFloats* const bandOffsetArraysA[8];

using SoundPathList = std::array<std::string, kSoundPaths>;
extern SoundPathList SendSoundstr, SendSoundAstr, SendSoundBstr, SendSoundCstr, SendSoundDstr, SendSoundEstr,
    SendSoundFstr, SendSoundGstr, SendSoundHstr, SendSoundIstr;
// Path list of window class 0..9 (nullptr outside).
SoundPathList* soundPathList(int window);

extern int SoundBlockX;        // banks per list, 1..12
extern int PlaySoundBlockX;    // current bank, from 1
extern int openSound;          // window class the browser opens next, 0..9
extern int SoundWindowOpenNumer;
extern int SoundOpenFromFile;
extern int firsttimeNQSoundController;

// What the media browser hands the next sound window.
extern std::vector<std::string> soundNameArrayX; // full paths of the last listed folder
extern std::vector<std::string> soundNameArrayS; // their names
extern int LastRowsCount;
extern int openFromSFolder;                     // folder list (1) or the single file in outCHAR (0)

// Resets every slot's settings and every path list (to " "); the single
// globals stay as they are.
void initSoundSlotTable();

// Row count of a slot as read: 0..128.
int clampedRowCount(int rows);

// Bank arithmetic with the bank values clamped to 1..12 where they are read.
struct SoundBank {
    int perBank = 0; // sounds per bank (remainder rows belong to no bank)
    int base = 0;    // first row of the current bank
    int last = -1;   // last row of the current bank
};
SoundBank soundBank(int rows, int blocks = SoundBlockX, int block = PlaySoundBlockX);

} // namespace studio
