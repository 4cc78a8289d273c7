/*
 * Runs the brain-wave analyzer as one patch of a host composition: input ports steer the windows,
 * the device port, the transport and the brain switches, and output ports carry the results.
 * startExecution brings the analyzer up once; after that execute compares the control inputs with
 * the values it last acted on and reacts to changes. Many calls into other subsystems go through
 * the replaceable functions of velmStudioNeighbours(). Switch levels go from the ports to brainSWX
 * in setBSA and come back in setBStoQC. Device text reaches the output through publisher_, from
 * execute as well as from a notification observer.
 */
#include "studio/shell/VelmStudioPlugIn.h"

#include "studio/shell/AboutWindow.h"
#include "studio/shell/ClockText.h"
#include "studio/shell/VelmStudioWiring.h"

#include "studio/shell/WindowOpeners.h"

#include "studio/exportwindow/DataExport.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "studio/shell/StringHelpers.h"
#include "NQSerialFFT/PortSettings.h"
#include "platform/serial/SerialPorts.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "engine/Decoders.h"
#include "platform/appkit/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/WindowController.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace studio {

// 1 until startExecution has completed the start-up, then 0. The flag belongs to the process and
// not to one patch, so another instance started later returns before the start-up steps.
std::atomic<int> firsttimestartmainloopX{1};
std::atomic<int> inputAutoIphoneConnectionY{0};
// Held while execute reads bufferInputCX. Code that fills the buffer has to hold it too, or a
// half-written text could reach the output port.
std::mutex bufferInputCXMutex;
char bufferInputCX[256] = {};

const char* const PreferenceCloseWindowNotification = "PreferenceCloseWindowNotification";
const char* const BargraphCloseWindowNotification = "BargraphCloseWindowNotification";
const char* const RawdataCloseWindowNotification = "RawdataCloseWindowNotification";
const char* const WaterfallCloseWindowNotification = "WaterfallCloseWindowNotification";
const char* const WaterfallBSCloseWindowNotification = "WaterfallBSCloseWindowNotification";
const char* const BSMixerCloseWindowNotification = "BSMixerCloseWindowNotification";
const char* const AutoIphoneConnectionCloseWindowNotification = "AutoIphoneConnectionCloseWindowNotification";
// Posting and observing match on the text, not on the constant's name: this value and the next one
// lack the "Notification" ending that the ones above have.
const char* const needUpdateQCDataBufferNotification = "needUpdateQCDataBuffer";
const char* const didchangeBSfromBrainNoteNotification = "didchangeBSfromBrainNote";

// Frequency range and output port of each rhythm, from low to high. updateOutputs relies on the
// positions: rows 1 to 7 are the bands kept by the percent mode without Eye and AC, rows 0 and 8
// the two it sets to zero. Moving a row changes that mode and the order of its copies array.
const RhythmBand RhythmBandTable[9] = {
    {"Eye", 0.0f, 1.9f, "outputeyePeak"},
    {"Delta", 2.0f, 3.9f, "outputdeltaPeak"},
    {"Theta", 4.0f, 7.9f, "outputthetaPeak"},
    {"Alpha", 8.0f, 11.9f, "outputalphaPeak"},
    {"Low Beta", 12.0f, 14.9f, "outputlowbetaPeak"},
    {"Mid Beta", 15.0f, 19.9f, "outputmidbetaPeak"},
    {"High Beta", 20.0f, 30.9f, "outputhighbetaPeak"},
    {"Gamma", 31.0f, 45.9f, "outputgammaPeak"},
    {"AC", 46.0f, 61.0f, "outputacPeak"},
};

