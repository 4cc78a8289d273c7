// "VELM4 QC all": velmstudio as a processor patch. Every patch of the bundle
// shares one analyzer, started by the first startExecution of the process;
// an instance keeps only its ports, the last-seen inputs it needs for change
// detection and a copy of its last band outputs.
#pragma once

#include "engine/RawTextStream.h"
#include "platform/appkit/Nib.h"
#include "platform/qc/QCTextPlugIn.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace studio {

// 1 until the first patch of the process has started the analyzer.
extern std::atomic<int> firsttimestartmainloopX;
// Last-seen phone-window input of the phone link.
extern std::atomic<int> inputAutoIphoneConnectionY;
// Status text of the phone link (lock bufferInputCXMutex).
extern std::mutex bufferInputCXMutex;
extern char bufferInputCX[256];

// Window close notifications.
extern const char* const PreferenceCloseWindowNotification;
extern const char* const WaterfallCloseWindowNotification;
extern const char* const WaterfallBSCloseWindowNotification;
extern const char* const BSMixerCloseWindowNotification;
extern const char* const AutoIphoneConnectionCloseWindowNotification;
extern const char* const BargraphCloseWindowNotification;
extern const char* const RawdataCloseWindowNotification;
extern const char* const needUpdateQCDataBufferNotification;
extern const char* const didchangeBSfromBrainNoteNotification;

// One rhythm band of the band outputs, limits in Hz.
struct RhythmBand {
    const char* name;
    float lowF, highF;
    const char* outputKey;
};
// Eye, Delta, Theta, Alpha, Low Beta, Mid Beta, High Beta, Gamma, AC.
extern const RhythmBand RhythmBandTable[9];

// " %02d:%02d:%02d.%03d" of sample index i at r samples per second.
QString timeStampText(long i, int r);

// The preferences file a composition may name: a bare file name inside the
// preferences folder; nullopt (after a message on standard output) for a
// name with folder parts, "." or "..", or an empty name.
std::optional<std::string> preferenceFilePath(const QString& name);

// Operations of neighbouring subsystems the patch calls. Each defaults to the
// subsystem's own operation where it exists (or to the pieces of it that
// exist); tests replace them.
struct VelmStudioNeighbours {
    std::function<void()> setAutoPortON;                    // SetPortView setAutoPortON
    std::function<void()> setoffSerialX;                    // SetPortView setoffSerialX: 1
    std::function<void()> setoffSerial2X;                   // SetPortView setoffSerial2X: 1
    std::function<void()> stopAwaitingDevice;               // Port ON fell: no device awaited
    std::function<void(const std::string&)> sendSerialOutBS; // NQSerialPort sendSerialOutBS:
    std::function<void(int)> waven3DBSQC;                   // NQ3DSpectrumGLView waven3DBSQC:
    std::function<void()> clear3DWaterFall;                 // NQ2DSpectrum initPositionZ (set at bundle load)
    std::function<void(const std::string&)> openDataForAllPreference; // VELM4DrawDocument
    // The auto-load input's file, with the device's port setup (a missing
    // file loads nothing and says nothing).
    std::function<void(const std::string&)> autoLoadPreference;
    std::function<void()> setPlay;                          // TypeTextHere setPlay: 1
    std::function<void()> setRec;                           // TypeTextHere setRec: 1
    std::function<void(int)> setLoopModeX;                  // TypeTextHere setLoopModeX:
    // Loads a window's nib with the patch as owner; null on failure (after
    // "Failed to load NAME.nib" and a beep).
    std::function<QWidget*(const QString&, platform::appkit::NibObject*)> loadNib;
};
VelmStudioNeighbours& velmStudioNeighbours();
// Back to the defaults.
void resetVelmStudioNeighbours();
// The "BS Mixer" window's opener, used by the default loadNib for
// "MainMenuBezierPath" (the mixer library links this one, so the bundle sets
// it at load). Survives resetVelmStudioNeighbours.
void setMixerWindowOpener(std::function<QWidget*(platform::appkit::NibObject*)> opener);

class VelmStudioPlugIn final : public platform::qc::QCTextPlugIn, public platform::appkit::NibObject {
public:
    VelmStudioPlugIn();
    ~VelmStudioPlugIn() override;

    platform::qc::PlugInAttributes attributes() const override;
    std::optional<platform::qc::PortAttributes>
    attributesForPropertyPortWithKey(const QString& key) const override;
    platform::qc::ExecutionMode executionMode() const override
    {
        return platform::qc::ExecutionMode::Processor;
    }
    platform::qc::TimeMode timeMode() const override { return platform::qc::TimeMode::None; }
    // velmhost shows the analyzer's menus while the patch is loaded.
    QList<QMenu*> menus(QWidget* parent) override;
    bool openDocumentFile(const QString& path, QString* error) override;
    bool saveFrontDocument(const QString& path, QString* error) override;
    // What the device is doing, for the host's status line.
    QString statusMessage() const override;

    bool startExecution(platform::qc::QCPlugInContext* context) override;
    bool execute(platform::qc::QCPlugInContext* context, double time, const QVariantMap& arguments) override;

    void setBSA();
    void timerStamp(long i);
    void NSStringToCX2(const QString& s);
    // Observer of "needUpdateQCDataBuffer": the raw device text reaches the
    // string outputs while "Port ON" is set.
    void needUpdateQCDataBuffer();
    // Every batch read since the last publication to "outputString" and the
    // settings text; nothing when none came.
    void copyRawDeviceText();
    // Adds (1) or removes (other values) the String input "argument1".
    void updateName(int n);
    // One instance made on first use (the host makes the patch instances).
    static VelmStudioPlugIn& sharedVelmStudioPlugIn();
    void setBStoQC();
    bool inputPortONState() const { return inputBool(QStringLiteral("inputPortON")); }

    // Copies of the last band outputs (eye .. AC).
    double eyePeakX = 0, deltaPeakX = 0, thetaPeakX = 0, alphaPeakX = 0, lowbetaPeakX = 0,
           midbetaPeakX = 0, highbetaPeakX = 0, gammaPeakX = 0, acPeakX = 0;

private:
    // Source and switch number as table indexes (larger values: the last).
    unsigned source() const;
    unsigned switchNumber() const;
    void windowInputs();
    void updateOutputs(unsigned mode, unsigned source);
    void postCloseNotification(const char* name);
    // Loads the file named by inputPrefFilePath.
    void autoLoadPreference();

    bool inputPortONX = false, inputSendStringToOutportX = false;
    unsigned inputSetBrainChannelX = 0, inputBrainSWNumberX = 0;
    bool inputPreferencesX = false, inputRawdataX = false, inputBarGraphX = false, inputWaterFallX = false,
         inputBSWaterFallX = false, inputBSMixerX = false, inputExportdataX = false,
         inputAutoLoadPreferanceX = false, inputAutoIphoneConnectionX = false;
    double LVBSZ = 0, HVBSZ = 0, LFBSZ = 0, HFBSZ = 0;
    bool AutoPlayZ = false, LoopModeZ = false;
    int observerToken_ = 0;
    engine::DataStringPublisher publisher_;
    bool publishedDeviceText_ = false;
};

} // namespace studio
