// The bar-graph window (nib "NQ2DBarGraph"): spectrum views, channel lists by
// device layout, peak read-outs of the shown pair, the log-power scale, and
// the display gains it rewrites on every tick.
#pragma once

#include "studio/graphs/GraphWindowController.h"

namespace studio {

class NQ2DBarGraphController : public GraphWindowController {
public:
    explicit NQ2DBarGraphController(QWidget* parent = nullptr);

    // The window-less instance (created on first call; never freed).
    static NQ2DBarGraphController& sharedNQ2DBarGraphController();

    void nibConnections(platform::appkit::NibConnections& c) override;
    void selectX(int n) override;
    void setWBarGainValue(float v) { setGainValue(v); }
    float setBar2DGain(int channel) const { return gainScaleOfChannel(channel); }
    void setBar2DGainAX();
    void sendTextB(QObject* sender);
    void closeTheWindow(QWidget* window) override;
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }

protected:
    QStringList channelTitles(int deviceConfig) const override;
    int oneChannelMode() const override { return 4; }
    int restoredChannel() const override;
    int gainChannel() const override { return 0; }
    void refreshGains() override { setBar2DGainAX(); }
    void windowReadouts() override;
    void afterFrameRate() override;
    bool logValueScale() override;
    float maxFrequencyOrTime(float W) const override;
    float cursorValueText(float v) const override;
    std::vector<std::pair<const char*, const char*>> readoutNames() const override;

private:
    QLabel *displayHerePeakV1 = nullptr, *displayHerePeakV2 = nullptr, *displayHerePeakF1 = nullptr,
           *displayHerePeakF2 = nullptr, *displayHereFez = nullptr;
    QWidget *PeakV1Field = nullptr, *PeakV2Field = nullptr, *PeakF1Field = nullptr, *PeakF2Field = nullptr;
};

// Makes the graph windows' classes known to the nib loader.
void registerGraphNibClasses();

} // namespace studio