namespace {

using platform::qc::PortAttributes;
using platform::qc::PortType;
using platform::qc::Value;

// Highest value of inputSetBrainChannel: 0 to 3 are single channels, 4 to 9 coherence pairs.
// source() clamps to it before the number is used as an index into brainSWX.
constexpr unsigned kMaxSource = 9;
// Highest switch number as the port counts, from 0. setBSA and setBStoQC add 1, so the records are
// addressed as switches 1 to 8.
constexpr unsigned kMaxSwitch = 7;
// updateOutputs treats band values below this as zero and divides by a maximum only when it is
// larger than this, so silent input causes no division by zero.
constexpr float kBandFloor = 0.000001f;

using platform::qc::PortSpec;

// The one table behind both the ports the constructor adds and the attributes the host asks for.
// The keys are also spelled out wherever this code reads or sets a port, so a renamed key must
// change in each of those places, and compositions that use the old key lose their connection. For
// an index port the maximum is one less than the number of menu titles: 3 for four modes, 9 for
// ten sources, 7 for eight switches.
const std::vector<PortSpec>& portSpecs()
{
    static const std::vector<PortSpec> specs = {
        {"outputportON", PortType::Boolean, false, "Port Active", {}, {}, {}},
        {"outputploopcount", PortType::Index, false, "Sample Count", {}, {}, {}},
        {"outputTime", PortType::String, false, "Time Monitor", {}, {}, {}},
        {"outputbatteryMonitor", PortType::Number, false, "Battery Monitor", {}, {}, {}},
        {"outputBS0", PortType::Number, false, "Brain Switch 0", {}, {}, {}},
        {"outputBS1", PortType::Number, false, "Brain Switch 1", {}, {}, {}},
        {"outputBS2", PortType::Number, false, "Brain Switch 2", {}, {}, {}},
        {"outputBS3", PortType::Number, false, "Brain Switch 3", {}, {}, {}},
        {"outputBS4", PortType::Number, false, "Brain Switch 4", {}, {}, {}},
        {"outputBS5", PortType::Number, false, "Brain Switch 5", {}, {}, {}},
        {"outputBS6", PortType::Number, false, "Brain Switch 6", {}, {}, {}},
        {"outputBS7", PortType::Number, false, "Brain Switch 7", {}, {}, {}},
        {"outputBS8", PortType::Number, false, "Brain Switch 8", {}, {}, {}},
        {"outputeyePeak", PortType::Number, false, "Eye", {}, {}, {}},
        {"outputdeltaPeak", PortType::Number, false, "Delta", {}, {}, {}},
        {"outputthetaPeak", PortType::Number, false, "Theta", {}, {}, {}},
        {"outputalphaPeak", PortType::Number, false, "Alpha", {}, {}, {}},
        {"outputlowbetaPeak", PortType::Number, false, "Low Beta", {}, {}, {}},
        {"outputmidbetaPeak", PortType::Number, false, "Mid Beta", {}, {}, {}},
        {"outputhighbetaPeak", PortType::Number, false, "High Beta", {}, {}, {}},
        {"outputgammaPeak", PortType::Number, false, "Gamma", {}, {}, {}},
        {"outputacPeak", PortType::Number, false, "AC", {}, {}, {}},
        {"outputPeakF", PortType::Number, false, "Peak Frequency", {}, {}, {}},
        {"outputPeakV", PortType::Number, false, "Peak Voltage", {}, {}, {}},
        {"outputIPhoneConnectionString", PortType::String, false, "iPhone Auto Connection String", {}, {}, {}},
        {"outputString", PortType::String, false, "VELM4 Data String Output", {}, {}, {}},

        {"inputPreferences", PortType::Boolean, true, "Preferences Window", {}, {}, {}},
        {"inputRawdata", PortType::Boolean, true, "Rawdata Window", {}, {}, {}},
        {"inputBarGraph", PortType::Boolean, true, "BarGraph Window", {}, {}, {}},
        {"inputWaterFall", PortType::Boolean, true, "WaterFall Window", {}, {}, {}},
        {"inputBSWaterFall", PortType::Boolean, true, "BSWaterFall Window", {}, {}, {}},
        {"inputBSMixer", PortType::Boolean, true, "BSMixer Window", {}, {}, {}},
        {"inputExportdata", PortType::Boolean, true, "Exportdata Window", {}, {}, {}},
        {"inputAutoIphoneConnection", PortType::Boolean, true, "iPhone sever Window", {}, {}, {}},
        {"inputUpdate", PortType::Boolean, true, "Output Update", {}, {}, {}},
        {"inputPortON", PortType::Boolean, true, "Port ON", {}, {}, {}},
        {"inputBatteryTrigger", PortType::Boolean, true, "Battery Trigger", {}, {}, {}},
        {"inputMultiPeakPowerMode", PortType::Index, true, "Brain Rhythm Mode", Value(0u), 3.0,
         {"Band Power", "Peak Voltage", "Band Power Percent No Eye and AC", "Band Power Percent All Frequency"}},
        {"inputSetBrainChannel", PortType::Index, true, "Set Brain Channel", Value(0u), 9.0,
         {"CH 1 (Left)", "CH 2 (Right)", "CH 3 (Left)", "CH 4 (Right)", "Coherence CH 1 & CH 2",
          "Coherence CH 3 & CH 4", "Coherence CH 1 & CH 3 ", "Coherence CH 2 & CH 4", "Coherence CH 1 & CH 4",
          "Coherence CH 2 & CH 3"}},
        {"inputOutputGain", PortType::Number, true, "Output Gain", Value(1.0), 100.0, {}},
        {"inputBrainSWNumber", PortType::Index, true, "Brain Switch Number", Value(0u), 7.0,
         {"Brain Switch 1", "Brain Switch 2", "Brain Switch 3", "Brain Switch 4", "Brain Switch 5",
          "Brain Switch 6", "Brain Switch 7", "Brain Switch 8"}},
        {"inputHV", PortType::Number, true, "BS High Voltage Level", Value(20.0), 200.0, {}},
        {"inputLV", PortType::Number, true, "BS Low Voltage Level", Value(1.0), 200.0, {}},
        {"inputHF", PortType::Number, true, "BS High Frequency Level", Value(60.0), 200.0, {}},
        {"inputLF", PortType::Number, true, "BS Low Frequency Level", Value(0.0), 200.0, {}},
        {"inputAutoLoadPreferance", PortType::Boolean, true, nullptr, {}, {}, {}},
        {"inputPrefFilePath", PortType::String, true, "Preference File Path",
         Value(QStringLiteral("com.tarnwick.VELM4.prefs.plist")), {}, {}},
        {"inputAutoPlay", PortType::Boolean, true, "Auto Play File", {}, {}, {}},
        {"inputLoopMode", PortType::Boolean, true, "Loop Mode", {}, {}, {}},
        {"inputSendStringToOutport", PortType::Boolean, true, "Send String To Outport", {}, {}, {}},
        {"inputStringToSendToOutport", PortType::String, true, "String To Outport",
         Value(QStringLiteral("AHB50000")), {}, {}},
        {"inputVELM4DataString", PortType::String, true, "VELM4 Data String Input",
         Value(QStringLiteral("VELM4 Data String Input")), {}, {}},
    };
    return specs;
}

// Ties a Boolean input to the nib loaded when it rises and to the notification posted when it
// falls.
struct WindowInput {
    const char* key;
    const char* nib;
    const char* closeNotification; // null: the window stays open when the input falls
};

// Row i belongs to seen[i] in windowInputs. A row added, removed or moved here needs the same
// change there, and a new count also changes the loop bound of 8.
const WindowInput kWindowInputs[8] = {
    {"inputPreferences", "Preferences", PreferenceCloseWindowNotification},
    {"inputRawdata", "NQRawwaveGraph", RawdataCloseWindowNotification},
    {"inputBarGraph", "NQ2DBarGraph", BargraphCloseWindowNotification},
    {"inputWaterFall", "NQ2DSpectrum", WaterfallCloseWindowNotification},
    {"inputBSWaterFall", "NQ3DSpectrum", WaterfallBSCloseWindowNotification},
    {"inputBSMixer", "MainMenuBezierPath", BSMixerCloseWindowNotification},
    {"inputExportdata", "MainExportdata", nullptr},
    {"inputAutoIphoneConnection", "NQDrawerSoundX", AutoIphoneConnectionCloseWindowNotification},
};

// The mixer window lives in a library that links this one; the bundle
// hands its opener in at load (see setMixerWindowOpener).
std::function<QWidget*(platform::appkit::NibObject*)>& mixerWindowOpener()
{
    // Kept inside the function so that it is constructed at first use, even if the opener is
    // handed in by another library's static initialiser.
    static std::function<QWidget*(platform::appkit::NibObject*)> f;
    return f;
}

// Windows of this library that need more than loading their nib.
const bool openersRegistered = [] {
    // The export window registers its class and connects the export to the
    // analysis settings before it loads.
    registerWindowOpener(QStringLiteral("MainExportdata"),
                         [](platform::appkit::NibObject* owner) { return showSelectEasyExportBrainData(owner); });
    registerWindowOpener(QStringLiteral("MainMenuBezierPath"), [](platform::appkit::NibObject* owner) -> QWidget* {
        // The opener is looked up at each call and not captured at registration, so one handed in
        // later is still used. Without one the nib is loaded directly, after the shell's nib
        // classes have been registered for it.
        if (mixerWindowOpener())
            return mixerWindowOpener()(owner);
        registerShellNibClasses();
        return platform::appkit::loadNibNamed(QStringLiteral("MainMenuBezierPath"), owner);
    });
    registerShellWindowOpeners();
    // The value itself carries nothing; initialising the constant is what runs the registrations
    // when the library's statics are set up.
    return true;
}();

// Builds the table from the targets that this library can call itself. autoLoadPreference,
// clear3DWaterFall and openDataForAllPreference are not set here, which is why their users test
// them before calling.
VelmStudioNeighbours defaultNeighbours()
{
    VelmStudioNeighbours n;
    n.setAutoPortON = [] { PortSettings::sharedPortSettings().setAutoPortON(); };
    n.setoffSerialX = [] { PortSettings::sharedPortSettings().setoffSerialX(1); };
    n.setoffSerial2X = [] { PortSettings::sharedPortSettings().setoffSerial2X(1); };
    n.stopAwaitingDevice = [] { PortSettings::sharedPortSettings().stopAwaitingDevice(); };
    // On the writer thread: a write delay or a line held by flow control
    // must not stall the host's execution.
    n.sendSerialOutBS = [](const std::string& s) {
        NQSerialPort::sharedNQSerialPort().postSerialOutBS(outputCFStringFromC(s.c_str()));
    };
    // m is a source number from 0 to 9, and the view is asked for m + 2: source 0 becomes 2,
    // source 9 becomes 11. A number outside the range is ignored.
    n.waven3DBSQC = [](int m) {
        // The window-less view: no BS mix window shows, so only the pause stops it.
        if (setPauseX.load() == 0 && m >= 0 && m <= static_cast<int>(kMaxSource))
            NQ3DSpectrum::sharedNQ3DSpectrum().waven(0, 0, m + 2, 0);
    };
    n.setPlay = [] { TypeTextHere::sharedTypeTextHere().setPlay(1); };
    n.setRec = [] { TypeTextHere::sharedTypeTextHere().setRec(1); };
    n.setLoopModeX = [](int v) { TypeTextHere::sharedTypeTextHere().setLoopModeXTo(v); };
    n.loadNib = [](const QString& name, platform::appkit::NibObject* owner) -> QWidget* {
        return openWindowNib(name, owner);
    };
    return n;
}

// The menu controller's hooks whose targets this library holds; the others
// stay unset until their subsystems arrive. Set-if-unset: tests may replace them.
void wireMenuControllerHooks()
{
    auto& c = NQAppController::sharedNQAppController();
    if (!c.openPreferencesTabHook)
        c.openPreferencesTabHook = [](int tab) { NQAppController::sharedNQAppController().showPreferencesPane(tab); };
    // The 3D waterfall's history: the waterfall library's clear, handed over
    // when the bundle loads.
    if (!c.clear3DWaterFallHook)
        c.clear3DWaterFallHook = [] {
            // Looked up when the hook runs, so a function set after this wiring is found. While
            // none is set the hook does nothing.
            if (const auto& clear = velmStudioNeighbours().clear3DWaterFall)
                clear();
        };
    // The preferences file by its bare name, read by the Brain Note library
    // (filled when the bundle loads).
    if (!c.loadPreferencesHook)
        c.loadPreferencesHook = [](const std::string& name) {
            // The name is checked before the reader is tested, so a refused name is reported even
            // when no reader is set.
            const auto& open = velmStudioNeighbours().openDataForAllPreference;
            if (auto path = preferenceFilePath(QString::fromStdString(name)); path && open)
                open(*path);
        };
}

} // namespace

