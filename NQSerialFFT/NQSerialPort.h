// velmstudio's sample store and serial reader.
//
// NQSerialPort owns the recording: five record buffers of signed 32-bit
// samples (0 = typed markers / first old-firmware group, 1..4 = CH1..CH4) and a
// byte mirror beside each. Every other part of velmstudio reads the store only
// through the accessors below, which clamp the index to 0..maxploop and ignore
// buffer numbers above 4.
//
// The buffers can be reallocated (rate or length change, whole load) while
// other threads read them, so every accessor takes a shared lock and the
// reallocating operations an exclusive one.
//
// The same class reads the serial devices (listing, raw open, handshake,
// device commands) and decodes the three device protocols into the store.
#pragma once

#include "engine/RawTextStream.h"

#include <chrono>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <vector>

#include <termios.h>

namespace studio {

// ---------------------------------------------------------------------------
// Sample clock and transport flags (shared by every thread of velmstudio).

extern std::atomic<int> SampleSpeed;   // samples per second, 120
extern std::atomic<int> ploop;         // current sample: write / play position
extern std::atomic<int> ploopStart;    // loop start
extern std::atomic<int> maxploop;      // store length in samples, 432000
extern std::atomic<int> MAXbuffer;     // cap of maxploop for the setters, 6912000
// How far the store holds a recording: one past its last sample (0: nothing).
// Recording moves it on; a load, the test signal, a clear or a new recording
// set it. Go to End and every save stop there.
extern std::atomic<int> ploopRecorded;
long recordedEnd();                   // ploopRecorded within 0..maxploop
// Where playback ends: the recording's end, or the store's when nothing was
// recorded after the loop start.
long playEnd();
void noteRecordedTo(long end);        // recording reached end (never moves back)
void setRecordedEnd(long end);
// The backups may be replaced by a shorter set once: true at start-up and
// after the user clears the store or starts a new recording.
extern std::atomic<bool> backupsMayShrink;

extern std::atomic<int> setPauseX;     // transport paused
extern std::atomic<int> setRecModeX;   // 1 record, 0 play
extern std::atomic<int> setLoopModeX;  // wrap to ploopStart at the end

// ---------------------------------------------------------------------------
// Device and port state.

enum DeviceKind : int {
    DevicePacket = 0,   // packet/text wireless device (two firmware lines)
    DeviceOneByte = 1,  // one byte per sample, one channel per port
    DeviceNibble = 2,   // nibble-framed wired two-channel device
};

extern std::atomic<int> SelectDevice;   // DeviceKind, 0
extern std::atomic<int> DeviceConfig;   // 0..3: which of CH1..CH4 are filled, 1
extern std::atomic<int> oldBluetooth;   // packet device of the older line

extern std::atomic<int> fileDescriptor, fileDescriptor2, fileDescriptor3, fileDescriptor4;
extern std::atomic<int> openPort, openPort2, openPort3, openPort4;
extern std::atomic<int> fileDescriptorBAK;  // the command port (-1: none)
extern std::atomic<int> setNoPortAccess;
extern std::atomic<int> PortONActionX;
extern std::atomic<int> onSerialByManualy;
extern std::atomic<int> offSerialByManualy;
extern std::atomic<int> modemN;
extern std::atomic<float> FilterHCRatioX;    // device filter ratio, 0.3333
extern struct termios gOriginalTTYAttrs;     // attributes of the port opened last (each port's own are kept for its close)

// Serial output port options, edited in the menu controller's option windows.
// The port options are read when the port opens, the others at every write.
extern std::atomic<int> OutportBPS;             // speed index 0..7 (2: 9600)
extern std::atomic<int> OutportDatabit;         // 0, 1, 2: 6, 7, 8 data bits
extern std::atomic<int> OutportParity;          // 0 none, 1 odd, 2 even
extern std::atomic<int> OutportCTSflowControl;
// The movement-command output's terminators: "\r" (1 at start), "\n" (0).
extern std::atomic<int> setReturnCharPXZ, setNewLineCharPXZ;  // 1: output waits for CTS
extern std::atomic<int> setReturnCharX;         // "\r" after each text sent (1)
extern std::atomic<int> setNewLineCharX;        // "\n" after each text sent (0)
extern std::atomic<int> DelayTimeSendStringX;   // ms slept after each text sent

// Bits per second of a speed index 0..7; 0 for any other index.
int outPortSpeed(int index);
// Applies the output port's settings to attributes read from the device: raw
// mode with VMIN 1 and VTIME 10, the speed of a speed index 0..7 (another
// index keeps the device's), and data bits, parity and CTS flow control when
// both the parity and the data-bits index are in 0..2.
void configureOutPort(struct termios& t, int speedIndex, int parity, int databit, int cts);
// The bytes one text makes on the line: the text, then "\r" and "\n" as asked.
std::string terminatedText(const std::string& text, bool returnChar, bool newLine);
// Writes all of data to fd, finishing short writes. While the line cannot
// take more (flow control), waits at most timeoutMs in all, then gives up:
// false with errno set (ETIMEDOUT for the wait). The descriptor's blocking
// mode is left as found.
bool writeWithin(int fd, const char* data, size_t size, int timeoutMs);

// ---------------------------------------------------------------------------
// Raw device text.

inline constexpr int kRawTextSize = 59600;
inline constexpr int kReadLimit = kRawTextSize - 1;  // bytes asked of one read

// Gathering of packet-device reads (reader thread only).
extern uint8_t bufferBluetooth[kRawTextSize];
extern std::atomic<int> bufferBluetoothPoint;
extern std::atomic<int> packetListSizeBluetooth;
extern std::atomic<int> k;           // non-empty reads in the current batch, 0..8
extern std::atomic<int> onBuffer;    // a handed-over batch waits to be decoded

// The last complete batch, published on the patch's data-string output.
// Lock bufferInputMutex around any use of these four.
extern std::mutex bufferInputMutex;
extern uint8_t bufferInputX[kRawTextSize];
extern int bufferInputSizeXN;
extern int bufferInputPointXN;
extern uint8_t bufferInputZ[kRawTextSize];  // the patch's data-string input
extern int bufferInputZN;

// Every text decoded, in order, for the patch's data-string output.
extern engine::RawTextStream rawDeviceText;
// Text made of samples (devices without text of their own) becomes the last
// batch (bufferInputX) and joins rawDeviceText. bufferInputMutex held.
void postRawDeviceText(const uint8_t* bytes, int n);

// Upload mirrors of CH1 and CH2 (byte-mirror format); lock uploadMirrorMutex.
extern std::mutex uploadMirrorMutex;
extern uint8_t bufferLX[1000];
extern uint8_t bufferRX[1000];
extern std::atomic<int> UploadStartZ;   // an upload runs
extern std::atomic<int> ploopRockNet;   // first sample of the block sent next

extern std::atomic<int> ploopRock;      // where port 1's current one-byte read began

// Nibble assembler of the wired device.
extern int16_t gAsmPhase;   // -1: not synchronised
extern uint8_t gAsmData;    // stored low nibble
int AssembleData(uint8_t byte, int* value, int* channel);

// Byte-mirror byte of a sample: low byte of the bit-reversed sample/4 + 128.
uint8_t mirrorByteOfSample(int32_t sample);

// Printable copy of a device text for the log.
std::string LogString(const char* s);

// ---------------------------------------------------------------------------

class NQSerialPort {
public:
    static NQSerialPort& sharedNQSerialPort();

