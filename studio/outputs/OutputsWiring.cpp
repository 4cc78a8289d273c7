#include "studio/outputs/OutputsWiring.h"

#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/LevelPublisher.h"
#include "studio/outputs/MidiTickThread.h"
#include "studio/outputs/MovementCommands.h"
#include "studio/outputs/MovementEvaluation.h"
#include "studio/outputs/MovementOptions.h"
#include "studio/outputs/Networking/NQSoundControllerX.h"
#include "studio/outputs/NQObserver.h"
#include "studio/outputs/NQunderwaterAppController.h"
#include "studio/outputs/SwitchStringOutput.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/TextFormattingView.h"
#include "studio/shell/VELM4DrawAppDelegate.h"

#include <QApplication>
#include <QLineEdit>

#include <chrono>
#include <mutex>
#include <thread>

namespace studio {

void wireOutputs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Set-if-unset: tests may have put their own in.
        auto& workers = NQInputStream::sharedNQInputStream();
        if (!workers.serialOutTickHook)
            workers.serialOutTickHook = [] { needupdateSerialOutNotification(); };
        if (!workers.serialOutRateHook)
            workers.serialOutRateHook = [] { return NQAppController::sharedNQAppController().getSerialOutputTiming(); };
        if (!workers.publishTickHook)
            workers.publishTickHook = [] { needupdateNotification(); };
        if (!workers.publishRateHook)
            workers.publishRateHook = [] { return NQAppController::sharedNQAppController().setDistributeTiming(); };
        // The analysis tick wakes what sends its results: the level
        // publisher and the MIDI engines go out with the tick that computed.
        NQFFT::addTickListener([] {
            NQInputStream::sharedNQInputStream().analysisTicked();
            MidiTickThread::resultsReady();
        });
        // The listener subscribes the analyzer's observer of the level notification.
        if (!workers.listenerHook)
            workers.listenerHook = [] { NQObserver::sharedNQObserver().addVelm(1); };
        // The movement-command output: its tick, rate and start-up values. The
        // worker reads the process-wide options, so it never creates the
        // shared controller (a Qt object) on its own thread.
        if (!workers.movementTickHook)
            workers.movementTickHook = [] { movementTick(); };
        if (!workers.movementRateHook)
            workers.movementRateHook = [] { return SerialOutTimingPXZ.load(); };
        auto& moves = MovementCommands::shared();
        if (!moves.sleepHook)
            moves.sleepHook = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        if (!VELM4DrawAppDelegate::secondSerialOutputInit())
            VELM4DrawAppDelegate::secondSerialOutputInit() = [] {
                NQunderwaterAppController::sharedNQunderwaterAppController().initSL();
            };
        // The phone-link window's class, its second nib name and its switch.
        NQSoundControllerX::registerNibClass();
        auto& ports = PortSettings::sharedPortSettings();
        if (!ports.openOutPortHook)
            ports.openOutPortHook = [](const char* path) {
                return NQSerialPort::sharedNQSerialPort().SerialOpenOutPort(path);
            };
        // The display pane's text colour reaches band 1's field of the rhythm MIDI panes shown.
        if (!TextFormattingView::bandField1TextColor())
            TextFormattingView::bandField1TextColor() = [](const QColor& c) {
                if (!c.isValid())
                    return;
                for (QWidget* top : QApplication::topLevelWidgets())
                    for (QLineEdit* field : top->findChildren<QLineEdit*>(QStringLiteral("bandField1"))) {
                        QPalette p = field->palette();
                        p.setColor(QPalette::Text, c);
                        field->setPalette(p);
                    }
            };
    });
}

} // namespace studio