// The shared table, built at first use and returned by reference: a member replaced through it
// affects later calls from all users.
VelmStudioNeighbours& velmStudioNeighbours()
{
    static VelmStudioNeighbours n = defaultNeighbours();
    return n;
}

// Replaces the whole table. Entries filled from outside, such as autoLoadPreference, are dropped
// with it and have to be set again.
void resetVelmStudioNeighbours() { velmStudioNeighbours() = defaultNeighbours(); }

// Takes effect the next time the mixer window is opened; an empty function brings back the direct
// nib load.
void setMixerWindowOpener(std::function<QWidget*(platform::appkit::NibObject*)> opener)
{
    mixerWindowOpener() = std::move(opener);
}

// Turns a sample count i at r samples per second into clock text with a space in front. A rate of
// zero or less counts as 120: i = 1200 with r = 0 is formatted as 1200 samples at 120, which is
// ten seconds.
QString timeStampText(long i, int r)
{
    char buf[64];
    return QLatin1Char(' ') + QString::fromLatin1(clockText(i, r > 0 ? r : 120, buf, sizeof buf));
}

// Turns a bare file name into a path in the preferences folder. A name that is empty, is "." or
// "..", or holds a slash, a backslash or a zero character gives nullopt, since it could point
// outside the folder or end the path early. "a.plist" is accepted, "../a.plist" is refused.
std::optional<std::string> preferenceFilePath(const QString& name)
{
    const bool bad = name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
                     name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
                     name.contains(QChar(0));
    if (bad) {
        std::printf("Preference file name refused (a file name inside the preferences folder): %s\n",
                    name.toUtf8().constData());
        // Without the flush the message could stay in the buffer for a long time when stdout goes
        // to a pipe or a file.
        std::fflush(stdout);
        return std::nullopt;
    }
    // Folder and name are joined without a separator, so preferencesDir() has to end with one.
    return platform::foundation::preferencesDir() + name.toStdString();
}

