// A stand-in engine for the waterfall feed: its own history grids, spectra
// and coherences chosen by the test, and a log of the analysis calls.
#pragma once

#include "plugins/solid/WaterfallFeed.h"

#include <cstring>
#include <string>
#include <vector>

class FakeFeedEngine : public velmsolid::FeedEngine {
public:
    FakeFeedEngine() { std::memset(grids, 0, sizeof(grids)); }

    int ploop() override { return ploopValue; }
    int fftp() override { return fftpValue; }
    int fftp512Band() override { return band512; }
    velmsolid::HistoryGrid* grid(char letter) override
    {
        return letter >= 'A' && letter <= 'I' ? &grids[letter - 'A'] : nullptr;
    }
    // Spectrum of buffer b at bin k: 100 b + k (+ offset), so every value names its origin.
    double spectrumBin(int buffer, int k) override { return 100.0 * buffer + k + spectrumOffset; }
    double coherence(int pair, double n, int k) override
    {
        lastCoherenceN = n;
        return coherenceValue + pair * 10 + k;
    }
    void putToM512BandComplexData(int row, int column, int buffer) override
    {
        const char letters[] = "ABCDEFGH";
        grids[letters[buffer] - 'A'][row][column] = 1000.0 + column;
    }
    void putToM512BandCoherenceData(int row, int column, int column2, int pair) override
    {
        const char letters[] = "CFGHI";
        grids[letters[pair] - 'A'][row][column2] = 2000.0 + column;
    }
    void analyse(int channel, int sampleIndex, int coherenceFlag) override
    {
        calls.push_back("ch" + std::to_string(channel) + "@" + std::to_string(sampleIndex) + "/" +
                        std::to_string(coherenceFlag));
    }

    velmsolid::HistoryGrid grids[9];
    int ploopValue = 0;
    int fftpValue = 512;
    int band512 = 0;
    double spectrumOffset = 0.0;
    double coherenceValue = 50.0;
    double lastCoherenceN = 0.0;
    std::vector<std::string> calls;
};
