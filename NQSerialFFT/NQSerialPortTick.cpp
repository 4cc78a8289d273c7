// NQSerialPort: the acquisition tick shared by the serial-read and playback
// threads, and what happens when the store is full.
#include "NQSerialFFT/NQSerialPort.h"

#include "NQSerialFFT/TypeTextHere.h"

#include "platform/appkit/Alert.h"
#include "platform/foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace studio {

namespace {

const char* const kSaveTitle = "Get to Max brain data recording time.";
const char* const kSaveMessage =
    "Use Menu : Recording \n Stop Record and Save Live Video and Brain wave \n to save BrainNote data and video.";

} // namespace

void NQSerialPort::getFromPortNew()
{
    int p0 = ploop;
    const bool recording = setRecModeX != 0;
    if (recording) {
        const struct {
            std::atomic<int>& open;
            std::atomic<int>& fd;
            int port;
        } ports[] = {{openPort, fileDescriptor, 1},
                     {openPort2, fileDescriptor2, 2},
                     {openPort3, fileDescriptor3, 3},
                     {openPort4, fileDescriptor4, 4}};
        for (const auto& p : ports) {
            const int fd = p.fd;
            if (p.open && fd >= 0)
                getFromModemNew(fd, p.port);
            else if (p.port > 1)
                forgetLaterPlace(p.port);  // a port opened again brings a new stream
        }
        // Decoded samples sit before the write position; a wrap in loop
        // mode means the store was filled to its end.
        const int reached = ploop;
        if (reached > p0)
            noteRecordedTo(reached);
        else if (reached < p0)
            noteRecordedTo(maxploop);
        if (SelectDevice != DevicePacket && openPort)
            gatherSampleLines(p0, reached, SelectDevice == DeviceOneByte && (openPort2 || openPort3 || openPort4));
    } else {
        ploop = TypeTextHere::sharedTypeTextHere().getLengthofTime();
    }

    const int max = maxploop;
    // Playback stops (or loops) where the recording ends: past it lie only
    // the empty samples of a store sized for the longest recording.
    const int end = recording ? max : static_cast<int>(playEnd());
    if (setLoopModeX) {
        if (ploop >= end)
            TypeTextHere::sharedTypeTextHere().gotoStartWhenLoopmodeAndEnd();
    } else if (ploop >= end) {
        ploop = end;
        setPauseX = 1;
        p0 = end;
        if (AutoSaveX && end >= max) {
            // The save message clears AutoSaveX itself once it has asked.
            if (setRecModeX == 1)
                AutoSaveWhenRecEnd();
            else
                AutoSaveX = 0;
        }
    }
    if (setPauseX)
        ploop = p0;
}

long NQSerialPort::appendSampleLines(long from, long count)
{
    // The line's field is the engine's one-count-per-four value: text of
    // this kind decodes to the very samples stored here.
    auto field = [](int32_t v) {
        return std::clamp(static_cast<int>(std::floor(v / 4.0)) + 512, 0, 0xFFF);
    };
    const long max = maxploop;
    const size_t room = static_cast<size_t>(kRawTextSize - 1);
    long at = from;
    for (long i = 0; i < count && at >= 0 && at < max && sampleLines_.size() + 16 <= room; ++i) {
        char line[24];
        std::snprintf(line, sizeof line, "%03X %03X %03X %03X\r", field(getIntFromBuffer(1, at)),
                      field(getIntFromBuffer(2, at)), field(getIntFromBuffer(3, at)), field(getIntFromBuffer(4, at)));
        sampleLines_.append(line, 16);
        at = at + 1 < max ? at + 1 : ploopStart.load();
    }
    return at;
}

void NQSerialPort::gatherSampleLines(long from, long to, bool laterPorts)
{
    std::lock_guard lock(sampleLinesMutex_);
    // A write position moved elsewhere meanwhile (a new recording, a pause)
    // leaves what is pending to the recording it belonged to.
    if (pendingLinesFrom_ >= 0 && pendingLinesTo_ != from)
        pendingLinesFrom_ = -1;
    if (from != to) {
        if (pendingLinesFrom_ < 0) {
            pendingLinesFrom_ = from;
            pendingLines_ = 0;
        }
        const long max = maxploop;
        pendingLines_ += to > from ? to - from : (max - from) + (to - ploopStart.load());
        pendingLinesTo_ = to;
    }
    if (pendingLinesFrom_ >= 0) {
        // The lines of a position are made once every open later port wrote
        // it; a port far behind holds back no more than it may still write.
        long holdBack = 0;
        if (laterPorts) {
            const std::atomic<int>* open[] = {&openPort2, &openPort3, &openPort4};
            const std::atomic<int>* fd[] = {&fileDescriptor2, &fileDescriptor3, &fileDescriptor4};
            for (int p = 2; p <= 4; ++p)
                if (*open[p - 2] && *fd[p - 2] >= 0)
                    holdBack = std::max(holdBack, laterPortHoldBack(p));
        }
        const long ready = pendingLines_ - std::min(holdBack, pendingLines_);
        if (ready > 0) {
            pendingLinesFrom_ = appendSampleLines(pendingLinesFrom_, ready);
            pendingLines_ -= ready;
        }
        if (pendingLines_ == 0 || pendingLinesFrom_ < 0)
            pendingLinesFrom_ = -1;
    }
    if (++sampleLineReads_ < 8)
        return;
    sampleLineReads_ = 0;
    if (sampleLines_.empty())
        return;
    {
        std::lock_guard text(bufferInputMutex);
        postRawDeviceText(reinterpret_cast<const uint8_t*>(sampleLines_.data()),
                          static_cast<int>(sampleLines_.size()));
    }
    sampleLines_.clear();
}

void NQSerialPort::AutoSaveWhenRecEnd()
{
    // One message per filled store, however many ticks see it full.
    if (saveMessagePending_.exchange(true))
        return;
    const int keptOpenQT = OpenQT;
    const int keptSync = ploopSyncX;
    auto& panel = TypeTextHere::sharedTypeTextHere();
    setPauseX = 0;
    panel.setPause(1);
    ploopSyncX = 1;
    OpenQT = 1;
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName(
        "setStartRecordVideoandBrainwaveNotification");
    // The variables are set; the wait and the alert belong to the main thread
    // and must not hold up the reader.
    performOnMainThread([this, keptOpenQT, keptSync] {
        auto finish = [this, keptOpenQT, keptSync] {
            // A recording that promised to save itself is saved now (its
            // observer clears AutoSaveX); only an unsaved one gets the message.
            if (AutoSaveX)
                platform::foundation::NotificationCenter::defaultCenter().postNotificationName(
                    "setEndofBufferNotification");
            selectSavemessage();
            OpenQT = keptOpenQT;
            ploopSyncX = keptSync;
            AutoSaveX = 0;
            saveMessagePending_ = false;
        };
        if (QCoreApplication::instance())
            QTimer::singleShot(saveMessageDelayMs.load(), QCoreApplication::instance(), finish);
        else {
            std::this_thread::sleep_for(std::chrono::milliseconds(saveMessageDelayMs.load()));
            finish();
        }
    });
}

void NQSerialPort::selectSavemessage()
{
    // Runs after the wait: ask only if the recording still wants saving.
    if (!AutoSaveX)
        return;
    if (saveMessageAlertHook)
        saveMessageAlertHook(kSaveTitle, kSaveMessage);
    else
        modalAlert(kSaveTitle, kSaveMessage, "CANCEL");
    AutoSaveX = 0;
}

void NQSerialPort::saveDataBackup()
{
    if (saveDataBackupHook)
        saveDataBackupHook();
}

} // namespace studio
