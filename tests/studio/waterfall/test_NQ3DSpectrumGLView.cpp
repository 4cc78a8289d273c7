// The brain-switch evaluation request: its gates, the source-to-grid mapping
// and concurrent requests.
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include "tests/studio/analysis/BrainSwitchTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace studio {
namespace {

using testkit::setBins;

class EvaluationRequest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testkit::resetEvaluator();
        ShowWindow3DWaterFallBS = 0;
        setPauseX = 0;
        // Every EEG bin 5.0 (counted by BS0), every pair at 100 % (5.0 in the grid).
        for (int b : {0, 1, 3, 4}) setBins(b, [](int) { return 5.0; });
        for (int b : {10, 11, 12, 13}) setBins(b, [](int) { return 100.0; });
    }
    void TearDown() override
    {
        ShowWindow3DWaterFallBS = 0;
        setPauseX = 0;
        setRecX = 1;
    }
    NQ3DSpectrumGLView& view = NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView();
    NQ3DSpectrum& model = NQ3DSpectrum::sharedNQ3DSpectrum();

    // Rows of grid g filled so far (column 0).
    int rowsFilled(int g) const
    {
        int n = 0;
        while (n < kBrainGridSide && model.gridValue(g, n, 0) != 0.0) ++n;
        return n;
    }
    bool anyGridTouched() const
    {
        for (int g = 0; g < kBrainGrids; ++g)
            if (rowsFilled(g) != 0) return true;
        return false;
    }
};

TEST_F(EvaluationRequest, Gates)
{
    struct Case {
        const char* name;
        int shown, paused, source;
        bool evaluates;
    };
    const Case cases[] = {
        {"open road", 0, 0, 4, true},         {"window shown", 1, 0, 4, false},
        {"window shown, other source", 1, 0, 0, false}, {"paused", 0, 1, 4, false},
        {"source 10", 0, 0, 10, false},       {"source -1", 0, 0, -1, false},
    };
    for (const Case& c : cases) {
        model.initPosition();
        ShowWindow3DWaterFallBS = c.shown;
        setPauseX = c.paused;
        view.waven3DBSQC(c.source);
        EXPECT_EQ(anyGridTouched(), c.evaluates) << c.name;
    }
    // After the transport resumes, the next request evaluates.
    model.initPosition();
    ShowWindow3DWaterFallBS = 0;
    setPauseX = 1;
    view.waven3DBSQC(0);
    setPauseX = 0;
    view.waven3DBSQC(0);
    EXPECT_EQ(rowsFilled(kGridCH1), 1);
}

TEST_F(EvaluationRequest, SourceMapsToItsGridBlockAndSurface)
{
    const int grids[kBrainSources] = {0, 1, 3, 4, 2, 5, 6, 7, 8, 9};
    for (int m = 0; m < kBrainSources; ++m) {
        model.initPosition();
        view.waven3DBSQC(m);
        view.waven3DBSQC(m);
        for (int g = 0; g < kBrainGrids; ++g) EXPECT_EQ(rowsFilled(g), g == grids[m] ? 2 : 0) << m << " grid " << g;
        // The block lives in the array of the source's kind, under the source's own number.
        float fft, coherence;
        {
            std::lock_guard lock(NQ3DSpectrum::blockMutex(m));
            fft = peakSWfftCount[m].count(0);
            coherence = peakSWcoherenceCount[m].count(0);
        }
        EXPECT_EQ(m < 4 ? fft : coherence, 2.0f) << m;
        EXPECT_EQ(m < 4 ? coherence : fft, 0.0f) << m;
        NQ3DSpectrum::Surface surface;
        model.copySwitchSurface(grids[m], surface);
        EXPECT_EQ(surface[59][63], 2.0f / 3.0f) << m; // BS0 at column 0
    }
}

TEST_F(EvaluationRequest, SharedViewStartsAtColumnZero)
{
    setBins(0, [](int k) { return k + 1.0; });
    view.waven3DBSQC(0);
    EXPECT_EQ(model.gridValue(kGridCH1, 0, 0), 1.0);
    EXPECT_EQ(model.gridValue(kGridCH1, 0, 63), 64.0);
}

TEST_F(EvaluationRequest, RowClockGatesTheViewsOwnDisplay)
{
    NQ3DSpectrumGLView own;
    own.shapeChange = 2; // CH1 alone
    setRecX = 1;
    openPort = 1;
    tploop = 4;
    tploopBB = 100;
    ploop = 103;
    own.waven3DBS(); // fewer than tploop samples: nothing
    EXPECT_EQ(rowsFilled(kGridCH1), 0);
    ploop = 104;
    own.waven3DBS();
    EXPECT_EQ(rowsFilled(kGridCH1), 1);
    EXPECT_EQ(tploopBB.load(), 104);
    openPort = 0;
    ploop = 110;
    own.waven3DBS(); // no port: no row, but the clock moves on
    EXPECT_EQ(rowsFilled(kGridCH1), 1);
    EXPECT_EQ(tploopBB.load(), 110);
    setRecX = 0; // playback: every call while running
    own.waven3DBS();
    own.waven3DBS();
    EXPECT_EQ(rowsFilled(kGridCH1), 3);
    ploop = testkit::kIndex;
}

// N threads of M requests for one source advance its history by N x M rows,
// while readers only ever see whole result blocks.
TEST_F(EvaluationRequest, ConcurrentRequestsAdvanceOneRowEach)
{
    constexpr int kThreads = 6;
    constexpr int kRequests = 10; // 60 rows: inside the 64-row history
    for (int s : {kSourceCH1, kSourceCH1CH2}) {
        for (int k = 1; k <= 8; ++k) {
            brainSWX[s].setFL(k, 0.0f);
            brainSWX[s].setFH(k, 63.0f);
            brainSWX[s].setPL(k, 4.0f); // the filled rows (5.0, or 10 for 100 %), not the empty ones
            brainSWX[s].setPH(k, 100.0f);
        }
    }
    for (int round = 0; round < 50; ++round) {
        model.initPosition();
        std::atomic<bool> done{false};
        std::atomic<int> torn{0}, backwards{0};
        // In a whole block every switch counts the same rows at every column.
        std::thread reader([&] {
            float last = 0.0f;
            while (!done.load()) {
                const BrainSwitchResultBlock b = NQ3DSpectrum::resultBlock(kSourceCH1);
                for (int k = 1; k <= 8; ++k)
                    if (b.count(k) != b.count(0)) ++torn;
                if (b.count(0) < last) ++backwards;
                last = b.count(0);
            }
        });
        std::thread other([&] { // another source and the band query alongside
            while (!done.load()) {
                view.waven3DBSQC(kSourceCH1CH2);
                NQFFT::sharedNQFFT().peakAVCoherenceBand(kSourceCH1CH2, 0.0f, 20.0f, 0);
            }
        });
        std::vector<std::thread> senders;
        for (int t = 0; t < kThreads; ++t)
            senders.emplace_back([&] {
                for (int i = 0; i < kRequests; ++i) view.waven3DBSQC(kSourceCH1);
            });
        for (std::thread& t : senders) t.join();
        done = true;
        reader.join();
        other.join();

        EXPECT_EQ(rowsFilled(kGridCH1), kThreads * kRequests) << round;
        EXPECT_EQ(NQ3DSpectrum::resultBlock(kSourceCH1).count(0), static_cast<float>(kThreads * kRequests));
        EXPECT_EQ(torn.load(), 0) << round;
        EXPECT_EQ(backwards.load(), 0) << round;
    }
}

} // namespace
} // namespace studio