// ---------------------------------------------------------------------------

VelmStudioPlugIn::VelmStudioPlugIn()
    : QCTextPlugIn(QStringLiteral("velmstudio")), publisher_(rawDeviceText)
{
    // Stands until execute or the observer puts the device text or the data string input in its
    // place.
    setText(QStringLiteral("Bonjour"));
    addPorts(portSpecs());
}

VelmStudioPlugIn::~VelmStudioPlugIn()
{
    // The observer would otherwise outlive the patch.
    platform::foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
}

platform::qc::PlugInAttributes VelmStudioPlugIn::attributes() const
{
    return {QStringLiteral("VELM4 QC all"),
            QStringLiteral(
                "The whole brain-wave analyzer as one patch.\n"
                "The Window inputs open the analyzer's windows. An open graphic window runs the "
                "composition at that window's update speed, so close every window before you save "
                "the composition.\n"
                "Output Update refreshes the outputs; toggle it about 30 times a second.\n"
                "Port ON opens the device port (120 samples per second by default; change it in the "
                "Preferences window). Only one patch in the process may turn its port on.\n"
                "The brain switch inputs edit the switch whose number is selected; the brain switch "
                "mixer window follows them, not the reverse. Brain Switch 0..8 range from 0 to 64 at "
                "gain 1. The rhythm outputs range from 0 to 1 in the percent modes.\n"
                "VELM4 Data String Output carries the device text so that another patch can analyse "
                "it again; VELM4 Data String Input does not work yet.\n"
                "The default recording length is one hour.")};
}

// Two keys outside the port table are answered first, argument1 only while updateName has that
// port in place. Other keys are looked up in the table from which the constructor made the ports.
std::optional<PortAttributes> VelmStudioPlugIn::attributesForPropertyPortWithKey(const QString& key) const
{
    if (key == QLatin1String("inputSelectAV"))
        return PortAttributes{QStringLiteral("Show Peak Power Out"), {}, {}, {}};
    if (key == QLatin1String("argument1") && port(key))
        return PortAttributes{QStringLiteral("Peak PowerA"), {}, {}, {}};
    return platform::qc::portAttributes(portSpecs(), key);
}

// Keeps the optional argument1 input in step with n: 1 adds it, another value removes it. The test
// for an existing port keeps a repeated 1 from adding it twice.
void VelmStudioPlugIn::updateName(int n)
{
    const QString key = QStringLiteral("argument1");
    if (n != 1) {
        removeInputPort(key);
    } else if (!port(key)) {
        addInputPort(key, platform::qc::PortType::String);
    }
}

VelmStudioPlugIn& VelmStudioPlugIn::sharedVelmStudioPlugIn()
{
    static auto* shared = new VelmStudioPlugIn; // lives for the process
    return *shared;
}

// Passes the path to the function that the drawing library supplies, and fails with a reason while
// that is unset. A null error just drops the reason written here.
bool VelmStudioPlugIn::openDocumentFile(const QString& path, QString* error)
{
    auto& files = VELM4DrawAppDelegate::panelActions().brainNoteFiles;
    if (!files.open) {
        if (error)
            *error = QStringLiteral("Brain Notes are not available");
        return false;
    }
    return files.open(path, error);
}

