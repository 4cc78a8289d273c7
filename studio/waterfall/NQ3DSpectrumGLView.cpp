#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "studio/analysis/NQ3DSpectrum.h"

namespace studio {

std::atomic<int> ShowWindow3DWaterFallBS{0};
std::atomic<int> tploop{4};

NQ3DSpectrumGLView& NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView()
{
    static NQ3DSpectrumGLView* instance = new NQ3DSpectrumGLView(); // lives for the process
    return *instance;
}

void NQ3DSpectrumGLView::waven3DBSQC(int m)
{
    if (ShowWindow3DWaterFallBS.load() != 0) return;
    if (setPauseX.load() != 0) return;
    if (m < 0 || m >= kBrainSources) return;
    NQ3DSpectrum::sharedNQ3DSpectrum().waven(oneBrainwave.load(), towBrainwave.load(), m + 2,
                                             StartFrequencyXX.load());
}

void NQ3DSpectrumGLView::waven3DBS()
{
    takeRowWhenDue(oneBrainwave.load(), towBrainwave.load(), shapeChange.load(), StartFrequencyXX.load());
}

void takeRowWhenDue(int oneBrain, int towBrain, int shapeC, int startFrequency)
{
    auto evaluate = [&] { NQ3DSpectrum::sharedNQ3DSpectrum().waven(oneBrain, towBrain, shapeC, startFrequency); };
    if (setRecX.load() != 0) {
        const int now = ploop.load();
        if (now - tploopBB.load() < tploop.load()) return;
        if (openPort.load() != 0 && setPauseX.load() == 0) evaluate();
        tploopBB.store(now);
        return;
    }
    if (setPauseX.load() == 0) evaluate();
}

} // namespace studio
