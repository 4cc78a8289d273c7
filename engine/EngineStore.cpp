/*
 * Defines the ring of samples and byte mirrors that the decoders fill and the analysis reads, with
 * its write position and limits, and gives access to the buffers by number.
 */
#include "EngineStore.h"

namespace engine {

int32_t recBufferP0[kStoreEntries];
int32_t recBufferP1[kStoreEntries];
int32_t recBufferP2[kStoreEntries];
int32_t recBufferP3[kStoreEntries];
int32_t recBufferP4[kStoreEntries];
uint8_t recBufferP0ch[kStoreEntries];
uint8_t recBufferP1ch[kStoreEntries];
uint8_t recBufferP2ch[kStoreEntries];
uint8_t recBufferP3ch[kStoreEntries];
uint8_t recBufferP4ch[kStoreEntries];

int maxploop = kStoreSamples;
int ploop = 0;
int ploopStart = 0;
int setLoopModeX = 1;
int setRecModeX = 1;
int setPauseX = 0;
int SampleSpeed = 120;

// The range check comes before the table access, so a number outside 0 to 4 yields null.
int32_t* recBuffer(int n)
{
    static int32_t* const buffers[] = {recBufferP0, recBufferP1, recBufferP2, recBufferP3, recBufferP4};
    return (n >= 0 && n <= 4) ? buffers[n] : nullptr;
}

uint8_t* recBufferMirror(int n)
{
    static uint8_t* const mirrors[] = {recBufferP0ch, recBufferP1ch, recBufferP2ch, recBufferP3ch, recBufferP4ch};
    return (n >= 0 && n <= 4) ? mirrors[n] : nullptr;
}

} // namespace engine
