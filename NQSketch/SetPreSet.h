// The preset flags and the preferences file name: one model for the PreSet
// pane, the menu's Load and Save Preferences and the port pane's channel
// layout announcements ("SevDevConfig1".."SevDevConfig4").
#pragma once

#include <QString>

#include <atomic>

namespace studio {

// Group switches of the two columns.
extern std::atomic<int> setAllX, setBrainDataOnlyX, setPreferenceOnlyX;
extern std::atomic<int> setAllSaveX, setBrainDataOnlySaveX, setPreferenceOnlySaveX;

// Items that govern nothing outside the pane (load and save column).
extern std::atomic<int> setDislpayX, setDislpaySaveX, setRawWaveX, setRawWaveSaveX, set2DBarX, set2DBarSaveX, set3DWaterFallX, set3DWaterFallSaveX, set3DWaterFallBSMixerX, set3DWaterFallBSMixerSaveX, setEEGneurofeedbackX, setEEGneurofeedbackSaveX, setSoundWindowX, setSoundWindowSaveX, setMovieWindowX, setMovieWindowSaveX, setCubictunnelWindowX, setCubictunnelWindowSaveX, setAllWindowlayoutX, setAllWindowlayoutSaveX;

class SetPreSet {
public:
    static SetPreSet& sharedSetPreSet();

    // The first call sets both columns to All and observes the menu's and
    // the port pane's notifications; every call resets the file name, and
    // each later one shows the flags in the panes again.
    void init();
    // The first init has run (the bundle runs it when it loads).
    bool initialised() const { return observing_; }

    const QString& outputPath() const { return outputPath_; }
    void setOutputPath(const QString& name) { outputPath_ = name; }

    void setAll(int v);
    void setBrainDataOnly(int v);
    void setPreferenceOnly(int v);
    void setAllSave(int v);
    void setBrainDataOnlySave(int v);
    void setPreferenceOnlySave(int v);
    void setAllstate(int v);
    void setAllstateSave(int v);
    // Channels 1..n on, the rest off, in both columns.
    void SevDevConfig(int n);

    // Ask, then read or write the preferences file under outputPath();
    // false when cancelled or failed (a failed save is shown).
    bool selectOpen();
    bool selectSave();

private:
    QString outputPath_ = QStringLiteral("com.tarnwick.VELM4.prefs.plist");
    bool observing_ = false;
};

} // namespace studio
