// The cubic tunnel window's controller (nib "NQnewave"): a 1/30 s timer that
// runs the brain-switch drive, fits the image sliders once and redraws the
// view; the actions of the drawers' controls; and the brain-switch effects
// (rhythm bands of a switch's first peak, each running an effect 0..19).
// The timer stops when the window closes; the controller does nothing after.
#pragma once

#include "platform/appkit/Nib.h"
#include "platform/appkit/Window.h"

#include <array>
#include <functional>

class QTimer;

namespace studio {

class NQnewaveGLView;

class NQnewaveAppController : public platform::appkit::WindowControllerBase, public platform::appkit::NibObject {
public:
    static constexpr int kBands = 8;

    explicit NQnewaveAppController(QObject* parent = nullptr);
    ~NQnewaveAppController() override;

    // The window-less controller; it only keeps the window's alpha.
    static NQnewaveAppController& sharedNQnewaveAppController();

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;
    void timerUpdate();
    bool timerRunning() const;
    void windowWillClose(QWidget* window) override;
    void setWindowAlphaValue(float a);
    void setMaxTextuerSlider(int n);

    void button(QObject* sender);
    void setRotateSpeedUpX(QObject* sender);
    void setRotateSpeedDownX(QObject* sender);
    void setRotateSpeedLeftX(QObject* sender);
    void setRotateSpeedRightX(QObject* sender);
    void imagePositionX(QObject* sender);
    void MoveModeX(QObject* sender);
    void DrawModeX(QObject* sender);
    void TextureModeX(QObject* sender);
    void DrawSurfaceLineX(QObject* sender);
    void DrawLargeGridX(QObject* sender);
    void TextureEnvX(QObject* sender);
    void ReversedX(QObject* sender);
    void setPColorX(QObject* sender);
    void setFColorX(QObject* sender);
    void setColorMapX(QObject* sender);
    void setDynamicTextureX(QObject* sender);
    void RunTextureX(QObject* sender);
    void ResetPositionX(QObject* sender);
    void LoadTextuerX(QObject* sender);
    void AutoStopX(QObject* sender);
    void changeBackgroundColor(QObject* sender);

    // Brain-switch drive and effects.
    void CubicTunnelControl();
    void CubicTunnelEffect(float value);
    // Band of a first-peak frequency (Hz): 1..7 by the rhythm bounds, 0 for
    // below 2 Hz, 40 Hz and above, and anything that is not a number.
    static int bandOfFrequency(float f);
    void setBSrhythmStateAllOff();
    // All band buttons off, then band k's button to state v.
    void setFrameBS(int band, int v);
    // Band k's button pressed: its state, then its slider's effect.
    void FrameBS(int band, QObject* sender);
    // Stores band k's effect number and runs it.
    void setBandSlider(int band, float v);
    void setSoundBrainNumber(int n) { setSoundBrainNumberX = n; }
    void setSoundPFCNumber(int n) { setSoundPFCNumberX = n; }
    void selectSoundBrain(QObject* sender);
    void selectSoundPFC(QObject* sender);
    void setRunbyBrainswX(int v);
    void RunbyBrainswX_(QObject* sender);
    // The source pop-up's titles for a channel layout.
    static QStringList sourceTitles(int deviceConfig);

    NQnewaveGLView* view() const { return _glView; }
    QWidget* bandButton(int band) const { return bandButtons_[band]; }
    QWidget* bandSlider(int band) const { return bandSliders_[band]; }

    int BSpeakFrequencyZZ = 0;
    int maxImageNXopen = 1;
    int maxImageNZZ = 0;
    std::array<float, kBands> bandValue{1, 2, 3, 4, 5, 6, 7, 8};
    int setSoundBrainNumberX = 0;
    int setSoundPFCNumberX = 0;
    int RunbyBrainswX = 0;

private:
    NQnewaveGLView* _glView = nullptr;
    QTimer* timer = nullptr;
    QWidget* Window = nullptr;
    QWidget* backgroundColorWell = nullptr;
    QWidget* displayHereTextureNumber = nullptr;
    QWidget* SoundBrain = nullptr;
    QWidget* SoundPFC = nullptr;
    QWidget* setPColorXX = nullptr;
    QWidget* setFColorXX = nullptr;
    QWidget* setColorMapXX = nullptr;
    QWidget* setDynamicTextureXX = nullptr;
    QWidget* setRotateSpeedUpXX = nullptr;
    QWidget* setRotateSpeedDownXX = nullptr;
    QWidget* setRotateSpeedLeftXX = nullptr;
    QWidget* setRotateSpeedRightXX = nullptr;
    QWidget* setRunbyBrainswXButton = nullptr;
    QWidget* RunTextureXButton = nullptr;
    QWidget* TextureEnvXButton = nullptr;
    QWidget* DrawModeXMatrix = nullptr;
    QWidget* TextureModeXMatrix = nullptr;
    std::array<QWidget*, kBands> bandButtons_{};
    std::array<QWidget*, kBands> bandSliders_{};
    bool ended_ = false;
};

// Makes the tunnel window's classes known to the nib loader.
void registerCubicTunnelNibClasses();

} // namespace studio