    // --- sample store ---
    std::atomic<int> LivePlayTimePointSetupX{0};
    std::atomic<float> PPvolt{0.0f};
    std::atomic<float> frequencyZ{0.0f};

    void initMalloc(long n);
    int32_t getIntFromBuffer(int buffer, long index) const;
    void putIntToBuffer(int buffer, long index, int32_t value);
    uint8_t getCharFromBuffer(int buffer, long index) const;
    void putCharToBuffer(int buffer, long index, uint8_t value);
    // Samples start..end-1 of a record buffer as native int32 bytes;
    // nullopt for a buffer number above 4.
    std::optional<std::vector<uint8_t>> getDataFromBuffer(int buffer, long start, long end) const;
    // Samples start..start+count-1 of a record buffer into out, without
    // allocating (the analysis reads every tick); false, writing nothing,
    // unless the whole block lies inside the store.
    bool readSamples(int buffer, long start, long count, int32_t* out) const;
    // Bulk load of native (or, with swap, byte-reversed) int32 words.
    void putDataToBuffer(int buffer, long point, std::span<const uint8_t> data, int swap);
    void recCleare();
    void recCleareX(long n);
    void recCleare0();
    void sinwaveTest(float divisor, long offset);
    void sinwaveTestPower(float microvolts);
    // Entries allocated for a buffer (0 before the first initMalloc).
    long bufferEntries(int buffer) const;

    // --- serial ports ---
    int SerialGetPort(int n, std::string& path);
    int OpenSerialPort(const char* path);
    int SerialOpenPort(const char* path);
    bool InitializeModem(int descriptor);
    void CloseSerialPort(int descriptor);
    int mainCloseSerial(int descriptor);
    void showModemportclosed();
    int SampleSpeedSet(int rate);
    float FilterHCRatioSet(float ratio);
    void sendBL();
    void putCHtoCurrentPort(const char* ch);
    void initbitrevAndFFT();

