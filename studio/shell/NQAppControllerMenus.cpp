// velmstudio's menus in the host's menu bar: every item calls an action of
// the menu controller, and the items with check marks become its outlets.
#include "studio/shell/NQAppController.h"
#include "studio/shell/VELM4DrawAppDelegate.h"

#include "studio/shell/WindowOpeners.h"

#include "NQSerialFFT/GetExampleWindow.h"
#include "NQSerialFFT/URLControllerWindow.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace studio {

namespace {

// Adds an action to the menu and runs the functor on each trigger. The menu is also the context
// object of the connection, so the connection ends when the menu is destroyed. The functor takes
// no argument; Qt lets it drop the checked state that triggered carries. The returned action
// belongs to the menu, so a caller that keeps the pointer may use it only while the menu lives.
template <class F>
QAction* item(QMenu* menu, const QString& title, F&& action)
{
    QAction* a = menu->addAction(title);
    QObject::connect(a, &QAction::triggered, menu, std::forward<F>(action));
    return a;
}

// Builds on item() and adds a check mark. Qt flips the mark of a checkable action before it emits
// triggered, and no QActionGroup ties a set of items together, so the called method has to put the
// marks right: a click on a ticked item clears its tick until the handler sets it again. Calling
// setChecked() from code does not emit triggered, so setting a mark runs no action.
QAction* checkItem(QMenu* menu, const QString& title, std::function<void()> action)
{
    QAction* a = item(menu, title, std::move(action));
    a->setCheckable(true);
    return a;
}

} // namespace

