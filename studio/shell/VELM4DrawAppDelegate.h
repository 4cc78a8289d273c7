// velmstudio's start-up: initAPstart brings the whole analyzer up in one fixed
// order (record buffers and FFT tables before any worker thread, the analysis
// timer after all of them). Plug-in mode (1) is the patch's first start;
// application mode (0) also shows the drawing tool palette first and sets up
// the drawing documents by script last.
//
// Each step that belongs to a subsystem not built yet is a named, empty step
// below; that subsystem wires itself in there.
#pragma once

#include <QStringList>
#include <QVariant>

#include <atomic>
#include <QString>

#include <functional>
#include <mutex>
#include <string>

namespace studio {

extern std::atomic<int> applicationisOpened;            // application-mode launch has run
extern std::atomic<int> scriptWindow;                   // the script document exists
extern std::atomic<int> setDisableMultiApModeWhenOpenX; // preset flags of the documents
extern std::atomic<int> setMultiApModeWhenOpenFileSaveX;

// Stops and joins the acquisition workers, the hand-over thread, the relay and
// every network transfer, and stops the analysis timer: the bundle's unload
// and the exit guard of initAPstart. Safe to call more than once.
void stopVelmStudioWorkers();

class VELM4DrawAppDelegate {
public:
    static VELM4DrawAppDelegate& sharedVELM4DrawAppDelegate();
    VELM4DrawAppDelegate() = default;

    // The start-up sequence; mode 0 application, 1 plug-in. No guard of its
    // own: every step runs again on a repeated call, and the one-time work
    // inside each step is guarded by its owner.
    void initAPstart(int mode);
    // True once a start-up has made the analysis engine.
    static bool analyzerStarted();

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // The Brain Note panels; the drawing library fills the actions when the
    // bundle loads (unset: nothing to show).
    struct PanelActions {
        std::function<void()> showToolPalette, showInspectorPanel, showGridPanel, selectArrowTool;
        // Save the front Brain Note to a file, open one in a new window
        // (the menu items ask for the file).
        std::function<void()> saveBrainNote, openBrainNote;
        // New (with its window), Save (its file, else Save As), Print of the front one.
        std::function<void()> newBrainNote, saveBrainNoteInPlace, printBrainNote;
        // The recording, start to last recorded sample, saved with the front
        // Brain Note (a new one when none is open) to a file the user names.
        std::function<void()> saveRecording;
        // The same without asking, under a given name in the documents
        // folder; false when nothing was saved (the failure was shown).
        std::function<bool(const QString& name)> saveRecordingNamed;
        // The same with a given path; false with the reason.
        struct Files {
            std::function<bool(const QString& path, QString* error)> save, open;
        } brainNoteFiles;
    };
    static PanelActions& panelActions();
    void showToolPaletteAction();
    void saveBrainNoteAction();
    void newBrainNoteAction();
    void saveBrainNoteInPlaceAction();
    void printBrainNoteAction();
    void openBrainNoteAction();
    void showInspectorPanelAction();
    void showGridPanelAction();
    void selectArrowToolAction();
    void showPreferencesPanelAction() {}

    // The user defaults: values kept in "velmstudio.defaults" of the
    // preferences folder, over the registered ones (which are not saved).
    // An unknown key answers an invalid QVariant.
    QVariant defaultObjectForKey(const QString& key) const;
    void setDefaultObject(const QVariant& value, const QString& key);
    void removeDefaultObjectForKey(const QString& key);
    // Registers objects[i] under keys[i]; pairs past the shorter list are ignored.
    void registerDefaultObjects(const QVariantList& objects, const QStringList& keys);

    // The display windows' start-up defaults (their initDisplay), set by the
    // bundle that links them.
    static std::function<void()>& initDisplayBSMix();
    static std::function<void()>& initDisplay3DWaterfall();

    // Runs the document scripts; SimpleRunAppleScript unless replaced (tests).
    static std::function<int(const std::string& script)> scriptRunner;
    // initDisplay of the shared bar-graph and raw-wave views, in that order;
    // the bundle sets it at load (the graphs link this library, not back).
    // An accessor, so a bundle's static initialiser may set it.
    static std::function<void()>& graphDisplaysInit();
    // The movement-command output's start-up values (initSL of its shared
    // controller); the bundle sets it at load.
    static std::function<void()>& secondSerialOutputInit();

    // The scripts of application mode, lines joined by line feeds.
    static const char* const kScriptDocumentScript;
    static const char* const kCloseUntitledScript;
    static const char* const kNewUntitledScript;
    static const char* const kQuitCompanionScript;

private:
    mutable std::mutex defaultsMutex_;
    QVariantMap registeredDefaults_;
    static int runScript(const std::string& script);

    // Steps whose subsystems arrive later (empty until then).
    void stepSetFFTWindowSetup();      // SetFFTController setWindowSetup: 1
    void stepMIDIDefaults();           // SetMIDI, SetMIDIband setSetToDefault: 2
    void stepMIDIPortNames();          // SetMIDI, SetMIDIband initPortStr
    void stepInitDisplays();           // initDisplay of the two waterfalls, bar graph, raw wave
    void stepSoundPlayerNames();       // NQSoundController initSoundNSStr
    void stepSecondSerialOutput();     // NQunderwaterAppController initSL
    // Steps of built subsystems.
    void stepBrainSwitchTable();       // initbrainSWX
    void stepPortPane();               // SetPortView init: workers, transport
};

} // namespace studio
