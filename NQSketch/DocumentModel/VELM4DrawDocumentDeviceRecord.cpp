// The device record: device kind, channel layout, the ports of the port
// pane and its rate and filter choices. Reading it may reopen the ports the
// file says were open, but only with the caller's permission.
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/SetPreSet.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "engine/DeviceInput.h"
#include "studio/shell/NQAppController.h"

namespace studio {

int setDeviceportsetupX = 1, setDeviceportsetupSaveX = 1;
std::atomic<int> openPort5Z{0};
std::string totalchannelnumberOpenTextStr;

namespace {

constexpr int kDeviceFields = 27;
constexpr int kOldDeviceFields = 20; // files of 4.6.4 and older
constexpr int kOldDeviceVersion = 40604;
constexpr long kPortIndexMax = kListedPortsMax - 1;
constexpr long kSamplingItems = 10;
constexpr long kLayouts = 3;

// Which fields are port fields (written "0" or "no port" without the save
// flag, read only with a port load flag).
bool isPortField(int i)
{
    return (i >= 1 && i <= 6) || (i >= 8 && i <= 15) || i == 18 || (i >= 20 && i <= 26);
}

const PortChoice kNameFields[] = {PortChoice::Velm1, PortChoice::Velm2, PortChoice::Velm3, PortChoice::Velm4,
                                  PortChoice::Nvelm, PortChoice::Out};

// A port's index goes with its name: none saved, none kept.
std::string savedIndex(PortChoice which, const std::atomic<int>& index)
{
    return recordInt(savedPortName(which) == kNoPort && storedPortName(which) != kNoPort ? 0 : index.load());
}

std::string deviceValue(int i)
{
    switch (i) {
    case 1: return recordInt(openPort);
    case 2: return recordInt(openPort2);
    case 3: return recordInt(openPort3);
    case 4: return recordInt(openPort4);
    case 5: return recordInt(SelectDevice);
    case 6: return recordInt(SelectOutDevice.load());
    case 7: return recordInt(DeviceConfig);
    case 8: return recordInt(setBvelmPNumber.load());
    case 9: return savedIndex(PortChoice::Velm1, setVelm1PNumber);
    case 10: return savedIndex(PortChoice::Velm2, setVelm2PNumber);
    case 11: return savedIndex(PortChoice::Velm3, setVelm3PNumber);
    case 12: return savedIndex(PortChoice::Velm4, setVelm4PNumber);
    case 13: return recordInt(setNvelmPNumber.load());
    case 14: return recordInt(setOutPortNumber.load());
    case 15: return recordInt(setOutNPortNumber.load());
    case 16: return recordInt(setFilterHCRatio.load());
    case 17: return recordInt(samplingModeX.load());
    case 18: return storedPortName(PortChoice::Bvelm);
    case 19: return recordFloat(FilterHCRatioX.load());
    case 26: return recordInt(openPort5.load());
    default:
        if (i >= 20 && i <= 25)
            return savedPortName(kNameFields[i - 20]);
        return "0";
    }
}

} // namespace

std::string VELM4DrawDocument::getVELM4Device(int field) const
{
    if (field == 0)
        return recordInt(kDeviceFields);
    if (field < 0 || field >= kDeviceFields)
        return "0";
    if (field != 7 && !setDeviceportsetupSaveX)
        return field == 18 || (field >= 20 && field <= 25) ? kNoPort : "0";
    return deviceValue(field);
}

void VELM4DrawDocument::putVELM4Device()
{
    SettingsRecordReader r("VELM4Device", 1, kDeviceFields);
    const bool oldFile = VELMversionNumber <= kOldDeviceVersion;
    const int last = oldFile ? kOldDeviceFields - 1 : r.lastField();
    const bool portFields = setDeviceportsetupX || setOpenPortRecordingActionX.load();
    bool opening = portFields && mayOpenPorts_;
    bool kindRead = false;
    for (int i = 1; i <= last; ++i) {
        if (isPortField(i) && !portFields)
            continue;
        if (((i >= 1 && i <= 4) || i == 26) && !opening)
            continue;
        double f = 0;
        std::string text;
        switch (i) {
        case 1: r.readInt(i, 0, openPortZ, 0, 1); break;
        case 2: r.readInt(i, 0, openPort2Z, 0, 1); break;
        case 3: r.readInt(i, 0, openPort3Z, 0, 1); break;
        case 4: r.readInt(i, 0, openPort4Z, 0, 1); break;
        case 5: kindRead = r.readInt(i, 0, SelectDevice, DevicePacket, DeviceNibble); break; // every kind the pane offers
        case 6: r.readInt(i, 0, SelectOutDevice, 0, 1); break;
        case 7:
            if (r.readInt(i, 0, DeviceConfig, 0, kLayouts))
                totalchannelnumberOpenTextStr = recordInt(DeviceConfig + 1);
            break;
        case 8: r.readInt(i, 0, setBvelmPNumber, 0, kPortIndexMax); break;
        case 9: r.readInt(i, 0, setVelm1PNumber, 0, kPortIndexMax); break;
        case 10: r.readInt(i, 0, setVelm2PNumber, 0, kPortIndexMax); break;
        case 11: r.readInt(i, 0, setVelm3PNumber, 0, kPortIndexMax); break;
        case 12: r.readInt(i, 0, setVelm4PNumber, 0, kPortIndexMax); break;
        case 13: r.readInt(i, 0, setNvelmPNumber, 0, kPortIndexMax); break;
        case 14: r.readInt(i, 0, setOutPortNumber, 0, kPortIndexMax); break;
        case 15: r.readInt(i, 0, setOutNPortNumber, 0, kPortIndexMax); break;
        case 16: r.readInt(i, 0, setFilterHCRatio, 0, 3); break;
        case 17: r.readInt(i, 0, samplingModeX, 0, kSamplingItems); break;
        case 18:
            if (r.readText(i, 0, text))
                storePortName(PortChoice::Bvelm, text);
            break;
        case 19:
            if (r.readFloat(i, 0, f)) {
                FilterHCRatioXZ = float(f);
                if (portFields)
                    FilterHCRatioX = float(f);
            }
            break;
        case 26: r.readInt(i, 0, openPort5Z, 0, 1); break;
        default:
            if (i >= 20 && i <= 25 && r.readText(i, 0, text))
                storePortName(kNameFields[i - 20], text);
            break;
        }
    }

    // Ports opened as a kind the file does not name are opened as whatever
    // kind was chosen before: a wired adapter taken for the wireless unit
    // waits for replies it never sends. The user chooses instead.
    if (portFields && r.count() > 0 && !kindRead) {
        static const char* const kinds[] = {"Wireless", "USB, one channel per port", "Wired, two channels"};
        const int kind = SelectDevice.load();
        ReadNotes::note(std::string("VELM4Device: no device kind this program knows; the kind stays \"") +
                        (kind >= 0 && kind <= 2 ? kinds[kind] : "?") +
                        "\" and the saved ports were not opened: choose the kind in Preferences > Device, then ON");
        opening = false;
    }

    PortSettings& ports = PortSettings::sharedPortSettings();
    ports.setsamplingF(samplingModeX.load());
    // The preset pane names the default file and shows its flags again. Its
    // first set-up (All in both columns) belongs to the bundle's start, never
    // to a read that those flags steer.
    if (SetPreSet& preset = SetPreSet::sharedSetPreSet(); preset.initialised())
        preset.init();
    ports.setDeviceConfigSelect(DeviceConfig);
    if (!portFields)
        return;
    NQAppController::sharedNQAppController().showPreferencesPane(3);
    ports.setDeviceSelect(SelectDevice);
    TransportPanelTexts::sharedTransportPanelTexts().setCalendarDate();
    if (!opening)
        return;
    if (openPortZ.load() && !openPort)
        ports.setonSerialX(1);
    if (openPort2Z.load() && !openPort2)
        ports.setonSerial2X(1);
    if (openPort3Z.load() && !openPort3)
        ports.setonSerial3X(1);
    if (openPort4Z.load() && !openPort4)
        ports.setonSerial4X(1);
    if (!oldFile && openPort5Z.load() && !openPort5.load())
        ports.setonSerialOutX(1);
    onSerialByManualy = 1;
}

} // namespace studio