    // --- serial output port (port 5) ---
    // Opens and configures the output port from the port options; the
    // descriptor or -1. SerialOpenOutPort is the port pane's entry.
    int SerialOpenOutPort(const char* path);
    int OpenSerialOutPort(const char* path);
    // Writers; each does nothing unless openPort5 is 1. A text and its
    // terminators go out whole, under the port's lock, so writers on other
    // threads never split them. sendSerialOutBS then sleeps the delay
    // (0..10000 ms) outside the lock.
    void sendSerialOutBS(const std::string& text);
    // The bytes as they are, whole, under the port's lock (every writer of
    // the output port goes through it). True while the port is closed; false
    // with errno set when the write failed.
    bool writeSerialOut(const std::string& bytes);
    void sendSerialOutBSZ(const std::string& text);
    // The movement commands' writer: the text and the movement output's own
    // terminators (setReturnCharPXZ, setNewLineCharPXZ), whole, under the
    // port's lock; no delay, no retry.
    void sendSerialOutSLBS(const std::string& text);
    void sendSerialOutBSReturn();
    // For the main thread (windows, panes, the patch): the text goes to
    // sendSerialOutBS on the output writer thread, in the order posted.
    void postSerialOutBS(const std::string& text);
    // Waits until every posted text has been written.
    void flushPostedSerialOut();
    // Longest wait of one write for a line held by flow control.
    std::atomic<int> outWriteTimeoutMs{2000};

    // --- reading and decoding ---
    void getFromModemNew(int descriptor, int port);
    void getFromModem(int descriptor, int port);
    void printNumberSTR(const uint8_t* s, int n);
    void printHNumber(const uint8_t* record);
    void printXNumberSTR(const uint8_t* b, int n, int port);
    void printHXNumber(const int* v, int n, int port);
    void printHXNumberEX(const uint8_t* b, int n, int port);
    void printXWiredNumberSTR(const uint8_t* b, int n, int port);
    int getDtoBuffer(const uint8_t* b, int n);
    // Forget the unfinished line or record carried over from the last packet
    // batch (a new port, a new stream).
    void resetDecoderCarry();
    // Kind-0 hand-over: observer of "needUpdateDataBuffer" and the batch
    // decoder; a batch is decoded exactly once, and batches in the order
    // they were read.
    void needUpdateDataBuffer();
    void putToData();

    // --- acquisition tick and end of the store ---
    // One tick of the serial-read or playback thread: read the open ports
    // (record mode) or move ploop along the playback clock (play mode), then
    // apply the end-of-store rule.
    void getFromPortNew();
    // Store full while recording with AutoSaveX: pause now; the wait and the
    // alert run on the main thread.
    void AutoSaveWhenRecEnd();
    void selectSavemessage();
    // Milliseconds selectSavemessage waits before it asks (1000).
    std::atomic<int> saveMessageDelayMs{1000};
    // The end-of-store alert (title, message). By default modalAlert with "CANCEL".
    std::function<void(const std::string&, const std::string&)> saveMessageAlertHook;
    // Backup files of the recording so far (written by the backup code).
    std::function<void()> saveDataBackupHook;
    void saveDataBackup();

    // Kind 0: hands the reads gathered so far over for decoding. Called
    // when port 1 closes and before it opens: the last reads of a lost line
    // are recorded, and before what the device sends after it reopens.
    void publishPendingReads();
    // Kind 0: a part-batch is handed over once the line has been quiet this
    // long, so the last samples before a device stops are recorded too.
    std::atomic<int> quietHandOverMs{250};
    // Kinds 1 and 2 send bytes that are no text: the data-string output
    // carries the samples decoded at positions from..to-1 (wrapping at the
    // store's end) as the packet device's data lines, one batch every eight
    // reads, so a patch reading that text gets the device's data too.
    // laterPorts: ports 2..4 of one-byte adapters are open, and write the
    // positions of port 1's reads in that tick or a later one: the lines of a
    // position wait until each open later port wrote it (or ran so far out of
    // step that it never will), so they carry every channel as stored.
    void gatherSampleLines(long from, long to, bool laterPorts = false);
    // Kind-0 batches: gathered and handed over, decoded, and their bytes.
    std::atomic<long> batchesPosted{0};
    std::atomic<long> batchesDecoded{0};
    std::atomic<long> bytesPosted{0};

