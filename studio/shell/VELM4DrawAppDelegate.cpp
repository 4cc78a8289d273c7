#include "studio/shell/VELM4DrawAppDelegate.h"

#include "studio/mediastate/SoundSlotTable.h"

#include "NQSerialFFT/BackupFiles.h"
#include "NQSerialFFT/ExportController.h"
#include "NQSerialFFT/NQController.h"
#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/SetInternet.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/MainThread.h"
#include "platform/appkit/Nib.h"
#include "platform/net/Transfer.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/MidiOutput.h"
#include "studio/outputs/SetMIDI.h"
#include "studio/outputs/SetMIDIband.h"
#include "studio/shell/AppleScript.h"
#include "studio/shell/MidiWiring.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/SetFFTController.h"

#include <QCoreApplication>

#include <cstdio>

namespace studio {

namespace {

// The worker threads use the store and other function-local singletons. This
// guard is made after all of them, so it is destroyed first when the bundle
// unloads or the process exits, and stops the threads before their data goes.
struct WorkerShutdown {
    ~WorkerShutdown() { stopVelmStudioWorkers(); }
};

void stopWorkersAtExit()
{
    static WorkerShutdown guard;
    // Earlier still: while the application object is being destroyed, so no
    // worker outlives it or reaches for it (its post routines run first).
    static const bool beforeApp = [] {
        if (auto* app = QCoreApplication::instance()) {
            qAddPostRoutine(stopVelmStudioWorkers);
            QObject::connect(app, &QCoreApplication::aboutToQuit, app,
                             [] { VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate().applicationWillTerminate(); });
        }
        return true;
    }();
    (void)beforeApp;
}

// Set once the start-up sequence has made the analysis engine.
std::atomic<bool> analysisStarted{false};

} // namespace

void stopVelmStudioWorkers()
{
    NQInputStream::sharedNQInputStream().stopThreads();
    NQController::sharedNQController().stop();
    // The relay's tick thread, then whatever transfer it or a pane started.
    SetInternet::sharedSetInternet().stop();
    platform::net::cancelAllTransfers();
    SetMIDI::stopEngine();
    SetMIDIband::stopEngine();
    // No engine plays any more: what they left sounding goes off, then the
    // client leaves the server (not waited for long should it not answer).
    releaseAllMidiNotes();
    disposeMidiClient();
    runMIDI = 0;
    // The analysis timer lives on the main thread; only an event loop that
    // still exists can stop it (after the application object it never fires).
    if (analysisStarted.load() && QCoreApplication::instance() && platform::appkit::isMainThread())
        NQFFT::sharedNQFFT().stopTimer();
}

std::atomic<int> applicationisOpened{0};
std::atomic<int> scriptWindow{0};
std::atomic<int> setDisableMultiApModeWhenOpenX{0};
std::atomic<int> setMultiApModeWhenOpenFileSaveX{0};

std::function<int(const std::string&)> VELM4DrawAppDelegate::scriptRunner;
std::function<void()>& VELM4DrawAppDelegate::secondSerialOutputInit()
{
    static std::function<void()> hook;  // set at bundle load
    return hook;
}

std::function<void()>& VELM4DrawAppDelegate::initDisplayBSMix()
{
    static std::function<void()> f; // set at bundle load, before any static order matters
    return f;
}
std::function<void()>& VELM4DrawAppDelegate::initDisplay3DWaterfall()
{
    static std::function<void()> f; // set at bundle load
    return f;
}
std::function<void()>& VELM4DrawAppDelegate::graphDisplaysInit()
{
    static std::function<void()> hook;
    return hook;
}

const char* const VELM4DrawAppDelegate::kScriptDocumentScript =
    "tell application \"VELM4\"\n"
    "make new document at beginning with properties {name:\"script\"}\n"
    "make new box at end of document \"script\" with properties {x position:2, y position:2, width:2, height:2}\n"
    "end tell";
const char* const VELM4DrawAppDelegate::kCloseUntitledScript =
    "tell application \"VELM4\"\ntry\nclose document \"Untitled\"\nend try\nend tell";
const char* const VELM4DrawAppDelegate::kNewUntitledScript =
    "tell application \"VELM4\"\nmake new document at beginning with properties {name:\"Untitled\"}\nend tell";
const char* const VELM4DrawAppDelegate::kQuitCompanionScript =
    "tell application \"Hoverlune\"\ntry\nquit\nend try\nend tell";

VELM4DrawAppDelegate& VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate()
{
    static VELM4DrawAppDelegate shared;
    return shared;
}

bool VELM4DrawAppDelegate::analyzerStarted() { return analysisStarted.load(); }

int VELM4DrawAppDelegate::runScript(const std::string& script)
{
    if (scriptRunner)
        return scriptRunner(script);
    return SimpleRunAppleScript(script);
}

void VELM4DrawAppDelegate::initAPstart(int mode)
{
    if (mode == 0) {
        showToolPaletteAction();
        std::printf("showToolPaletteAction\n");
        std::fflush(stdout);
    }
    auto& store = NQSerialPort::sharedNQSerialPort();
    store.initMalloc(maxploop.load());
    // The backup thread's 60 s tick writes the backup files.
    if (!store.saveDataBackupHook)
        store.saveDataBackupHook = saveDataBackup;
    // The store's table step builds the analysis tables for the current size
    // and window; set before any worker thread reads the hook.
    if (!store.fftInitHook)
        store.fftInitHook = [] { NQFFT::fftinit(fftpX.load(), windSape.load()); };
    store.initbitrevAndFFT();
    stepBrainSwitchTable();
    store.recCleare();
    stepSetFFTWindowSetup();
    stepMIDIDefaults();
    stepMIDIPortNames();
    stepPortPane();
    stepInitDisplays();
    NQController::sharedNQController().init();
    NQAppController::sharedNQAppController().init();
    stepSoundPlayerNames();
    NQFFT::sharedNQFFT().init();
    analysisStarted = true;
    stepSecondSerialOutput();
    stopWorkersAtExit();
    std::printf("firstTimeRunAplication\n");
    std::fflush(stdout);

    if (mode == 0) {
        scriptWindow = 1;
        if (setDisableMultiApModeWhenOpenX.load() == 1 || setMultiApModeWhenOpenFileSaveX.load() == 0)
            runScript(kScriptDocumentScript);
        scriptWindow = 0;
        runScript(kCloseUntitledScript);
        runScript(kNewUntitledScript);
    }
}

void VELM4DrawAppDelegate::applicationDidFinishLaunching()
{
    if (applicationisOpened.load() == 0) {
        initAPstart(0);
        NQAppController::sharedNQAppController().showNQRawwaveGraph();
        applicationisOpened = 1;
    }
    std::printf("end of applicationDidFinishLaunching\n");
    std::fflush(stdout);
}

void VELM4DrawAppDelegate::applicationWillTerminate()
{
    std::printf("applicationWillTerminate\n");
    std::fflush(stdout);
    // The engines stop first, so that no note starts after the last note-off.
    SetMIDI::stopEngine();
    SetMIDIband::stopEngine();
    SetMIDI::sharedSetMIDI()->sendMidiShutDownALL();
    releaseAllMidiNotes();
    runScript(kQuitCompanionScript);
}

VELM4DrawAppDelegate::PanelActions& VELM4DrawAppDelegate::panelActions()
{
    static PanelActions actions;
    return actions;
}

namespace {
void run(const std::function<void()>& f)
{
    if (f)
        f();
}
} // namespace

void VELM4DrawAppDelegate::showToolPaletteAction() { run(panelActions().showToolPalette); }
void VELM4DrawAppDelegate::showInspectorPanelAction() { run(panelActions().showInspectorPanel); }
void VELM4DrawAppDelegate::showGridPanelAction() { run(panelActions().showGridPanel); }
void VELM4DrawAppDelegate::selectArrowToolAction() { run(panelActions().selectArrowTool); }
void VELM4DrawAppDelegate::saveBrainNoteAction() { run(panelActions().saveBrainNote); }
void VELM4DrawAppDelegate::openBrainNoteAction() { run(panelActions().openBrainNote); }
void VELM4DrawAppDelegate::newBrainNoteAction() { run(panelActions().newBrainNote); }
void VELM4DrawAppDelegate::saveBrainNoteInPlaceAction() { run(panelActions().saveBrainNoteInPlace); }
void VELM4DrawAppDelegate::printBrainNoteAction() { run(panelActions().printBrainNote); }

void VELM4DrawAppDelegate::stepBrainSwitchTable() { initbrainSWX(); }

void VELM4DrawAppDelegate::stepSetFFTWindowSetup() { SetFFTController::sharedSetFFTController()->setWindowSetup(1); }

void VELM4DrawAppDelegate::stepMIDIDefaults()
{
    wireMidiOutputs();
    SetMIDI* peak = SetMIDI::sharedSetMIDI();
    peak->init();
    peak->setSetToDefault(2);
    SetMIDIband::sharedSetMIDIband()->setSetToDefault(2);
}

void VELM4DrawAppDelegate::stepMIDIPortNames()
{
    SetMIDI::sharedSetMIDI()->initPortStr();
    SetMIDIband::sharedSetMIDIband()->initPortStr();
}
void VELM4DrawAppDelegate::stepInitDisplays()
{
    // The waterfall views come first.
    if (initDisplayBSMix())
        initDisplayBSMix()();
    if (initDisplay3DWaterfall())
        initDisplay3DWaterfall()();
    if (graphDisplaysInit())
        graphDisplaysInit()();
}
// The sound windows' settings table holds its defaults from the start.
void VELM4DrawAppDelegate::stepSoundPlayerNames() { initSoundSlotTable(); }
void VELM4DrawAppDelegate::stepSecondSerialOutput()
{
    if (secondSerialOutputInit())
        secondSerialOutputInit()();
}

void VELM4DrawAppDelegate::stepPortPane()
{
    // The port pane's init: its hooks go in before the acquisition workers
    // start, so the port watchdog (battery queries, re-opening) runs.
    auto& ports = PortSettings::sharedPortSettings();
    if (!ports.exportChannelHook)
        ports.exportChannelHook = [](int ch, int on) {
            std::atomic<int>* const channels[4] = {&setCH1X, &setCH2X, &setCH3X, &setCH4X};
            if (ch >= 1 && ch <= 4)
                *channels[ch - 1] = on;
        };
    ports.init(); // starts the workers (initializeThred)
    TypeTextHere::sharedTypeTextHere().init();
}

} // namespace studio