// Builds the ten top-level menus, Recorder to Help, and returns them in that order; submenus hang
// on their own menu and are not in the list. Each menu is a child of parent, which deletes it. The
// members filled on the way are plain pointers: a second call would move them to the new actions,
// and the marks of the earlier menus would no longer follow the controller.
QList<QMenu*> NQAppController::buildMenus(QWidget* parent)
{
    QList<QMenu*> menus;
    // The lambdas below copy this pointer, so the controller must outlive the menus it builds.
    NQAppController* c = this;

    // ---- Recorder ----
    auto* rec = new QMenu(QStringLiteral("Recorder"), parent);
    // Two outlets share this one action, so enabling or renaming it through either shows in both.
    setNewMenuItem = menuItem_New = item(rec, QStringLiteral("New Recording"), [c] { c->setRecBeginToMaxAction(); });
    setRecModeMenuItem = item(rec, QStringLiteral("Record"), [c] { c->setRecModeAction(); });
    setPlayModeMenuItem = item(rec, QStringLiteral("Play"), [c] { c->setPlayModeAction(); });
    setPauseMenuItem = item(rec, QStringLiteral("Pause"), [c] { c->setPauseAction(); });
    setLoopModeMenuItem = item(rec, QStringLiteral("Loop"), [c] { c->setLoopModeAction(); });
    setGoToBeginningMenuItem = item(rec, QStringLiteral("Go to Beginning"), [c] { c->setGoToBeginningAction(); });
    item(rec, QStringLiteral("Go to End"), [c] { c->setGoToEndAction(); });
    item(rec, QStringLiteral("Go to Time Point..."), [c] { c->setgotoTimePoint(); });
    item(rec, QStringLiteral("Save Recording"), [c] { c->setSaveStartToMaxAction(); });
    rec->addSeparator();
    auto* maxTime = rec->addMenu(QStringLiteral("Max Recording Time"));
    const char* const maxTitles[10] = {"3 min", "5 min", "10 min", "30 min", "1 hour",
                                       "2 hours", "4 hours", "8 hours", "16 hours", "24 hours"};
    // The handler gets the position in the list and not a duration: "30 min" calls
    // setMaxTimeItemAction(3). The loop variable is captured by value because it is gone by the
    // time an item is clicked.
    for (int i = 0; i < 10; ++i)
        maxTimeMenuItems[i] = checkItem(maxTime, QString::fromLatin1(maxTitles[i]), [c, i] { c->setMaxTimeItemAction(i); });
    maxTime->addSeparator();
    item(maxTime, QStringLiteral("Others..."), [c] { c->setMaxBufferTimeOthers(); });
    rec->addSeparator();
    item(rec, QStringLiteral("Clear All Data Buffer..."), [c] { c->setAllBufferClearAction(); });
    item(rec, QStringLiteral("Clear Event Buffer..."), [c] { c->setEventBufferClearAction(); });
    setClear3DWaterFallImageMenuItem =
        item(rec, QStringLiteral("Clear 3D Waterfall Image"), [c] { c->setClear3DWaterFallImageAction(); });
    setClear3DWaterFallMixerImageMenuItem =
        item(rec, QStringLiteral("Clear BS Mix Waterfall Image"), [c] { c->setClear3DWaterFallMixerImageAction(); });
    rec->addSeparator();
    setPortONMenuItem = item(rec, QStringLiteral("Port ON"), [c] { c->setPortONAction(); });
    item(rec, QStringLiteral("Port ON and Load Preferences"), [c] { c->setPortONandLoadPrefAction(); });
    setPortOFFMenuItem = item(rec, QStringLiteral("Port OFF"), [c] { c->setPortOFFAction(); });
    rec->addSeparator();
    auto* autoData = rec->addMenu(QStringLiteral("Auto Save Data"));
    const char* const dataTitles[8] = {"OFF", "Every 1 min", "Every 2 min", "Every 5 min",
                                       "Every 10 min", "Every 20 min", "Every 30 min", "Every 60 min"};
    // dataTitles and kAutoSaveMinutes are read with the same index and must stay in step. The
    // handler gets the minutes and not the index; setAutoSaveMinutes looks the value up in the
    // same table to find which item to tick, so slot i of autoSaveMenuItems must belong to entry
    // i.
    for (int i = 0; i < 8; ++i) {
        const int minutes = kAutoSaveMinutes[i];
        autoSaveMenuItems[i] = checkItem(autoData, QString::fromLatin1(dataTitles[i]), [c, minutes] { c->setAutoSaveMinutes(minutes); });
    }
    item(rec, QStringLiteral("Save Backup..."), [c] { c->setselectSaveAction(); });
    item(rec, QStringLiteral("Load Backup..."), [c] { c->setselectOpenAction(); });
    item(rec, QStringLiteral("Backup Folder..."), [c] { c->setBackupFile(); });
    // ON and OFF are two separate check items with a handler each. A click flips only the clicked
    // one, so the other's mark changes only if the controller changes it.
    setDataSwapONMenuItem = checkItem(rec, QStringLiteral("Data Swap ON"), [c] { c->setDataSwap(); });
    setDataSwapOFFMenuItem = checkItem(rec, QStringLiteral("Data Swap OFF"), [c] { c->setDataSwapOFF(); });
    // Old two-channel data files from a web server into the store.
    rec->addSeparator();
    item(rec, QStringLiteral("Download Brain Data..."), [] { URLControllerWindow::showWindow(); });
    item(rec, QStringLiteral("Fetch Brain Data..."), [] { GetExampleWindow::sharedGetExampleWindow().showWindow(); });
    menus << rec;

    // ---- Grab ----
    auto* grab = new QMenu(QStringLiteral("Grab"), parent);
    item(grab, QStringLiteral("Screen"), [c] { c->setGrabScreenAction(); });
    item(grab, QStringLiteral("Selection"), [c] { c->setGrabSelectionAction(); });
    item(grab, QStringLiteral("Window"), [c] { c->setGrabWindowAction(); });
    item(grab, QStringLiteral("Timed Screen"), [c] { c->setGrabTimedScreenAction(); });
    item(grab, QStringLiteral("Copy Window"), [c] { c->setCopyWindowAction(); });
    item(grab, QStringLiteral("Copy Selection"), [c] { c->setCopySelectionAction(); });
    QAction* sound = checkItem(grab, QStringLiteral("Grab Sound"), [c] { c->setGrabSoundAction(); });
    // Shows the current setting at start; any value other than zero counts as on. This does not
    // call setGrabSoundAction, which runs on a click.
    sound->setChecked(GrabSound.load() != 0);
    item(grab, QStringLiteral("Print Grab Image"), [c] { c->setPrintGrabImageAction(); });
    item(grab, QStringLiteral("Save Grab Image"), [c] { c->setSaveGrabImageAction(); });
    grab->addSeparator();
    auto* autoImage = grab->addMenu(QStringLiteral("Auto Save Image"));
    // The slots are a fixed contract with the timed saving code: startTimedImageSaving ticks 0 for
    // the window or 1 for the screen, setTimerStop ticks 2 and setTimerPause ticks 3. Reordering
    // the items here means changing those numbers too.
    autoSaveSetMenuItems[0] = checkItem(autoImage, QStringLiteral("Window"), [c] { c->setAutoSaveWindowImage(); });
    autoSaveSetMenuItems[1] = checkItem(autoImage, QStringLiteral("Screen"), [c] { c->setAutoScreenImage(); });
    autoSaveSetMenuItems[2] = checkItem(autoImage, QStringLiteral("Stop"), [c] { c->setTimerStop(); });
    autoSaveSetMenuItems[3] = checkItem(autoImage, QStringLiteral("Pause"), [c] { c->setTimerPause(); });
    autoImage->addSeparator();
    // The title drops any fraction of the seconds, while the handler gets the exact float from the
    // table. setTimerSeconds relies on that: it finds the item to tick by comparing for equality
    // with the same table entries.
    for (std::size_t i = 0; i < kTimerSeconds.size(); ++i) {
        const float s = kTimerSeconds[i];
        timerMenuItems[i] = checkItem(autoImage, QStringLiteral("Every %1 s").arg(static_cast<int>(s)), [c, s] { c->setTimerSeconds(s); });
    }
    grab->addSeparator();
    // Record and Play drive the brain-wave transport along with the video. The two pause items
    // differ: Pause Recording acts on a recording under way, while Pause acts on playback.
    auto* video = grab->addMenu(QStringLiteral("Video with Brainwave"));
    item(video, QStringLiteral("Record"), [c] { c->setStartRecordVideoandBrainwave(); });
    item(video, QStringLiteral("Pause Recording"), [c] { c->setPauseRecordVideoandBrainwave(); });
    item(video, QStringLiteral("Stop Recording"), [c] { c->setStopRecordVideoandBrainwave(); });
    item(video, QStringLiteral("Play"), [c] { c->setPlayVideoandBrainwave(); });
    item(video, QStringLiteral("Pause"), [c] { c->setPauseVideoandBrainwave(); });
    menus << grab;

    // ---- Brain Note ----
    auto* note = new QMenu(QStringLiteral("Brain Note"), parent);
    // The delegate is fetched inside the lambda, at the click. Building the menus therefore does
    // not touch it, and these items need nothing from the controller.
    item(note, QStringLiteral("New"), [] { VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate().newBrainNoteAction(); });
    item(note, QStringLiteral("Open..."), [] { VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate().openBrainNoteAction(); });
    item(note, QStringLiteral("Save"), [] { VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate().saveBrainNoteInPlaceAction(); });
    item(note, QStringLiteral("Save As..."), [] { VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate().saveBrainNoteAction(); });
    item(note, QStringLiteral("Print..."), [] { VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate().printBrainNoteAction(); });
    note->addSeparator();
    item(note, QStringLiteral("Open Brain Data Only"), [c] { c->setOpenBrainDataOnlyAction(); });
    item(note, QStringLiteral("Open Preferences Only"), [c] { c->setOpenPreferencesOnlyAction(); });
    item(note, QStringLiteral("Open Preferences and Port"), [c] { c->setOpenPreferencesOnlyAndPortAction(); });
    item(note, QStringLiteral("Open Port Recording"), [c] { c->setOpenPortRecordingAction(); });
    note->addSeparator();
    item(note, QStringLiteral("8 BS Rhythm L/R (Default)"), [c] { c->set8BSRhythmLRBrainNoteDefault(); });
    item(note, QStringLiteral("8 BS Rhythm L/R"), [c] { c->set8BSRhythmLRBrainNote(); });
    item(note, QStringLiteral("8 BS Rhythm Coherence (Default)"), [c] { c->set8BSRhythmCoherenceBrainNoteDefault(); });
    item(note, QStringLiteral("8 BS Rhythm Coherence"), [c] { c->set8BSRhythmCoherenceBrainNote(); });
    item(note, QStringLiteral("Erase All BS"), [c] { c->setEraseAllBS(); });
    note->addSeparator();
    item(note, QStringLiteral("Script Window"), [c] { c->setOnWindowScriptAction(); });
    note->addSeparator();
    item(note, QStringLiteral("Tool Palette"), [] { VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate().showToolPaletteAction(); });
    item(note, QStringLiteral("Inspector"), [] { VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate().showInspectorPanelAction(); });
    item(note, QStringLiteral("Grid Panel"), [] { VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate().showGridPanelAction(); });
    item(note, QStringLiteral("Select Arrow Tool"), [] { VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate().selectArrowToolAction(); });
    item(note, QStringLiteral("Run AppleScript..."), [c] { c->setRunAppleScriptAction(); });
    menus << note;

    // ---- MIDI and sound ----
    auto* midi = new QMenu(QStringLiteral("MIDI"), parent);
    item(midi, QStringLiteral("MIDI Out ON"), [c] { c->setONMIDIout(); });
    item(midi, QStringLiteral("MIDI Out OFF"), [c] { c->setOFFMIDIout(); });
    item(midi, QStringLiteral("Set Instrument"), [c] { c->setMIDIInstrument(); });
    auto* simple = midi->addMenu(QStringLiteral("Simple MIDI Play"));
    // Seven items, where the slot number equals the value passed on: slot 0 is "OFF" and calls
    // setSimpleMIDIplay(0), slot 6 is titled "6" and calls setSimpleMIDIplay(6).
    for (int n = 0; n <= 6; ++n)
        simpleMIDIplayMenuItems[n] = checkItem(simple, n == 0 ? QStringLiteral("OFF") : QStringLiteral("%1").arg(n),
                                               [c, n] { c->setSimpleMIDIplay(n); });
    menus << midi;
    auto* sounds = new QMenu(QStringLiteral("Sound"), parent);
    item(sounds, QStringLiteral("Start All Sound"), [c] { c->setStartAllSound(); });
    item(sounds, QStringLiteral("Stop All Sound"), [c] { c->setStopAllSound(); });
    item(sounds, QStringLiteral("Reset Sound Bank"), [c] { c->setResetSoundBankIndex(); });
    item(sounds, QStringLiteral("Close Update Info"), [c] { c->setCloseUpdateInfoWindow(); });
    menus << sounds;

    // ---- Test signal ----
    auto* test = new QMenu(QStringLiteral("Test Signal"), parent);
    const char* const waveTitles[10] = {"Eye", "Delta", "Theta", "Alpha", "Beta L",
                                        "Beta M", "Beta H", "Gamma", "AC 50 Hz", "AC 60 Hz"};
    // Member function pointers in the same order as waveTitles, since the controller has one
    // method per wave and none that takes an index. Index 3, for example, pairs the title "Alpha"
    // with setAlphaSinWave. A new wave needs an entry at the same place in both tables, a larger
    // loop bound and room in sinWaveMenuItems.
    void (NQAppController::*const waves[10])() = {
        &NQAppController::setEyeSinWave,   &NQAppController::setDeltaSinWave,  &NQAppController::setThetaSinWave,
        &NQAppController::setAlphaSinWave, &NQAppController::setBetaLSinWave,  &NQAppController::setBetaMSinWave,
        &NQAppController::setBetaHSinWave, &NQAppController::setGammaSinWave,  &NQAppController::setAC50HzSinWave,
        &NQAppController::setAC60HzSinWave};
    for (int i = 0; i < 10; ++i) {
        // Copied out of the local table so that the lambda holds the pointer itself; the table
        // ends with this function.
        auto f = waves[i];
        sinWaveMenuItems[i] = checkItem(test, QString::fromLatin1(waveTitles[i]), [c, f] { (c->*f)(); });
    }
    test->addSeparator();
    // The same pairing as for the waves: powers and microvolts share the index, so index 2 is
    // titled with 20 and calls set20microV.
    void (NQAppController::*const powers[4])() = {&NQAppController::set5microV, &NQAppController::set10microV,
                                                  &NQAppController::set20microV, &NQAppController::set30microV};
    const int microvolts[4] = {5, 10, 20, 30};
    for (int i = 0; i < 4; ++i) {
        auto f = powers[i];
        testPowerMenuItems[i] = checkItem(test, QStringLiteral("%1 \u00b5V").arg(microvolts[i]), [c, f] { (c->*f)(); });
    }
    auto* phase = test->addMenu(QStringLiteral("Phase"));
    // This loop and the one under Sound Test read the same kPhases table but fill different
    // outlets and call different setters, so the two phase choices are independent. A longer table
    // needs more room in both outlet arrays.
    for (int i = 0; i < static_cast<int>(kPhases.size()); ++i) {
        const int p = kPhases[i];
        phaseMenuItems[i] = checkItem(phase, QStringLiteral("%1").arg(p), [c, p] { c->setPhase(p); });
    }
    menus << test;

    // ---- Sound test: frequency, level and phase of a test tone ----
    auto* soundTest = new QMenu(QStringLiteral("Sound Test"), parent);
    for (int i = 0; i < static_cast<int>(kSoundFrequencies.size()); ++i) {
        // The lambda carries the frequency itself, so the handler needs no knowledge of the menu
        // order. Widening to double gives the plain number in the title: a table value of 440
        // would read "440 Hz".
        const float hz = kSoundFrequencies[i];
        soundSinWaveMenuItems[i] =
            checkItem(soundTest, QStringLiteral("%1 Hz").arg(static_cast<double>(hz)), [c, hz] { c->setSoundSinWave(hz); });
    }
    soundTest->addSeparator();
    // Titles are written out because the unit changes from mV to V along the list. The loop below
    // is bounded by kSoundLevels, so this table must have at least as many entries, in the same
    // order, or the title would be read past the end.
    const char* const levelTitles[6] = {"3 mV", "10 mV", "30 mV", "100 mV", "300 mV", "1 V"};
    for (int i = 0; i < static_cast<int>(kSoundLevels.size()); ++i) {
        const float v = kSoundLevels[i];
        soundTestPowerMenuItems[i] =
            checkItem(soundTest, QString::fromLatin1(levelTitles[i]), [c, v] { c->setSoundTestPower(v); });
    }
    auto* soundPhase = soundTest->addMenu(QStringLiteral("Phase"));
    for (int i = 0; i < static_cast<int>(kPhases.size()); ++i) {
        const int p = kPhases[i];
        soundPhaseMenuItems[i] = checkItem(soundPhase, QStringLiteral("%1").arg(p), [c, p] { c->setSoundPhase(p); });
    }
    menus << soundTest;

    // ---- Outputs: the level publisher switched on and off ----
    auto* outputs = new QMenu(QStringLiteral("Outputs"), parent);
    // Publish ON and Publish OFF behave as a pair: each handler ticks its own item and clears the
    // other. A click on the item that is already ticked is therefore repaired at once, although Qt
    // has just cleared it.
    setDistributeONMenuItem = checkItem(outputs, QStringLiteral("Publish ON"), [c] { c->setONDistributeVorlatNotifications(); });
    setDistributeOFFMenuItem =
        checkItem(outputs, QStringLiteral("Publish OFF"), [c] { c->setOFFDistributeVorlatNotifications(); });
    // Brings the marks in line with the switch as it stands now. It must come after both items are
    // created, because the two methods work on the outlets set just above. They only move the
    // marks and post nothing, so building the menus does not switch the publisher.
    if (PublishAllX.load())
        setDistributeONMenuItemX();
    else
        setDistributeOFFMenuItemX();
    // The band push to the phone; the Window menu holds the same item (one
    // action, one check mark).
    outputs->addSeparator();
    // Outputs creates and owns this action. The Window menu adds the same pointer later, so this
    // assignment must come before that menu is built.
    setsendBrainRhythmToIphoneMenuItem =
        checkItem(outputs, QStringLiteral("Send Brain Rhythm to Phone"), [c] { c->sendBrainRhythmToIphone(); });
    // Only the value 1 shows as on, unlike the sound item in Grab, where anything but zero does.
    setsendBrainRhythmToIphoneMenuItem->setChecked(windowFlag("sendToIphoneY").load() == 1);
    menus << outputs;

    // ---- Window: one item per window opener, then the preferences, layouts,
    // audio monitors and the phone-link switches ----
    auto* window = new QMenu(QStringLiteral("Window"), parent);
    // The opener table drives this part of the menu: each row with a title gives one item, in
    // table order, and every item goes through showWindowAction with the row's action name.
    for (const WindowOpenerRow& row : windowOpeners()) {
        if (!row.title)
            continue; // no content of the system serves it
        // Each lambda keeps its own copy of the name as a string, so it does not depend on the row
        // when the item is clicked.
        const std::string action = row.action;
        item(window, QString::fromLatin1(row.title), [c, action] { c->showWindowAction(action); });
    }
    item(window, QStringLiteral("Hoverlune"), [c] { c->showNQHoverlune(); });
    item(window, QStringLiteral("Publishing"), [c] { c->setShowVorlatNotificationsSetup(); });
    item(window, QStringLiteral("Close Round Wave"), [c] { c->closeFrontWindowWave(); });
    item(window, QStringLiteral("Close Round Wave B"), [c] { c->closeFrontWindowWaveB(); });
    window->addSeparator();
    item(window, QStringLiteral("Preferences\u2026"), [c] { c->showPanel(); });
    auto* prefs = window->addMenu(QStringLiteral("Preferences"));
    const char* const tabTitles[8] = {"Control Panel", "PreSet",   "Device",          "Analyze",
                                      "Display",       "Internet", "Brain Peak MIDI", "Brain Rhythm"};
    // Panes are numbered from 1 but the arrays from 0: tab 1 takes title 0, "Control Panel", and
    // tab 8 takes title 7, "Brain Rhythm". The items have no check mark, yet they are kept as
    // outlets.
    for (int tab = 1; tab <= 8; ++tab)
        preferenceTabMenuItems[tab - 1] = item(prefs, QString::fromLatin1(tabTitles[tab - 1]), [c, tab] { c->showPreferencesPane(tab); });
    prefs->addSeparator();
    item(prefs, QStringLiteral("Load Preferences"), [c] { c->setLoadPreferenceAction(); });
    item(prefs, QStringLiteral("Save Preferences"), [c] { c->setSavePreferenceAction(); });
    auto* layouts = window->addMenu(QStringLiteral("Screen Layout"));
    // The item passes the layout's position in screenLayouts(), so showScreenLayout must index the
    // same list in the same order.
    for (int i = 0; i < static_cast<int>(screenLayouts().size()); ++i)
        item(layouts, QString::fromLatin1(screenLayouts()[i].title), [c, i] { c->showScreenLayout(i); });
    item(window, QStringLiteral("Close All Windows"), [c] { c->closeAllWindow(); });
    window->addSeparator();
    auto* monitors = window->addMenu(QStringLiteral("Audio Monitor"));
    item(monitors, QStringLiteral("Play Through"), [c] { c->startAudioMonitor(); });
    item(monitors, QStringLiteral("Sound Raw Wave"), [c] { c->startAudioRawwaveMonitor(); });
    item(monitors, QStringLiteral("Sound Bar Graph"), [c] { c->startAudioBargraphMonitor(); });
    item(monitors, QStringLiteral("Sound Waterfall"), [c] { c->startAudioSpectrumMonitor(); });
    window->addSeparator();
    // Adding an existing action does not change its owner; it still belongs to Outputs. Text,
    // enabled state and mark stay the same in both menus because there is only one object.
    window->addAction(setsendBrainRhythmToIphoneMenuItem);
    // Here the ownership runs the other way round from the rhythm item: Window owns the action,
    // and Outputs, already built, shows it as well.
    setsendIphoneAutoConnectionMenuItem =
        checkItem(window, QStringLiteral("Phone Auto Connection"), [c] { c->sendiPhoneAutoConnection(); });
    setsendIphoneAutoConnectionMenuItem->setChecked(windowFlag("iPhoneAutoReconnect").load() == 1);
    // The reconnection switch also sits with the other outputs (one action, one check mark).
    outputs->addAction(setsendIphoneAutoConnectionMenuItem);
    menus << window;

    // ---- Help ----
    auto* help = new QMenu(QStringLiteral("Help"), parent);
    // The help items talk to the controller's own helpMenu member through its address, so they too
    // depend on the controller staying alive.
    HelpMenu* h = &helpMenu;
    // The position in helpPages() decides what an item does: 0 to 29 open the manual page of that
    // index, 30 opens the update information, and any later one goes to setOpenTarnwick. Inserting
    // a page before position 30 shifts these meanings, so the number has to move with it.
    for (int i = 0; i < static_cast<int>(helpPages().size()); ++i) {
        QString title = QString::fromLatin1(helpPages()[i].page);
        // Cuts exactly five characters without looking at them, so every page name must end in
        // ".html": "Filter.html" would give "Filter".
        title.chop(5); // ".html"
        // The separator goes in before item 30 is added, which sets the manual pages apart from
        // the two special entries. With 30 pages or fewer it is left out.
        if (i == 30)
            help->addSeparator();
        if (i < 30)
            item(help, title, [h, i] { h->setOpenManual(i); });
        else
            item(help, title, [h, i] { i == 30 ? h->setOpenUpdateInfo() : h->setOpenTarnwick(); });
    }
    item(help, QStringLiteral("Scripting Definition"), [h] { h->setOpenApplescript(); });
    item(help, QStringLiteral("Check for Updates..."), [h] { h->setOpenDownload(); });
    item(help, QStringLiteral("If Help Does Not Work"), [h] { h->setIfHelpNotWork(); });
    menus << help;
    return menus;
}

} // namespace studio