// Puts the device status, the ports that did not open and a passed-over entry into one line, with
// "; " between them. Status "A" and port problem "B" give "A; B"; with an empty status the line is
// "B" with no separator in front. When no device is found, the advice takes the place of the other
// parts.
QString VelmStudioPlugIn::statusMessage() const
{
    const auto& pane = PortSettings::sharedPortSettings();
    const std::string status = pane.deviceStatus();
    std::string line;
    // The first thing a new user reads: what to do about it.
    if (status == "No EEG device found") {
        // This branch depends on the exact wording that deviceStatus() returns; changing the text
        // there alone would lose the advice.
        const std::string advice = pane.deviceAdvice();
        line = !advice.empty() ? status + ": " + advice
                               : status + ": connect one; it is opened when it appears (else Recorder \u25B8 Port ON)";
    } else {
        line = status;
        // A port of the device that did not open is said beside it.
        if (const std::string ports = pane.portProblems(); !ports.empty())
            line += (line.empty() ? "" : "; ") + ports;
        // An entry named like a device that is none is said, not opened (once:
        // a missing device's status may have said it already).
        if (const std::string passed = pane.passedOver(); !line.empty() && !passed.empty() &&
                                                          status.find(passed) == std::string::npos)
            line += "; " + passed;
    }
    // One line whatever a device name holds.
    return QString::fromStdString(platform::serial::escapedText(line));
}

// Counterpart of openDocumentFile, with the same failure while no save function is set.
bool VelmStudioPlugIn::saveFrontDocument(const QString& path, QString* error)
{
    auto& files = VELM4DrawAppDelegate::panelActions().brainNoteFiles;
    if (!files.save) {
        if (error)
            *error = QStringLiteral("Brain Notes are not available");
        return false;
    }
    return files.save(path, error);
}

QList<QMenu*> VelmStudioPlugIn::menus(QWidget* parent)
{
    return NQAppController::sharedNQAppController().buildMenus(parent);
}

// The selected source, clamped to 9: a port value of 12 is read as 9, coherence of channels 2 and
// 3. Callers index with the result and do not check it again.
unsigned VelmStudioPlugIn::source() const
{
    return std::min(inputIndex(QStringLiteral("inputSetBrainChannel")), kMaxSource);
}

// The selected switch, counted from 0 and clamped to 7; add 1 before addressing a record.
unsigned VelmStudioPlugIn::switchNumber() const
{
    return std::min(inputIndex(QStringLiteral("inputBrainSWNumber")), kMaxSwitch);
}

// Answers false only when there is no context or no GL context. The order of the steps counts:
// window inputs are reset and hooks wired before the engine starts, and preferences, device port,
// switch levels and transport follow once it is up.
bool VelmStudioPlugIn::startExecution(platform::qc::QCPlugInContext* context)
{
    if (!context || !context->CGLContextObj())
        return false;
    // The start-up has been done already; true lets the host go on to execute.
    if (firsttimestartmainloopX.load() == 0)
        return true;

    // Window inputs that the composition was saved with as on are turned off here, so these
    // windows do not open by themselves when the patch starts.
    struct Forced {
        const char* key;
        bool* seen;
    } const forced[] = {{"inputRawdata", &inputRawdataX},
                        {"inputBarGraph", &inputBarGraphX},
                        {"inputWaterFall", &inputWaterFallX},
                        {"inputBSWaterFall", &inputBSWaterFallX},
                        {"inputAutoIphoneConnection", &inputAutoIphoneConnectionX}};
    for (const auto& f : forced) {
        if (inputBool(QString::fromLatin1(f.key))) {
            // The port and its remembered state both become false. If the state stayed true, the
            // first windowInputs would see a fall and post a close notification.
            setValueForInputKey(QString::fromLatin1(f.key), Value(false));
            *f.seen = false;
            if (f.seen == &inputAutoIphoneConnectionX)
                inputAutoIphoneConnectionY = 0;
        }
    }

    // Before anything of the start-up can reach a hook.
    wireVelmStudioHooks();
    wireMenuControllerHooks();
    VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate().initAPstart(1);
    NQAppController::sharedNQAppController().init();

    // The preferences the composition loads come first: Port ON then looks
    // for the device kind they bring back, not the one a fresh start has.
    if (inputBool(QStringLiteral("inputAutoLoadPreferance"))) {
        // Remembered before the load, so the first execute sees no change and does not load the
        // file a second time.
        inputAutoLoadPreferanceX = true;
        autoLoadPreference();
    }
    auto& n = velmStudioNeighbours();
    if (inputBool(QStringLiteral("inputPortON"))) {
        // The state stored after this call is what execute compares with, so the first frame does
        // not try to open the port again.
        n.setAutoPortON();
        inputPortONX = true;
    } else {
        inputPortONX = false;
    }
    inputBrainSWNumberX = switchNumber();
    inputSetBrainChannelX = source();
    // Comes after the preferences: whatever the selected switch held before, it now takes the
    // levels that stand on the input ports.
    setBSA();
    if (inputBool(QStringLiteral("inputAutoPlay"))) {
        n.setPlay();
        // As with Port ON, remembering the state keeps execute from starting playback again in the
        // first frame.
        AutoPlayZ = true;
    }
    if (inputBool(QStringLiteral("inputLoopMode"))) {
        n.setLoopModeX(1);
        LoopModeZ = true;
    }
    // No line feed here: the output's first-tick reset used to follow and
    // clear it again, so a fresh start ends each line with "\r" alone.
    observerToken_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        needUpdateQCDataBufferNotification, [this] { needUpdateQCDataBuffer(); }, this);
    // Cleared last, so the start-up counts as done once the observer is in place too.
    firsttimestartmainloopX = 0;
    return true;
}

