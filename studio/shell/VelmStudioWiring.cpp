#include "studio/shell/VelmStudioWiring.h"

#include "NQSerialFFT/ExportController.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortWatchdog.h"
#include "NQSerialFFT/TransportPanel.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/shell/AppleScript.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/NQDownload.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/WindowController.h"

#include <cstdio>
#include <mutex>

namespace studio {

namespace {

template <class F, class G>
void fill(F& hook, G&& with)
{
    if (!hook)
        hook = std::forward<G>(with);
}

void logLine(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

int runScript(const std::string& script) { return SimpleRunAppleScript(script); }

// The transport panels show the state again, on the main thread.
void refreshPanels() { performOnMainThread([] { TransportPanel::refreshAll(); }); }

} // namespace

void wireVelmStudioHooks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& transport = TypeTextHere::sharedTypeTextHere();
        auto& texts = TransportPanelTexts::sharedTransportPanelTexts();
        // Going to the start: the brain-switch histories start again (the 3D
        // waterfall's history follows when that window exists).
        fill(transport.initPositionHook, [] { NQ3DSpectrum::sharedNQ3DSpectrum().initPosition(); });
        fill(transport.clearOpenedFileTextsHook, [&texts] { texts.clearOpenedFileTexts(); });
        fill(transport.startDateTextHook, [&texts](const std::string& date) { texts.startDateText(date); });
        fill(transport.runAppleScriptHook, runScript);
        fill(transport.controlsChangedHook, [] { TransportPanel::refreshAll(); });
        fill(texts.changedHook, refreshPanels);
        fill(texts.dateHook, localDateText);
        // The Part's panels for these do nothing; the log keeps the event.
        fill(texts.showTooManyNoiseHook, [] { logLine("showTooManyNoise"); });
        auto& watchdog = PortWatchdog::sharedPortWatchdog();
        fill(watchdog.showWaitBatteryHook, [](const char* title, const char* message) {
            NQSerialPort::modalAlert(title, message);
        });
        fill(watchdog.showWaitBluetoothHook, [] { logLine("Port 1 lost; re-opening it."); });

        fill(exportRecordingInfoHook, defaultExportRecordingInfo);

        fill(WindowController::scriptRunner, runScript);
        fill(VELM4DrawAppDelegate::scriptRunner, runScript);
        fill(NQAppController::scriptRunner, runScript);
        auto& menus = NQAppController::sharedNQAppController();
        fill(menus.redisplayHook, refreshPanels);
        fill(menus.initMallocHook, [](long n) { NQSerialPort::sharedNQSerialPort().initMalloc(n); });
        fill(menus.backupSavePanelHook, [&menus](const std::string& folder, const std::string& name) {
            return menus.runBackupSavePanel(folder, name);
        });
        fill(updateWindowLinks().setTimerPause, [](int v) { TimerPause = v; });
    });
}

} // namespace studio
