#include "studio/shell/VelmStudioWiring.h"

#include "NQSerialFFT/ExportController.h"
#include "NQSerialFFT/GetExampleWindow.h"
#include "NQSerialFFT/URLController.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortWatchdog.h"
#include "NQSerialFFT/TransportPanel.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/shell/AppleScript.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/NQDownload.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/WindowController.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstdio>
#include <mutex>

namespace studio {

namespace {

void logLine(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

int runScript(const std::string& script) { return SimpleRunAppleScript(script); }

// The transport panels show the state again, on the main thread.
void refreshPanels() { performOnMainThread([] { TransportPanel::refreshAll(); }); }

} // namespace

void wireUpdateWindowLinks()
{
    if (!updateWindowLinks().setTimerPause)
        updateWindowLinks().setTimerPause = [](int v) { TimerPause = v; };
    // The running version is the transport panel's version text once one
    // was sent; "4.9.3" before.
    if (!updateWindowLinks().runningVersion)
        updateWindowLinks().runningVersion = [] {
            std::string v = TransportPanelTexts::sharedTransportPanelTexts().storedText(HeaderItem::VELMversion);
            return v.empty() ? std::string("4.9.3") : v;
        };
    // A downloaded archive opens in the desktop's handler for it.
    if (!updateWindowLinks().openFile)
        updateWindowLinks().openFile = [](const std::string& path) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
        };
    if (!updateWindowLinks().setSelectSizeR)
        updateWindowLinks().setSelectSizeR = [](float x, float y, float w, float h) {
            setSelectSizeR({x, y, w, h});
        };
}

void wireVelmStudioHooks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& transport = TypeTextHere::sharedTypeTextHere();
        auto& texts = TransportPanelTexts::sharedTransportPanelTexts();
        // Going to the start: the brain-switch histories and the 3D
        // waterfall's history start again.
        if (!transport.initPositionHook)
            transport.initPositionHook = [] {
                NQ3DSpectrum::sharedNQ3DSpectrum().initPosition();
                if (const auto& clear = velmStudioNeighbours().clear3DWaterFall)
                    clear();
            };
        if (!transport.clearOpenedFileTextsHook)
            transport.clearOpenedFileTextsHook = [&texts] { texts.clearOpenedFileTexts(); };
        if (!transport.startDateTextHook)
            transport.startDateTextHook = [&texts](const std::string& date) { texts.startDateText(date); };
        if (!transport.runAppleScriptHook)
            transport.runAppleScriptHook = runScript;
        if (!transport.controlsChangedHook)
            transport.controlsChangedHook = [] { TransportPanel::refreshAll(); };
        if (!texts.changedHook)
            texts.changedHook = refreshPanels;
        if (!texts.dateHook)
            texts.dateHook = localDateText;
        // The Part's panels for these do nothing; the log keeps the event.
        if (!texts.showTooManyNoiseHook)
            texts.showTooManyNoiseHook = [] { logLine("showTooManyNoise"); };
        auto& watchdog = PortWatchdog::sharedPortWatchdog();
        if (!watchdog.showWaitBatteryHook)
            watchdog.showWaitBatteryHook = [](const char* title, const char* message) {
                NQSerialPort::modalAlert(title, message);
            };
        if (!watchdog.showWaitBluetoothHook)
            watchdog.showWaitBluetoothHook = [] { logLine("Port 1 lost; re-opening it."); };

        if (!exportRecordingInfoHook)
            exportRecordingInfoHook = defaultExportRecordingInfo;

        if (!WindowController::scriptRunner)
            WindowController::scriptRunner = runScript;
        if (!VELM4DrawAppDelegate::scriptRunner)
            VELM4DrawAppDelegate::scriptRunner = runScript;
        if (!NQAppController::scriptRunner)
            NQAppController::scriptRunner = runScript;
        auto& menus = NQAppController::sharedNQAppController();
        if (!menus.redisplayHook)
            menus.redisplayHook = refreshPanels;
        if (!menus.initMallocHook)
            menus.initMallocHook = [](long n) { NQSerialPort::sharedNQSerialPort().initMalloc(n); };
        if (!menus.backupSavePanelHook)
            menus.backupSavePanelHook = [&menus](const std::string& folder, const std::string& name) {
                return menus.runBackupSavePanel(folder, name);
            };
        wireUpdateWindowLinks();

        // Fetches of old data files: status in the fetch window (or the log),
        // credentials asked in the authentication panel.
        auto& fetcher = GetExampleDelegate::sharedGetExampleDelegate();
        if (!fetcher.statusHook || !fetcher.showAuthPanelHook)
            GetExampleWindow::install();
        // The window-less downloader logs the user's downloads; the relay's
        // fetch every second stays out of the log (the Internet pane shows it).
        auto& downloads = URLController::sharedURLController();
        if (!downloads.statusHook)
            downloads.statusHook = [&downloads](const std::string& line) {
                if (downloads.LiveWebModeX.load() != 0)
                    return;
                std::fputs(line.c_str(), stdout);
                std::fflush(stdout);
            };
    });
}

} // namespace studio
