// The raw-wave window (nib "NQRawwaveGraph"): wave views, channel lists by
// device layout, grid controls, peak-to-peak read-outs, and the frame it
// saves under "RawwaveGraph N" when it closes.
#pragma once

#include "studio/graphs/GraphWindowController.h"

#include <QString>

namespace studio {

// Frame names of the closed raw-wave windows, one per open count 0..11.
extern QString FrameUsingName[12];

class NQRawwaveGraphController : public GraphWindowController {
public:
    explicit NQRawwaveGraphController(QWidget* parent = nullptr);

    static NQRawwaveGraphController& sharedNQRawwaveGraphController();

    void nibConnections(platform::appkit::NibConnections& c) override;
    void selectX(int n) override;
    void setWRawGainValue(float v) { setGainValue(v); }
    float setRawWaveGain(int channel) const { return gainScaleOfChannel(channel); }
    float setRawWavePP(int channel) const;
    void setpopupselectX(int n) { popupselectX = n; }
    int popupselectXR() const { return popupselectX; }
    void changegrid(QObject* sender);
    void changegridColor(QObject* sender);
    void changegridSlider(QObject* sender);

protected:
    QStringList channelTitles(int deviceConfig) const override;
    int oneChannelMode() const override { return 2; }
    void pushExtras() override;
    void afterFrame() override;
    void windowReadouts() override;
    float maxFrequencyOrTime(float W) const override;
    void closingSteps(QWidget* window) override;
    void viewModeApplied() override;
    void viewChoiceMade(int n) override;
    std::vector<std::pair<const char*, const char*>> readoutNames() const override;

private:
    QAbstractButton* gridON = nullptr;
    platform::appkit::ColorWell* gridColorWell = nullptr;
    QAbstractSlider* gridSlider = nullptr;
    QLabel *displayHereppPowerL = nullptr, *displayHereppPowerR = nullptr;
    QWidget* ppPowerRField = nullptr;
};

} // namespace studio
