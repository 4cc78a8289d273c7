// Band queries (power or peak over a frequency range) and per-bin coherence
// of channel pairs, with the eight-band helpers and the spectrum packers.
#pragma once

#include "engine/EngineTypes.h"

namespace engine {

extern float peakFrequencyX;   // Hz of the peak found by the last band query
extern double CoherenceLevel;  // 0.05
extern double complexDataPackA[kMaxFFTPoints];
extern double complexDataPackB[kMaxFFTPoints];

struct PowerBand {
    double low;  // Hz, included
    double high; // Hz, excluded
};
// eye, delta, theta, alpha, low beta, mid beta, high beta, AC
extern const PowerBand PowerBandTable[8];

// Bins [first, end) of a band for n samples at a rate in samples per second;
// end is clamped to n/2 so a band above the Nyquist frequency never reads past
// the spectrum. Without a rate the engine's SampleSpeed is used; velmstudio
// passes its own store's rate.
void bandBins(int n, int samplesPerSecond, double low, double high, int& first, int& end);
void bandBins(int n, double low, double high, int& first, int& end);

// Band power (mode 0) or band peak (mode 1) of source 0..9; sets peakFrequencyX.
float peakFFTband(int source, float low, float high, int mode);
float peakFFTbandF();

void SpectrumPeak(ComplexBin* buffer, int n, double low, double high, double& frequency, double& value);
// Peak and PowerNumbers over the magnitudes of n samples at a given rate, or
// at the engine's SampleSpeed when none is given.
void Peak(const double* magnitudes, int n, int samplesPerSecond, double low, double high, double& frequency,
          double& value);
void Peak(const double* magnitudes, int n, double low, double high, double& frequency, double& value);
void Power(ComplexBin* buffer, int n, double low, double high, double& band, double& percent, double& total);
void PowerNumbers(const double* magnitudes, int n, int samplesPerSecond, double low, double high, double& band,
                  double& percent, double& total);
void PowerNumbers(const double* magnitudes, int n, double low, double high, double& band, double& percent,
                  double& total);

// Coherence in percent 0..100 of one pair at bin k, values scaled by 1/s.
double CoherenceM(double s, int k);  // CH1-CH2
double CoherenceM2(double s, int k); // CH3-CH4
double CoherenceM3(double s, int k); // CH1-CH3
double CoherenceM4(double s, int k); // CH2-CH4
double CoherenceM5(double s, int k); // CH2-CH3
double CoherenceM6(double s, int k); // CH1-CH4
// Coherence of pair 0..5 at bin k with s = 512, divided by 20 (0..5); 0 for other pairs.
double CoherenceX(int k, int pair);

// Eight bands and a total (out[8]) of a magnitude spectrum of n samples.
void MultiPowerNumbers(const double* magnitudes, int n, double out[9]);
void MultiPowerPercentNumbers(const double* magnitudes, int n, double out[9]);
void MultiPowerPeakNumbers(const double* magnitudes, int n, double out[9]);
// The same from n plain samples (mean removed in place, scaled by scalerY).
void MultiPower(double* samples, int n, double out[9]);
void MultiPowerPercent(double* samples, int n, double out[9]);
void MultiPowerPeak(double* samples, int n, double out[9]);
// Magnitude spectra of n plain samples into complexDataPackA / complexDataPackB.
void FFTpackA(double* samples, int n);
void FFTpackB(double* samples, int n);

} // namespace engine