// Reads the file name from inputPrefFilePath at each call. With no loader set it returns silently;
// a refused name leaves the message of preferenceFilePath and loads nothing.
void VelmStudioPlugIn::autoLoadPreference()
{
    const auto& load = velmStudioNeighbours().autoLoadPreference; // filled when the bundle loads the Brain Note library
    if (!load)
        return;
    if (auto path = preferenceFilePath(inputString(QStringLiteral("inputPrefFilePath"))))
        load(*path);
}

void VelmStudioPlugIn::postCloseNotification(const char* name)
{
    // The windows' observers change widgets: deliver on the main thread.
    const std::string n(name);
    // The name is captured as a copy, so the closure does not depend on the caller's pointer if it
    // runs later.
    auto post = [n] { platform::foundation::NotificationCenter::defaultCenter().postNotificationName(n); };
    // Posts directly when this is the main thread already, and also when runOnMainThread answers
    // false, so that the notification is still delivered.
    if (platform::appkit::isMainThread() || !platform::appkit::runOnMainThread(post))
        post();
}

// Reacts to edges: a rise loads the nib, a fall posts the close notification if the row has one.
// Input values false, true, true, false over four frames give one load and one close, since the
// third frame matches the remembered state.
void VelmStudioPlugIn::windowInputs()
{
    bool* const seen[8] = {&inputPreferencesX, &inputRawdataX,   &inputBarGraphX,    &inputWaterFallX,
                           &inputBSWaterFallX, &inputBSMixerX,   &inputExportdataX,  &inputAutoIphoneConnectionX};
    for (int i = 0; i < 8; ++i) {
        const auto& w = kWindowInputs[i];
        const bool now = inputBool(QString::fromLatin1(w.key));
        if (now == *seen[i])
            continue;
        *seen[i] = now;
        if (now)
            velmStudioNeighbours().loadNib(QString::fromLatin1(w.nib), this);
        else if (w.closeNotification)
            postCloseNotification(w.closeNotification);
    }
}

// One frame of the host. Steps 2 to 7 compare inputs with remembered states such as AutoPlayZ and
// inputPortONX, so an input that holds still triggers nothing again. The outputs in the later
// steps are refreshed each frame as far as their own conditions allow.
bool VelmStudioPlugIn::execute(platform::qc::QCPlugInContext*, double, const QVariantMap&)
{
    auto& n = velmStudioNeighbours();
    // 1. Rhythm mode and source.
    const unsigned mode = std::min(inputIndex(QStringLiteral("inputMultiPeakPowerMode")), 3u);
    const unsigned src = source();

    // 2, 3. Transport.
    const bool autoPlay = inputBool(QStringLiteral("inputAutoPlay"));
    if (autoPlay != AutoPlayZ) {
        AutoPlayZ = autoPlay;
        // A rise starts playback and a fall goes back to recording through setRec.
        autoPlay ? n.setPlay() : n.setRec();
    }
    const bool loop = inputBool(QStringLiteral("inputLoopMode"));
    if (loop != LoopModeZ) {
        LoopModeZ = loop;
        n.setLoopModeX(loop ? 1 : 0);
    }

    // 4. Preferences file.
    const bool autoLoad = inputBool(QStringLiteral("inputAutoLoadPreferance"));
    // A fall is just remembered. Each new rise loads the file again, so after changing the path,
    // switch the input off and on.
    if (autoLoad != inputAutoLoadPreferanceX) {
        inputAutoLoadPreferanceX = autoLoad;
        if (autoLoad)
            autoLoadPreference();
    }

    // 5. Windows.
    windowInputs();

    // 6. Ports.
    const bool portOn = inputBool(QStringLiteral("inputPortON"));
    // On a fall the wait for a device ends first, then whichever of the two ports is open is
    // switched off. On a rise setAutoPortON runs only if neither is open, so a port that was
    // opened another way is left as it is.
    if (portOn != inputPortONX) {
        inputPortONX = portOn;
        if (!portOn && n.stopAwaitingDevice)
            n.stopAwaitingDevice();
        // Read after stopAwaitingDevice, so a port that opened just before the wait ended is still
        // seen and switched off.
        const bool p1 = openPort.load() != 0;
        const bool p2 = openPort2.load() != 0;
        if (p1 || p2) {
            if (!portOn) {
                if (p1)
                    n.setoffSerialX();
                if (p2)
                    n.setoffSerial2X();
            }
        } else if (portOn) {
            n.setAutoPortON();
        }
    }

    // 7. Text to the serial output port.
    const bool send = inputBool(QStringLiteral("inputSendStringToOutport"));
    // A rise sends the string once; to send it again the input has to fall and rise.
    if (send != inputSendStringToOutportX) {
        inputSendStringToOutportX = send;
        if (send)
            n.sendSerialOutBS(inputString(QStringLiteral("inputStringToSendToOutport")).toStdString());
    }

    // 8, 9.
    setOutputBool(QStringLiteral("outputportON"), openPort.load() != 0);
    // With the trigger off nothing is written, so the output keeps its last reading.
    if (inputBool(QStringLiteral("inputBatteryTrigger")))
        setOutputNumber(QStringLiteral("outputbatteryMonitor"), engine::batteryMonitor.load());

    // 10. Brain-switch inputs.
    const double LV = inputNumber(QStringLiteral("inputLV")), HV = inputNumber(QStringLiteral("inputHV"));
    const double LF = inputNumber(QStringLiteral("inputLF")), HF = inputNumber(QStringLiteral("inputHF"));
    // The ports are compared with the levels last written. Choosing another switch or source alone
    // stores no levels, it just records the choice. Set inputBrainSWNumber to 2 and nothing is
    // written; then move inputHV from 20 to 25, and all four levels on the ports go into switch 3.
    if (LV != LVBSZ || HV != HVBSZ || LF != LFBSZ || HF != HFBSZ) {
        setBSA();
    } else if (switchNumber() != inputBrainSWNumberX || src != inputSetBrainChannelX) {
        inputBrainSWNumberX = switchNumber();
        inputSetBrainChannelX = src;
    }

    // 11. Analysis outputs.
    if (inputBool(QStringLiteral("inputUpdate")))
        updateOutputs(mode, src);

    // 12. Phone link.
    if (inputAutoIphoneConnectionX) {
        // The lock covers the copy into the port as well. strnlen ends the read at the first zero
        // byte, or at 256 bytes if there is none.
        std::lock_guard lock(bufferInputCXMutex);
        setOutputString(QStringLiteral("outputIPhoneConnectionString"),
                        QString::fromLatin1(bufferInputCX, static_cast<int>(::strnlen(bufferInputCX, sizeof bufferInputCX))));
    }

    // 13. Data string.
    if (openPort.load() != 0) {
        copyRawDeviceText();
    } else {
        // With the first port closed, the data string input takes the place of the device text: it
        // fills the raw text buffer and goes out whole on outputString.
        const QString in = inputString(QStringLiteral("inputVELM4DataString"));
        NSStringToCX2(in);
        setOutputString(QStringLiteral("outputString"), in);
        // The visible text stops at the first zero character while the port carries the full
        // string; -1 means there is none, and the text is shown whole.
        const qsizetype end = in.indexOf(QChar(0)); // a numbered publication's C text
        setText(end < 0 ? in : in.left(end));
        // Makes the first copyRawDeviceText after the port opens replace this text, even if the
        // device has not delivered anything yet.
        publishedDeviceText_ = false;
    }
    return true;
}

