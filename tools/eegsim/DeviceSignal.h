// What the simulated device sends: the test signal and its encoding in the
// byte formats of the three device kinds.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace eegsim {

// One sample step of the store, in microvolts.
inline constexpr double kMicrovoltPerStep = 0.1953125;

struct Sine {
    double hz;
    double microvolt;
};
using Channel = std::vector<Sine>;

// Parses "10:40,11:5;20:30": channels separated by ';', each a sum of
// "Hz:microvolt" terms separated by ','. At most four channels.
// Returns false (with a message) on malformed text.
bool parseChannels(const std::string& text, std::vector<Channel>& out, std::string& error);

class DeviceSignal {
public:
    DeviceSignal(std::vector<Channel> channels, double noiseMicrovolt, uint32_t seed);
    // Microvolts of channel 0..3 at time t seconds (0 for a channel not given).
    double microvolt(int channel, double t);

private:
    std::vector<Channel> channels_;
    double noise_;
    std::mt19937 random_;
};

// Encodings of one sample of four channels (microvolts) as the device sends it.
std::string newFirmwareLine(const double uv[4]);  // 16 bytes, ends in CR
std::string oldFirmwareRecord(const double uv[4]); // 20 bytes, ends in CR
uint8_t oneByteSample(double uv);                  // kind 1, one channel
std::string nibbleFrame(const double uv[4]);      // kind 2, 9 bytes

// Replies of the packet device.
std::string rateReply(int rate);           // "sr 120\r"
std::string ratioReply(double ratio);      // "fr 0.3333\r"
std::string batteryReply(double volts);    // "bl 126\r"

} // namespace eegsim
