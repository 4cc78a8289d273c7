#include "tools/eegsim/DeviceSignal.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace eegsim {

namespace {

int bitReverse8(int x)
{
    int r = 0;
    for (int b = 0; b < 8; ++b)
        if (x & (1 << b))
            r |= 0x80 >> b;
    return r;
}

long clampRound(double v, long lo, long hi)
{
    return std::clamp(std::lround(v), lo, hi);
}

bool parseNumber(const std::string& s, double& out)
{
    if (s.empty())
        return false;
    std::istringstream in(s);
    in.imbue(std::locale::classic());
    in >> out;
    return !in.fail() && in.eof() && std::isfinite(out);
}

} // namespace

bool parseChannels(const std::string& text, std::vector<Channel>& out, std::string& error)
{
    out.clear();
    std::stringstream channels(text);
    std::string channelText;
    while (std::getline(channels, channelText, ';')) {
        Channel channel;
        std::stringstream terms(channelText);
        std::string term;
        while (std::getline(terms, term, ',')) {
            if (term.empty())
                continue;
            size_t colon = term.find(':');
            Sine s{};
            if (colon == std::string::npos || !parseNumber(term.substr(0, colon), s.hz)
                || !parseNumber(term.substr(colon + 1), s.microvolt) || s.hz < 0) {
                error = "bad channel term \"" + term + "\" (expected Hz:microvolt)";
                return false;
            }
            channel.push_back(s);
        }
        out.push_back(channel);
    }
    if (out.size() > 4) {
        error = "at most four channels";
        return false;
    }
    return true;
}

DeviceSignal::DeviceSignal(std::vector<Channel> channels, double noiseMicrovolt, uint32_t seed)
    : channels_(std::move(channels)), noise_(noiseMicrovolt), random_(seed)
{
}

double DeviceSignal::microvolt(int channel, double t)
{
    double v = 0.0;
    if (channel >= 0 && channel < static_cast<int>(channels_.size()))
        for (const Sine& s : channels_[channel])
            v += s.microvolt * std::sin(2.0 * M_PI * s.hz * t);
    if (noise_ > 0.0)
        v += std::uniform_real_distribution<double>(-noise_, noise_)(random_);
    return v;
}

// New firmware: a group is (step count / 4) + 512 in ten bits; the decoder
// takes (group - 512) * 4 steps.
std::string newFirmwareLine(const double uv[4])
{
    char line[32];
    long g[4];
    for (int c = 0; c < 4; ++c)
        g[c] = clampRound(uv[c] / kMicrovoltPerStep / 4.0 + 512.0, 0, 1023);
    std::snprintf(line, sizeof line, "%03lX %03lX %03lX %03lX\r", g[0], g[1], g[2], g[3]);
    return line;
}

// Old firmware: group 0 then CH1..CH4, each the 12-bit two's complement of
// the step count.
std::string oldFirmwareRecord(const double uv[4])
{
    char line[32];
    long g[4];
    for (int c = 0; c < 4; ++c)
        g[c] = clampRound(uv[c] / kMicrovoltPerStep, -2048, 2047) & 0xFFF;
    std::snprintf(line, sizeof line, "000 %03lX %03lX %03lX %03lX\r", g[0], g[1], g[2], g[3]);
    return line;
}

// One byte per sample: the byte-mirror format, steps = (reversed byte - 128) * 4.
uint8_t oneByteSample(double uv)
{
    return static_cast<uint8_t>(bitReverse8(static_cast<int>(clampRound(uv / kMicrovoltPerStep / 4.0 + 128.0, 0, 255))));
}

// Two channels of nibble pairs, low nibble first, the first byte marked as
// frame start; channels 3 and 4 and a spare byte fill the frame to nine bytes.
// steps = reversed value * 4 - 512.
std::string nibbleFrame(const double uv[4])
{
    std::string frame;
    for (int c = 0; c < 4; ++c) {
        int value = bitReverse8(static_cast<int>(clampRound((uv[c] / kMicrovoltPerStep + 512.0) / 4.0, 0, 255)));
        frame.push_back(static_cast<char>((value & 0x0F) | (c == 0 ? 0x20 : 0)));
        frame.push_back(static_cast<char>(value >> 4));
    }
    frame.push_back('\0');
    return frame;
}

std::string rateReply(int rate)
{
    char line[32];
    std::snprintf(line, sizeof line, "sr %d\r", rate);
    return line;
}

std::string ratioReply(double ratio)
{
    char line[32];
    std::snprintf(line, sizeof line, "fr %.4f\r", ratio);
    return line;
}

// Battery count: volts * 64 (16/1024 V per count) in three hexadecimal digits.
std::string batteryReply(double volts)
{
    char line[32];
    std::snprintf(line, sizeof line, "bl %03lX\r", clampRound(volts * 64.0, 0, 0xFFF));
    return line;
}

} // namespace eegsim