void VelmStudioPlugIn::needUpdateQCDataBuffer()
{
    // The thread test applies only when a QCoreApplication exists; without one the call goes on
    // from whichever thread it came.
    if (!platform::appkit::isMainThread() && QCoreApplication::instance())
        return; // ports belong to the host's thread; nothing posts this elsewhere
    if (inputPortONState())
        copyRawDeviceText();
}

// Shared by execute and the notification observer. Each call takes the next publication from
// publisher_, so whichever comes first puts it out and the other finds nothing new.
void VelmStudioPlugIn::copyRawDeviceText()
{
    // Every batch read since the last publication, in order, so that a patch
    // fed by the string sees every sample however seldom frames come.
    const std::optional<std::string> published = publisher_.next();
    if (!published && publishedDeviceText_)
        return; // nothing new: the output keeps the last publication
    // Reached without a publication only when the output still holds text from the data string
    // input; the empty string then clears it.
    const std::string raw = published.value_or(std::string());
    // Latin-1 turns each byte into one character, and the length is given explicitly, so zero
    // bytes inside a publication reach the output too.
    setOutputString(QStringLiteral("outputString"),
                    QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())));
    // text is a view and not a copy, so raw has to stay alive and unchanged until setText has its
    // own string.
    const std::string_view text = engine::dataStringText(raw); // the C text
    setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    publishedDeviceText_ = true;
}

// Expects mode 0 to 3 and src 0 to 9, as execute clamps them. The analysis for the source is
// triggered first, so that the switch counts read further down include this frame's work unless
// the pause is on.
void VelmStudioPlugIn::updateOutputs(unsigned mode, unsigned src)
{
    velmStudioNeighbours().waven3DBSQC(static_cast<int>(src));
    const float g = static_cast<float>(inputNumber(QStringLiteral("inputOutputGain")));

    // Peaks are read for the four single channels. With a coherence source both peak outputs keep
    // their last values.
    if (src < 4) {
        const auto peaks = NQFFT::sharedNQFFT().peaks(static_cast<int>(src));
        setOutputNumber(QStringLiteral("outputPeakV"), static_cast<double>(peaks[0].value * g));
        setOutputNumber(QStringLiteral("outputPeakF"), static_cast<double>(peaks[0].frequency * g));
    }
    const BrainSwitchResultBlock block = NQ3DSpectrum::resultBlock(static_cast<int>(src));
    for (int s = 0; s <= 8; ++s)
        setOutputNumber(QStringLiteral("outputBS%1").arg(s), static_cast<double>(block.count(s) * g));

    // Modes 2 and 3 are percentages of band power, so they ask for mode 0 and do the division
    // below; mode 1 asks for peak voltage.
    const int queryMode = mode <= 1 ? static_cast<int>(mode) : 0;
    float lowF[9], highF[9], v[9];
    for (int b = 0; b < 9; ++b) {
        lowF[b] = RhythmBandTable[b].lowF;
        highF[b] = RhythmBandTable[b].highF;
    }
    NQFFT::BandResult bands[9];
    NQFFT::sharedNQFFT().peakFFTbands(static_cast<int>(src), queryMode, lowF, highF, bands);
    for (int b = 0; b < 9; ++b)
        v[b] = bands[b].value < kBandFloor ? 0.0f : bands[b].value;
    if (mode == 2) {
        // The end of the range is exclusive, so this covers bands 1 to 7, Delta to Gamma. The
        // result is relative to the largest band and not to the sum: 9, 2, 4, 1, 0, 0, 0, 0, 5 has
        // the maximum 4 and becomes 0, 0.5, 1, 0.25 and then zeros, with Eye and AC cleared.
        const float M = *std::max_element(v + 1, v + 8);
        if (M > kBandFloor) {
            for (int b = 1; b < 8; ++b)
                v[b] /= M;
            v[0] = v[8] = 0.0f;
        }
    } else if (mode == 3) {
        // Here Eye and AC count as well: the same nine values are divided by 9, so Eye becomes 1
        // and Theta about 0.44.
        const float M = *std::max_element(v, v + 9);
        if (M > kBandFloor)
            for (float& x : v)
                x /= M;
    }
    // Same order as RhythmBandTable, because v, the table and this array share the index b below.
    double* const copies[9] = {&eyePeakX,     &deltaPeakX,    &thetaPeakX,     &alphaPeakX, &lowbetaPeakX,
                               &midbetaPeakX, &highbetaPeakX, &gammaPeakX,     &acPeakX};
    for (int b = 8; b >= 0; --b) {
        const double out = static_cast<double>(v[b]) * static_cast<double>(g);
        *copies[b] = out;
        setOutputNumber(QString::fromLatin1(RhythmBandTable[b].outputKey), out);
    }

    // Read once, so the sample count and the time text describe the same moment.
    const int p = ploop.load();
    // The port is unsigned, where a negative count would turn into a huge number; it goes out as 0
    // instead.
    setOutputIndex(QStringLiteral("outputploopcount"), static_cast<unsigned>(std::max(p, 0)));
    timerStamp(p);
}

