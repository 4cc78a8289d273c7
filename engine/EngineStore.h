// The engine's sample store: five record buffers with their byte mirrors and
// the write position. velmimage and velmsolid each link their own copy.
// The poll timer and the patches both run on the host's main thread, so these
// plain variables are not shared between threads.
#pragma once

#include <cstdint>

namespace engine {

// The store is a ring of 432,000 samples (one hour at 120 per second). The
// packet decoder advances before it stores, so it writes position maxploop
// once per turn: the arrays hold one spare entry beyond it.
inline constexpr int kStoreSamples = 432000;
inline constexpr int kStoreEntries = kStoreSamples + 1;

extern int32_t recBufferP0[kStoreEntries];
extern int32_t recBufferP1[kStoreEntries];
extern int32_t recBufferP2[kStoreEntries];
extern int32_t recBufferP3[kStoreEntries];
extern int32_t recBufferP4[kStoreEntries];
extern uint8_t recBufferP0ch[kStoreEntries];
extern uint8_t recBufferP1ch[kStoreEntries];
extern uint8_t recBufferP2ch[kStoreEntries];
extern uint8_t recBufferP3ch[kStoreEntries];
extern uint8_t recBufferP4ch[kStoreEntries];

// Record buffer 0..4 by number (nullptr above 4).
int32_t* recBuffer(int n);
uint8_t* recBufferMirror(int n);

extern int maxploop;     // samples of the store, 432,000
extern int ploop;        // write position
extern int ploopStart;   // wrap position
extern int setLoopModeX; // always 1: the store is a ring
extern int setRecModeX;  // always 1
extern int setPauseX;    // always 0
extern int SampleSpeed;  // samples per second, 120

} // namespace engine
