#include "studio/outputs/OutputsWiring.h"

#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "studio/outputs/SwitchStringOutput.h"
#include "studio/shell/NQAppController.h"

#include <mutex>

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
        auto& ports = PortSettings::sharedPortSettings();
        if (!ports.openOutPortHook)
            ports.openOutPortHook = [](const char* path) {
                return NQSerialPort::sharedNQSerialPort().SerialOpenOutPort(path);
            };
    });
}

} // namespace studio
