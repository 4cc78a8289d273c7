// Evaluations on other threads write the model's surfaces while the main
// thread builds normals and draws all twenty surfaces: the draw modes read
// snapshots, so this stays free of data races (run under the thread
// sanitizer build) and every frame sees whole surfaces.
#include "studio/waterfall/NQ3DSpectrumDecorations.h"
#include "studio/waterfall/NQ3DSpectrumDrawModes.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "tests/studio/analysis/BrainSwitchTestSupport.h"

#include "BsmixGLTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace studio;

class BSMixConcurrentDraw : public bsmixtest::BsmixGLTest {};

TEST_F(BSMixConcurrentDraw, FourEvaluatorsWhileTheMainThreadDraws)
{
    studio::testkit::resetEvaluator();
    ShowWindow3DWaterFallBS = 0;
    setPauseX = 0;
    for (int b : {0, 1, 3, 4})
        studio::testkit::setBins(b, [](int i) { return 2.0 + (i % 7); });
    for (int b : {10, 11, 12, 13})
        studio::testkit::setBins(b, [](int i) { return 40.0 + i % 50; });
    NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
    mesh.mainNewave();
    topView();

    std::atomic<bool> done{false};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&, t] {
            NQ3DSpectrumGLView& view = NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView();
            while (!done.load())
                for (int m = t; m < 10; m += 4)
                    view.waven3DBSQC(m);
        });
    for (int frame = 0; frame < 6; ++frame) {
        setupTimeNumber(frame * 10);
        if (frame == 3)
            mesh.resetn(3);
        for (int s = 0; s < 20; ++s) {
            mesh.getFaceNorms(s);
            mesh.getVertNorms();
            drawSmoothShaded(s, frame % 2, 0, 2 + s % 10, 1, 2);
            drawFlatShaded(s);
        }
        glFinish();
    }
    done = true;
    for (std::thread& t : senders)
        t.join();
    // The last snapshot is whole: every vertex normal is a unit vector.
    for (int i = 0; i < grid; ++i)
        for (int j = 0; j < grid; ++j) {
            const float* n = mesh.vertNorms[i][j];
            ASSERT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-4f) << i << " " << j;
        }
}

} // namespace