// Stores the four level inputs in the selected switch of the selected source and announces the
// change.
void VelmStudioPlugIn::setBSA()
{
    const unsigned s = source();
    const int k = static_cast<int>(switchNumber()) + 1;
    double LV = inputNumber(QStringLiteral("inputLV")), HV = inputNumber(QStringLiteral("inputHV"));
    const double LF = inputNumber(QStringLiteral("inputLF")), HF = inputNumber(QStringLiteral("inputHF"));
    // The copies keep the port values before any scaling, because execute compares them with the
    // ports. Scaled copies would look like a change in every frame.
    LVBSZ = LV;
    HVBSZ = HV;
    LFBSZ = LF;
    HFBSZ = HF;
    // Coherence sources store a tenth of the voltage levels: 20 on inputHV is kept as 2, and
    // setBStoQC multiplies by 10 on the way back. Frequencies are not scaled.
    if (s >= 4) {
        LV /= 10.0;
        HV /= 10.0;
    }
    auto& record = brainSWX[s];
    record.setPL(k, static_cast<float>(LV));
    record.setPH(k, static_cast<float>(HV));
    record.setFL(k, static_cast<float>(LF));
    record.setFH(k, static_cast<float>(HF));
    // Posted after all four levels are written, so an observer that reads the record finds the
    // complete new set.
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName(
        didchangeBSfromBrainNoteNotification);
}

// The reverse of setBSA: puts the stored levels of the selected switch on the input ports, without
// touching the record.
void VelmStudioPlugIn::setBStoQC()
{
    const unsigned s = source();
    const int k = static_cast<int>(switchNumber()) + 1;
    const auto& record = brainSWX[s];
    const double scale = s >= 4 ? 10.0 : 1.0;
    setValueForInputKey(QStringLiteral("inputLV"), Value(record.PL(k) * scale));
    setValueForInputKey(QStringLiteral("inputHV"), Value(record.PH(k) * scale));
    setValueForInputKey(QStringLiteral("inputLF"), Value(static_cast<double>(record.FL(k))));
    setValueForInputKey(QStringLiteral("inputHF"), Value(static_cast<double>(record.FH(k))));
    // Read back from the ports, so the copies equal what execute will compare. Otherwise the new
    // port values would pass for an edit, and setBSA would store them again and post its
    // notification.
    LVBSZ = inputNumber(QStringLiteral("inputLV"));
    HVBSZ = inputNumber(QStringLiteral("inputHV"));
    LFBSZ = inputNumber(QStringLiteral("inputLF"));
    HFBSZ = inputNumber(QStringLiteral("inputHF"));
}

// Converts the whole count with the rate valid now, so after a change of SampleSpeed the same
// count gives a different time.
void VelmStudioPlugIn::timerStamp(long i)
{
    setOutputString(QStringLiteral("outputTime"), timeStampText(i, SampleSpeed.load()));
}

// Puts the text into the shared raw buffer as UTF-8 and holds bufferInputMutex until it is in
// place, so a reader using the same mutex does not meet a partly copied text.
void VelmStudioPlugIn::NSStringToCX2(const QString& s)
{
    std::lock_guard lock(bufferInputMutex);
    if (s.isNull()) {
        bufferInputZ[0] = 0;
        return;
    }
    const QByteArray bytes = s.toUtf8();
    // Cut to the buffer, keeping room for the final zero byte.
    const std::size_t n = ::strnlen(bytes.constData(), static_cast<std::size_t>(kRawTextSize - 1));
    std::memcpy(bufferInputZ, bytes.constData(), n);
    bufferInputZ[n] = 0;
    // Counts bytes without the final zero and not characters: "AHB50000" gives 8, while a letter
    // that takes two bytes in UTF-8 counts as 2.
    bufferInputPointXN = static_cast<int>(n);
}

} // namespace studio
