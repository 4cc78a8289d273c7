// Channel analysis step: load, transform, optional averaging, three-peak
// search and optional automatic gain of one channel; also the raw-wave
// fillers and two small statistics helpers.
#pragma once

#include "engine/EngineTypes.h"

namespace engine {

// ---- settings ---------------------------------------------------------------
extern int calculationSelectX;   // 1 averaging, 2 automatic gain, else neither (0)
extern int AverageTime;          // rows averaged, 1..64 (1)
extern int AutoGain;             // best-peak values averaged, 1..64; 0 off (0)
extern int calculatePeakSelectX; // 1 search downwards, 2 upwards, else none (1)
extern int UsePeakModeX[128];    // per channel: 0,2,3 whole half spectrum; 1 LowFX..HighFX; else empty
extern float LowFX[128];         // Hz, range mode 1
extern float HighFX[128];        // Hz, range mode 1
extern int fftp512Band;          // 512-band display mode (0)

inline constexpr int kAverageRows = 64;

// ---- per-channel state ------------------------------------------------------
// Both wrap at their length (AverageTime / AutoGain, at most 64) and restart
// at 0 when that length differs from the channel's last step.
extern int avCount[4];     // next averaging row
extern int avPeakCount[4]; // next best-peak history slot
extern double complexDataAav[kAverageRows][kMaxFFTPoints];
extern double complexDataBav[kAverageRows][kMaxFFTPoints];
extern double complexDataDav[kAverageRows][kMaxFFTPoints];
extern double complexDataEav[kAverageRows][kMaxFFTPoints];
extern double peakFFTAav[kAverageRows];
extern double peakFFTBav[kAverageRows];
extern double peakFFTDav[kAverageRows];
extern double peakFFTEav[kAverageRows];

// Zeroes the averaging rows of all four channels (fftinit does this).
void clearAveragingRows();
// Another analysis that fills the averaging rows (velmstudio's) says so, so
// that fftinit clears them and an average never mixes two FFT sizes.
void noteAveragingRowsWritten();

// ---- results ----------------------------------------------------------------
extern PeakPair peakFFTA[3];
extern PeakPair peakFFTB[3];
extern PeakPair peakFFTD[3];
extern PeakPair peakFFTE[3];
// 8 blocks of 128 rows of three markers; the step writes row 0 of block 0..3.
extern PeakMarker PeakfftPower[8][128][3];

extern int datarawA[kMaxFFTPoints];
extern int datarawB[kMaxFFTPoints];
extern int datarawD[kMaxFFTPoints];
extern int datarawE[kMaxFFTPoints];
extern double ARawwavePP, BRawwavePP, DRawwavePP, ERawwavePP;
extern int rawwaveWindowing; // 0
extern int autoGainRawData;  // 0

// ---- operations ---------------------------------------------------------------
// Analysis step of CH1/CH2/CH3/CH4 at a sample index; a nonzero coherence
// flag prepares the channel's complex coherence spectrum instead.
void getAndfftA(int index, int coherence);
void getAndfftB(int index, int coherence);
void getAndfftD(int index, int coherence);
void getAndfftE(int index, int coherence);
// The step by channel number 0..3 (the family above; other numbers do nothing).
void getAndfftChannel(int channel, int index, int coherence);

// Three-peak search over bins [lo, hi) of a spectrum of fftSize points at the
// given rate, as the step runs it (selector 1 down, 2 up). Writes the three
// (value, bin) candidates; the range is clamped to the half spectrum.
void searchPeaks(const ComplexBin* spectrum, int lo, int hi, int selector,
                 float value[3], int bin[3]);

// Raw-wave arrays of CH1..CH4 at a sample index.
void getARawwave(int index);
void getBRawwave(int index);
void getDRawwave(int index);
void getERawwave(int index);

// Mean of n values in single precision, truncated.
int AverageA(const double* values, int n);
// Root mean square of n values in single precision, truncated.
int RMS(const double* values, int n);

} // namespace engine
