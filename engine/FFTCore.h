// FFT core of the engine: size-dependent tables, sample loading through the
// window, the complex and real FFT, the channel transform step, bin cuts and
// the readers of the analysis buffers. Plain functions over process-wide
// variables; everything runs on the analysing thread.
#pragma once

#include "engine/EngineTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

// A table block, immutable once built. A null handle means "no table".
// The current tables are published atomically, so a reader on another thread
// (velmstudio reads the window while its pane may rebuild it) takes a
// snapshot with load() and keeps it alive while it reads.
using Table = std::vector<int32_t>;
using TableHandle = std::shared_ptr<const Table>;

// Where a current table is published. A lock rather than
// std::atomic<TableHandle>: the standard library's load lets go of its
// internal lock without ordering its read of the pointer before a store's
// write, which ThreadSanitizer rightly reports when a pane rebuilds the
// tables while a MIDI tick or the analysis loads them.
class TableSlot {
public:
    TableHandle load() const
    {
        std::lock_guard lock(mutex_);
        return handle_;
    }
    void store(TableHandle handle)
    {
        {
            std::lock_guard lock(mutex_);
            handle_.swap(handle);
        }
        // The table replaced (now in handle) is freed here, outside the lock.
    }

private:
    mutable std::mutex mutex_;
    TableHandle handle_;
};

// ---- settings -------------------------------------------------------------
extern int fftp;          // FFT size, 128..8192 (512)
extern int fftpX;         // log2(fftp), 7..13 (9)
extern char windSape;     // window letter 'b','m','n','r','t' ('n')
extern double scalerX;    // 1.575: applied before the channel and band-peak transforms
extern double scalerY;    // 0.390625: applied before the band-power transforms
extern int LOGpowerONed;  // log power in the transform step (0)
extern int DCcutONed;     // DC cut on (0)
extern int setDCNumber;   // which DC cut, 0..6 (0)
extern int ACcutONed;     // mains cut on (0)
extern int setACNumber;   // which mains band, 0..6 (1)
extern int setGain1Number, setGain2Number, setGain3Number, setGain4Number; // 0..8 (5)
extern double DCoffsetA, DCoffsetB, DCoffsetD, DCoffsetE; // bin 0 of the last magnitude step

// ---- tables ---------------------------------------------------------------
extern TableSlot wind; // fftp window values scaled by 32767, then the gain entry
extern TableSlot revs; // bit-reversal pairs for fftp points
extern TableSlot sine; // sine table for fftp points

// Window table of n points for a letter: n values then the gain entry;
// null for an unknown letter.
TableHandle windtbl(int n, char letter);
// Sine table of 2^bits entries: entry k = trunc(-sin(2 pi k / N) * 32767).
TableHandle sintbl(int bits);
// Bit-reversal table of 2^bits entries; pairsOnly keeps only entries whose
// reversal is smaller than the index (e.g. brevtbl(8, 0) is the full 8-bit table).
TableHandle brevtbl(int bits, int pairsOnly);
// Rebuilds revs, sine and wind for 2^bits points (bits clamped to 7..13).
// An unknown window letter keeps the last valid window shape ('n' at first).
// Also clears the averaging counters and rows so an average never mixes sizes.
void fftinit(int bits, char letter);

// Fixed-point products in 32-bit arithmetic.
int imul(int a, int b);         // (a*b) >> 15
int imuls(int a, int b, int s); // (a*b) >> (s mod 32)
double imulD(int a, int b);     // a*b / 32768

// Gain factor of a gain index (1 for an index outside 0..8), before the 0.25.
double gainFactor(int index);

// ---- analysis buffers (8192 entries each) ------------------------------------
extern ComplexBin complexDataA[kMaxFFTPoints];  // 0: CH1 spectrum
extern ComplexBin complexDataB[kMaxFFTPoints];  // 1: CH2 spectrum
extern ComplexBin complexDataC[kMaxFFTPoints];  // 2
extern ComplexBin complexDataD[kMaxFFTPoints];  // 3: CH3 spectrum
extern ComplexBin complexDataE[kMaxFFTPoints];  // 4: CH4 spectrum
extern ComplexBin complexDataF[kMaxFFTPoints];  // 5
extern ComplexBin complexDataG[kMaxFFTPoints];  // 6
extern ComplexBin complexDataH[kMaxFFTPoints];  // 7
extern ComplexBin complexDataI[kMaxFFTPoints];  // 8
extern ComplexBin complexDataJ[kMaxFFTPoints];  // 9
extern ComplexBin complexDataAX[kMaxFFTPoints]; // 10: CH1 coherence input
extern ComplexBin complexDataBX[kMaxFFTPoints]; // 11: CH2 coherence input
extern ComplexBin complexDataDX[kMaxFFTPoints]; // 12: CH3 coherence input
extern ComplexBin complexDataEX[kMaxFFTPoints]; // 13: CH4 coherence input
// Band scratch buffers of CH1..CH4.
extern ComplexBin complexData0[kMaxFFTPoints];
extern ComplexBin complexData1[kMaxFFTPoints];
extern ComplexBin complexData2[kMaxFFTPoints];
extern ComplexBin complexData3[kMaxFFTPoints];

// Analysis buffer by number 0..13 (nullptr otherwise).
ComplexBin* analysisBuffer(int n);
// Band scratch buffer of channel 0..3 (nullptr otherwise).
ComplexBin* bandScratchBuffer(int channel);

// ---- loading and transforms ------------------------------------------------
// Loads the fftp windowed, gain-scaled samples before index of channel 0..3
// into its spectrum buffer and its coherence buffer.
void getDataToBuffer(int channel, int index);
// The same samples into the channel's band scratch buffer.
void getDataToBufferX(int channel, int index);

// The transforms take the widest vector path engine::vectorLevel() allows
// (engine/VectorLevel.h); every path gives the same results bit for bit.

// In-place complex FFT of nn points (interleaved re, im), positive exponent,
// not normalised. nn is a power of two up to 8192.
void FFTJ(double* data, int nn);
// In-place real FFT of 2*M samples: entry 0 = (X0, X_N/2), entry k = (Re Xk, Im Xk);
// mode 0 turns every entry into (|Xk| / N, 0).
void RealFFT(double* data, int M, int mode);
// Magnitudes of a packed real spectrum of 2*M samples (RealFFT's layout):
// out entry k = (|entry k| / 2M, 0), as RealFFT mode 0 gives; out may be data.
void packedMagnitudes(const double* data, double* out, int M);
// Transform step of a channel array: x values become the spectrum (mode 0:
// magnitudes or log power, DC offset of channel 0..3 recorded; otherwise complex);
// the bin cuts apply in both modes. Entries fftp/2.. are cleared.
void dofftJon(ComplexBin* array, int mode, int channel);
// Zeroes the DC and mains cut bins (only bins below fftSize/2).
void ACDCfilter(ComplexBin* array, int dcOn, int dcNumber, int acOn, int acNumber,
                int samplesPerSecond, int fftSize);

// ---- readers ------------------------------------------------------------
// Entry of buffer 0..13 (a negative index reads entry 0); (0, 0) for a buffer
// outside 0..13 or an index beyond the buffer.
ComplexBin getcomplexDoubleFromBuffer(int buffer, int index);
// x of an entry of buffers 0..7; 0.0 for other buffers.
double complexDataX(int index, int buffer);

} // namespace engine
