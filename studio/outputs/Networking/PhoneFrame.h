// The phone link's 68-byte frame, the same in both directions: byte 0 zero,
// byte 1 the code (high nibble the data source h, low nibble the item n),
// byte 2 the value, byte 3 the mark (0xFF select or data, 0xFE release), then
// 64 payload bytes. Also the link's process-wide variables and the decoder
// that turns received frames into them and into notifications.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace studio {

constexpr size_t kPhoneFrameSize = 68;
constexpr size_t kPhonePayloadSize = 64;
using PhoneFrame = std::array<uint8_t, kPhoneFrameSize>;

// Link status held in iPhoneConnect.
enum PhoneLinkStatus {
    PhonePeerDisconnected = 0,
    PhoneConnectionStarted = 1,
    PhoneReadFailed = 2,
    PhoneServerFailed = 3,
    PhoneAdvertiseFailed = 4,
};
// "Peer Disconnected!!" .. "Failed advertising server"; null for another value.
const char* phoneLinkStatusText(int status);

// Shared variables of the link (main thread; the waterfall views read bY).
extern int iPhoneConnect;    // PhoneLinkStatus, 0 at start
extern int PeerDisconnected; // 1: the window's watchdog rebuilds the server (1 at start)
extern std::string senderName;
extern PhoneFrame bXA;        // the last frame received
extern int BSModeA, BSModeB;  // mode pair of the last frame
extern int BSModeAX, BSModeBX; // pair last announced
extern std::array<std::atomic<int>, 16> bY;  // item n's last value at n - 1
extern std::array<std::atomic<int>, 16> buY; // 1 while a release of item n waits
extern std::array<uint8_t, kPhonePayloadSize> DataOut;
extern int firsttimeNQSoundControllerX;
// The reconnection mode (1: events only in the window, 0: also alert panels);
// the shell's menu switch binds to it.
extern std::atomic<int> iPhoneAutoReconnect;

extern const char* const needUpdateselectChannelNotification;
extern const char* const needUpdateMIDIbandIphoneNotification;
extern const char* const needUpdateFFTPowerIphoneNotification;
extern const char* const needSendMIDIbandIphoneNotification;
extern const char* const needsetIphoneAutoConnectionNotification;
// Select and release notification names of item n (1..15); null otherwise.
const char* phoneSelectNotification(int n);
const char* phoneReleaseNotification(int n);

// Decodes one whole frame into the shared variables and posts its
// notifications through `post` (synchronously, in order).
void decodePhoneFrame(const PhoneFrame& frame, const std::function<void(const char*)>& post);

// Frame of the desktop: code, value, mark, then the payload (zeros when null).
PhoneFrame makePhoneFrame(uint8_t code, uint8_t value, uint8_t mark, const uint8_t* payload);

// Collects whole frames out of a byte stream that arrives in pieces of any
// size; each whole frame is handed on in order.
class PhoneFrameReassembler {
public:
    template <class F>
    void feed(const uint8_t* data, size_t size, F&& onFrame)
    {
        while (size > 0) {
            const size_t take = std::min(size, kPhoneFrameSize - fill_);
            for (size_t i = 0; i < take; ++i)
                frame_[fill_ + i] = data[i];
            fill_ += take;
            data += take;
            size -= take;
            if (fill_ == kPhoneFrameSize) {
                fill_ = 0;
                onFrame(static_cast<const PhoneFrame&>(frame_));
            }
        }
    }
    size_t pending() const { return fill_; }
    void reset() { fill_ = 0; }

private:
    PhoneFrame frame_{};
    size_t fill_ = 0;
};

} // namespace studio