    // --- hooks to neighbours that live elsewhere; replaceable ---
    // Set them before the worker threads start: they are read unlocked.
    // Closed-port alert (title, message). By default modalAlert.
    std::function<void(const std::string&, const std::string&)> alertHook;
    // A modal alert panel (the default button, and a second one when named),
    // queued to the main thread; a log line without a GUI application.
    static void modalAlert(const std::string& title, const std::string& message, const std::string& second = {});
    // Port pane: switch input port 1 off (default: clears openPort).
    std::function<void(int)> setoffSerialXHook;
    // Port watchdog: request automatic re-opening of port 1 (default: nothing).
    std::function<void(int)> autoReONportHook;
    // Port pane: a read of open input port (1..4) on this descriptor failed,
    // the line hung up: the device went away (default: nothing).
    std::function<void(int port, int descriptor)> inputLostHook;
    // Hand-over thread: told after a batch was posted (NQInputStream's
    // initializeThred points it at NQController when it is empty).
    std::function<void()> doSomethingSlowHook;
    // FFT table set-up run by initbitrevAndFFT (default: nothing).
    std::function<void()> fftInitHook;
    // Milliseconds the handshake waits for a reply to begin.
    std::atomic<int> handshakeTimeoutMs{3000};
    // A reply that has begun ends with a line end within this many
    // milliseconds (and kReadLimit bytes), or the device is not the packet
    // device: its lines take a tenth of that at the slowest line speed.
    std::atomic<int> handshakeReplyMs{1000};
    // What the device on the last port opened sent in place of the packet
    // device's answer: "240 bytes in 1.0 s, no line end", or "12 bytes in
    // 0.1 s, mostly no text" (another kind's samples, a line end among them
    // by chance); empty when it answered, stayed silent or hung up.
    std::string notThisKindText() const;
    // How the device on the last port opened failed the packet device's
    // answer when it sent no reply at all: "sent nothing in 3 s", "hung up
    // while it was opened"; empty when it answered or sent something else.
    std::string unansweredText() const;
    // What the last opening of a packet device came to, for the Port pane:
    // why it was closed and that it is tried again; empty once one answered.
    std::string portStatusText() const;

    NQSerialPort(const NQSerialPort&) = delete;
    NQSerialPort& operator=(const NQSerialPort&) = delete;

private:
    NQSerialPort();
    void setPortStatusText(std::string text);
    mutable std::mutex portStatusMutex_;
    std::string portStatus_;
    std::string notThisKind_;
    std::string unanswered_;

    void clearRange(long from, long to, bool onlyBuffer0);
    void refreshUploadMirror(long needed);
    bool advanceOneByteWrite();  // kinds 1 and 2; false when the store is full

    mutable std::shared_mutex storeMutex_;
    std::vector<int32_t> recBufferP_[5];
    std::vector<uint8_t> recBufferPch_[5];
    std::mutex decodeMutex_;
    std::mutex handOverMutex_;  // held from taking a batch until it is decoded
    std::vector<uint8_t> carry_;  // packet device: bytes of an unfinished line or record
    bool skipToLineEnd_ = false;  // packet device: inside an overlong line
    std::mutex commandMutex_;
    std::atomic<bool> saveMessagePending_{false};
    void publishBatch();  // kind 0: hand the gathered reads over for decoding
    void publishGathered();  // kind 0: publishBatch when reads are gathered; gatherMutex_ held
    std::mutex gatherMutex_;  // kind 0: the reads gathered into bufferBluetooth
    std::chrono::steady_clock::time_point lastGatheredRead_;  // gatherMutex_ held
    std::mutex sampleLinesMutex_;
    std::string sampleLines_;  // kinds 1 and 2: data lines not yet published
    int sampleLineReads_ = 0;
    long pendingLinesFrom_ = -1;  // first position whose line is not yet made (-1: none)
    long pendingLinesTo_ = -1;    // the write position after them
    long pendingLines_ = 0;       // how many positions wait
    // Lines of count positions from `from`; returns the position after them.
    long appendSampleLines(long from, long count);  // sampleLinesMutex_ held
    // One-byte adapters, ports 2..4 (index = port): where a port's next
    // sample goes (-1: not yet placed) and how many samples that lies past
    // port 1's write position (negative: behind it). Reader thread only.
    long laterNext_[5] = {-1, -1, -1, -1, -1};
    long laterLead_[5] = {};
    long port1Spares_[5] = {};  // of port 1's read: positions port N wrote already
    long readStart_[5] = {};    // where each port's latest read began
    long port1End_ = -1;        // ploop after port 1's latest read (-1: none)
    long port1LastCount_ = 0;   // samples of port 1's latest read
    long placeLaterPortRead(int port, long n);  // start of the read; moves the port on
    void forgetLaterPlace(int port);
    void forgetLaterPlaces();
    long laterPortBound() const;  // furthest a port may run out of step (1 s)
    long laterPortHoldBack(int port) const;  // of port 1's samples, those it may still write
    int lastCH1_ = 0;  // wired device: values carried between reads
    int lastCH2_ = 0;
};

} // namespace studio
