// The cubic tunnel controller's brain-switch drive and effects.
#include "studio/graphs/NQnewaveAppController.h"

#include "platform/appkit/Controls.h"
#include "studio/analysis/BrainSourceNames.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/graphs/NQnewave.h"
#include "studio/graphs/NQnewaveGLView.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

namespace studio {

namespace appkit = platform::appkit;

// Item order matters: selectSoundBrain stores the index of the picked item as the source number,
// so the dashes hold the places of sources a layout lacks. With one channel, "CH 1" is still index
// 0.
QStringList NQnewaveAppController::sourceTitles(int deviceConfig)
{
    switch (deviceConfig) {
    case 0: return {"CH 1", "---", "---", "---", "---", "---"};
    case 1: return {"CH 1 (L)", "CH 2 (R)", "--", "---", "Coherence", "----"};
    case 2: return {"CH 1", "CH 2", "CH 3", "--", "Coherence", "---"};
    case 3: {
        QStringList titles;
        for (const char* name : kSourceNamesCoherenceLast)
            titles << QString::fromLatin1(name);
        return titles;
    }
    default: return {"CH 1", "CH 2", "CH 3", "CH 4", "1 Brain Coherence", "2 Brain Coherence"};
    }
}

// Each band takes its lower bound and leaves out its upper one: 7.9 Hz gives band 2, 8.0 Hz gives
// band 3 and 40 Hz falls through to 0. NaN fails every comparison and ends there too.
int NQnewaveAppController::bandOfFrequency(float f)
{
    static constexpr float kBounds[kBands + 1] = {0.0f, 2.0f, 4.0f, 8.0f, 12.0f, 15.0f, 20.0f, 30.0f, 40.0f};
    if (f > 0.0f && f < 2.0f)
        return 0;
    for (int band = 1; band < kBands; ++band)
        if (f >= kBounds[band] && f < kBounds[band + 1])
            return band;
    return 0;
}

// Acts on a change of band, not on each call. With 10 Hz the band is 3 and bandValue[3] starts as
// 4, so shape 4 is laid out; 11 Hz at the next call is still band 3 and leaves the running tunnel
// alone. Without the comparison the mesh would be reset at each call.
void NQnewaveAppController::CubicTunnelControl()
{
    if (RunbyBrainswX == 0)
        return;
    const int source = setSoundBrainNumberX;
    NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().waven3DBSQC(source);
    const float f = NQ3DSpectrum::resultBlock(source).frequency(setSoundPFCNumberX);
    const int band = bandOfFrequency(f);
    if (band != BSpeakFrequencyZZ) {
        setBSrhythmStateAllOff();
        CubicTunnelEffect(bandValue[band]);
        setFrameBS(band, 1);
    }
    // Not reached while the drive is off, so the last band survives a pause, and switching on
    // again in that same band runs no effect.
    BSpeakFrequencyZZ = band;
}

// Maps 0..9 to mesh shapes, 10..13 to texture modes 0..3, 14..17 to one rotation speed each, 18 to
// the camera reset and 19 to the stop. So 12.7 becomes 12 and selects texture mode 2. The range
// test comes before the cast because converting an out-of-range float to int is undefined.
void NQnewaveAppController::CubicTunnelEffect(float value)
{
    // Truncated toward zero; negative results, numbers above 19 and NaN do nothing.
    if (!(value > -1.0f && value < 20.0f))
        return;
    const auto n = static_cast<unsigned>(static_cast<int>(value));
    NQnewave& mesh = NQnewave::sharedNQnewave();
    if (n <= 9) {
        mesh.setSpeeddn(2);
        mesh.resetdn(static_cast<int>(n));
        mesh.godn();
        return;
    }
    // Shapes go to the shared mesh and work without a view; the effects from here on need one.
    if (!_glView)
        return;
    switch (n) {
    case 10:
    case 11:
    case 12:
    case 13: _glView->setTextureModeX(static_cast<int>(n) - 10); break;
    case 14: _glView->setRotateSpeedUpXX(10.0f); break;
    case 15: _glView->setRotateSpeedDownXX(10.0f); break;
    case 16: _glView->setRotateSpeedLeftXX(10.0f); break;
    case 17: _glView->setRotateSpeedRightXX(10.0f); break;
    case 18: _glView->setResetPositionX(0); break;
    case 19:
        _glView->setAutoStopX(0);
        appkit::setFloatValue(setRotateSpeedUpXX, 0);
        appkit::setFloatValue(setRotateSpeedDownXX, 10);
        appkit::setFloatValue(setRotateSpeedLeftXX, 10);
        appkit::setFloatValue(setRotateSpeedRightXX, 0);
        _glView->update();
        break;
    default: break;
    }
}

void NQnewaveAppController::setBSrhythmStateAllOff()
{
    for (QWidget* b : bandButtons_)
        appkit::setIntegerValue(b, 0);
}

void NQnewaveAppController::setFrameBS(int band, int v)
{
    if (band < 0 || band >= kBands)
        return;
    setBSrhythmStateAllOff();
    appkit::setIntegerValue(bandButtons_[band], v);
}

void NQnewaveAppController::FrameBS(int band, QObject* sender)
{
    if (band < 0 || band >= kBands)
        return;
    setFrameBS(band, appkit::integerValue(sender));
    setBandSlider(band, bandValue[band]);
}

// The number is kept as well as run, because CubicTunnelControl reads it when the frequency next
// enters this band.
void NQnewaveAppController::setBandSlider(int band, float v)
{
    if (band < 0 || band >= kBands)
        return;
    bandValue[band] = v;
    CubicTunnelEffect(v);
}

void NQnewaveAppController::selectSoundBrain(QObject* sender)
{
    setSoundBrainNumber(appkit::indexOfSelectedItem(sender));
}

void NQnewaveAppController::selectSoundPFC(QObject* sender)
{
    setSoundPFCNumber(appkit::indexOfSelectedItem(sender));
}

void NQnewaveAppController::setRunbyBrainswX(int v)
{
    appkit::setIntegerValue(setRunbyBrainswXButton, v);
    RunbyBrainswX = v;
}

void NQnewaveAppController::RunbyBrainswX_(QObject* sender) { setRunbyBrainswX(appkit::integerValue(sender)); }

} // namespace studio
