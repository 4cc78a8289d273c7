/*
 * Stores the settings the sound windows share and gives the few functions that reset and index
 * them. The settings lie in parallel arrays, so one slot number picks the entries that belong
 * together, while a window class number picks a path list through soundPathList.
 * initSoundSlotTable writes starting values through both indexes, and soundBank turns a row count
 * into the row range of one bank without touching the table.
 */
#include "studio/mediastate/SoundSlotTable.h"

#include <algorithm>

namespace studio {

SlotInts setSelectSoundNumberA{}, setSoundBrainNumberA{}, setSoundPFCNumberA{}, setVolumeBrainNumberA{},
    setVolumePFCNumberA{}, setTimeBrainNumberA{}, setTimePFCNumberA{}, setSpeedBrainNumberA{},
    setSpeedPFCNumberA{};
SlotFloats VolumeSlider_valueA{}, TimeSlider_valueA{}, SpeedSlider_valueA{}, UseBSSlider_valueA{},
    OnOffSWBSSlider_valueA{}, UseFBSSlider_valueA{};
SlotFloats EyedeltaLSlider_valueA{}, EyedeltaHSlider_valueA{}, ThetaLSlider_valueA{}, ThetaHSlider_valueA{},
    AlphaLSlider_valueA{}, AlphaHSlider_valueA{}, BetaLSlider_valueA{}, BetaHSlider_valueA{};
SlotInts PlaymodeA{}, RowsCountA{}, UseBSONA{}, VolumeTimeSpeedControA{}, SoundControlA{}, FrameControlA{},
    SpeedControlA{};

SlotFloats* const bandOffsetArraysA[8] = {&EyedeltaLSlider_valueA, &EyedeltaHSlider_valueA, &ThetaLSlider_valueA,
                                          &ThetaHSlider_valueA,    &AlphaLSlider_valueA,    &AlphaHSlider_valueA,
                                          &BetaLSlider_valueA,     &BetaHSlider_valueA};

SoundPathList SendSoundstr, SendSoundAstr, SendSoundBstr, SendSoundCstr, SendSoundDstr, SendSoundEstr,
    SendSoundFstr, SendSoundGstr, SendSoundHstr, SendSoundIstr;

int SoundBlockX = 1;
int PlaySoundBlockX = 1;
int openSound = 0;
int SoundWindowOpenNumer = 0;
int SoundOpenFromFile = 0;
int firsttimeNQSoundController = 0;

std::vector<std::string> soundNameArrayX;
std::vector<std::string> soundNameArrayS;
int LastRowsCount = 0;
int openFromSFolder = 0;

SoundPathList* soundPathList(int window)
{
    static SoundPathList* const lists[kSoundWindows] = {&SendSoundstr,  &SendSoundAstr, &SendSoundBstr, &SendSoundCstr,
                                                        &SendSoundDstr, &SendSoundEstr, &SendSoundFstr, &SendSoundGstr,
                                                        &SendSoundHstr, &SendSoundIstr};
    return window >= 0 && window < kSoundWindows ? lists[window] : nullptr;
}

void initSoundSlotTable()
{
    for (int s = 0; s < kSoundSlots; ++s) {
        for (SlotInts* a : {&setSelectSoundNumberA, &setSoundBrainNumberA, &setSoundPFCNumberA, &setVolumeBrainNumberA,
                            &setVolumePFCNumberA, &setTimeBrainNumberA, &setTimePFCNumberA, &setSpeedBrainNumberA,
                            &setSpeedPFCNumberA, &RowsCountA, &UseBSONA, &SoundControlA, &SpeedControlA})
            (*a)[s] = 0;
        VolumeSlider_valueA[s] = 2.0f;
        TimeSlider_valueA[s] = 2.0f;
        SpeedSlider_valueA[s] = 32.0f;
        // Each band starts at its own index, so the order of bandOffsetArraysA decides the
        // defaults: AlphaLSlider_valueA, at index 4, begins at 4.0.
        for (int b = 0; b < 8; ++b)
            (*bandOffsetArraysA[b])[s] = static_cast<float>(b);
        PlaymodeA[s] = 1;
    }
    // The loop stays within 0..kSoundWindows - 1, so soundPathList cannot return nullptr here.
    for (int w = 0; w < kSoundWindows; ++w)
        soundPathList(w)->fill(" ");
}

int clampedRowCount(int rows) { return std::clamp(rows, 0, kSoundPaths); }

SoundBank soundBank(int rows, int blocks, int block)
{
    // The lower limit of 1 keeps the division below from dividing by zero.
    blocks = std::clamp(blocks, 1, kSoundBanksMax);
    block = std::clamp(block, 1, kSoundBanksMax);
    SoundBank b;
    // Whole division: 128 rows in 12 blocks give 10 per bank, so block 3 covers rows 20..29. Fewer
    // rows than blocks give perBank 0 and last -1, an empty range.
    b.perBank = clampedRowCount(rows) / blocks;
    b.base = b.perBank * (block - 1);
    b.last = b.perBank * block - 1;
    return b;
}

} // namespace studio
