// The engine's device input: finding the EEG device among the serial ports by
// name, opening it with its handshake, polling it every 5 ms and decoding its
// bytes into the engine store; or decoding the raw device text handed in on a
// patch's data-string input. Device kinds 0 (packet/text) and 1 (one byte per
// sample per port).
//
// Everything except the two text buffers runs on the host's main thread (the
// poll timer and the patches). The text buffers are shared with the patch's
// execute call: take them only through bufferInputMutex or the helpers below.
#pragma once

#include "engine/EngineStore.h"
#include "engine/FFTCore.h"
#include "engine/RawTextStream.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

namespace engine {

inline constexpr int kInputBufferBytes = 409600;
inline constexpr int kMaxListedPorts = 16;   // entries of strAllport
inline constexpr int kMaxChosenPorts = 12;   // entries the automatic choice looks at

// ---- device choice and ports ---------------------------------------------
extern int SelectDevice;    // device kind 0 or 1
extern int DeviceConfig;    // channel layout (1)
extern int oldBluetooth;    // 1: old-firmware packet device (20-byte records)
extern int setNoPortAccess; // no port is read or written while set
extern int openPort, openPort2, openPort3, openPort4; // ports marked open
// Descriptors of ports 1..4; -1 while a port is closed.
extern int fileDescriptor, fileDescriptor2, fileDescriptor3, fileDescriptor4;
// Command port, set by the last handshake; -1 when none, so a command never
// goes to an unrelated descriptor.
extern int fileDescriptorBAK;
extern char bsdPathX[1024];                     // device path of the last lookup
extern char strAllport[kMaxListedPorts][6];     // first five characters of each port name
extern int setBvelmPNumber, setVelm1PNumber, setVelm2PNumber;
extern int modemN;                              // devices counted by the last lookup

// ---- batch gathering and text buffers ----------------------------------------
extern char bufferBluetooth[kInputBufferBytes];
extern int bufferBluetoothPoint;
extern int packetListSizeBluetooth;
extern int k; // reads gathered into the current batch

// The last batch read from the device (published on the data-string output) and
// the text of the data-string input. Hold bufferInputMutex for the arrays.
extern std::mutex bufferInputMutex;
extern char bufferInputX[kInputBufferBytes];
extern std::atomic<int> bufferInputSizeXN;
extern char bufferInputZ[kInputBufferBytes];
extern std::atomic<int> bufferInputZN; // 0: the patch may hand over the next text

// Every batch read, in order, for the patches that publish the device text.
extern RawTextStream rawDeviceText;

// Copy of the last batch.
std::string bufferInputText();
// Hands over a data-string input text when the previous one was consumed
// (returns false, taking nothing, while one is pending). A text longer than the
// buffer is recorded by its length only, and getFromDataInput drops it.
bool putDataInputText(const char* text, size_t length);

extern int localCount; // fill index of the line splitter
extern int ploopRock;  // where the current one-byte read of port 1 started
extern TableHandle bitrev; // 8-bit reversal table
extern double GainOr;      // 1.0

// ---- entry points ---------------------------------------------------------
// Starts (once) the 5 ms poll timer on the event loop of the application's
// main thread (or of the calling thread when there is no application object).
void startmainloop();
// Stops the poll timer (before the bundle is unloaded).
void stopmainloop();
void getDataEventLoopTimer();
void getFromPort();
void getFromModem(int descriptor, int port);
void getFromDataInput();

void setAutoPortON();
void setGetINPort();
void setonSerialX();
void setonSerial2X();
int SerialGetPort(int n, char path[1024]);
int SerialOpenPort(const char* path);
void CloseSerialPort(int descriptor);
int mainCloseSerial(int descriptor);
void CloseSerial();
int SampleSpeedSet(int rate);
void sendBL();
void setMaxTimeAction(int index);
void initbitrevAndFFT();
void setFFTpoint(int index);
// Printable copy of s (escapes for control bytes), cut at the buffer's end.
// The buffer is per thread and valid until the next call on that thread.
const char* LogString(const char* s);

// ---- decoders -------------------------------------------------------------
// Kind-0 splitter: whole-batch replies, one exact record, or lines.
void printNumberSTR(const char* s, int n);
// Stores one packet record (16 bytes new firmware, 20 old) after advancing ploop.
void printHNumber(const char* record);
// Kind 1: bytes of port 1..4 into values, then the sample and mirror stores.
void printXNumberSTR(const unsigned char* bytes, int n, int port);
void printHXNumber(const int* values, int n, int port);
void printHXNumberEX(const unsigned char* bytes, int n, int port);

// ---- routines no patch calls ---------------------------------------------------
void recCleare();
void setMaxTime();
void autosavewhenMax();
// A test sine of divisor f: sinwaveT[i] = trunc(61.44 x sin(i / f)) for
// i < maxploop. A divisor 0 leaves the array as it is.
extern int32_t sinwaveT[kStoreEntries];
void sinwaveTest(float f);
// Writes the first 432,000 bytes of CH1's byte mirror to path; false when
// the file cannot be written whole.
bool saveBraindata(const char* path);

} // namespace engine
