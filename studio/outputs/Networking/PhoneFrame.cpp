/*
 * Splits a received frame into mode pair, item, value and mark, keeps them in process-wide
 * variables and posts the notifications that announce changes. decodePhoneFrame stores the new
 * pair, value or release flag before the matching post, so handlers read the state from the
 * globals and not from arguments. The two name tables serve it through range-checked lookups.
 * makePhoneFrame builds a frame of the same layout for sending.
 */
#include "studio/outputs/Networking/PhoneFrame.h"

#include <cstring>

namespace studio {

int iPhoneConnect = 0;
int PeerDisconnected = 1;
std::string senderName;
PhoneFrame bXA{};
int BSModeA = 0, BSModeB = 0;
// Both start at 0, so a first frame with h 1, which decodes to A 0 and B 0, posts no channel
// notification.
int BSModeAX = 0, BSModeBX = 0;
std::array<std::atomic<int>, 16> bY{};
std::array<std::atomic<int>, 16> buY{};
std::array<uint8_t, kPhonePayloadSize> DataOut{};
int firsttimeNQSoundControllerX = 0;
std::atomic<int> iPhoneAutoReconnect{1};

const char* const needUpdateselectChannelNotification = "needUpdateselectChannelNotification";
const char* const needUpdateMIDIbandIphoneNotification = "needUpdateMIDIbandIphoneNotification";
const char* const needUpdateFFTPowerIphoneNotification = "needUpdateFFTPowerIphoneNotification";
const char* const needSendMIDIbandIphoneNotification = "needSendMIDIbandIphoneNotification";
const char* const needsetIphoneAutoConnectionNotification = "needsetIphoneAutoConnectionNotification";

namespace {

// Item n sits at index n - 1, so the order of the entries ties each name to its item.
const char* const selectNames[15] = {
    "needUpdateselectNO1imageNotification",  "needUpdateselectNO2imageNotification",
    "needUpdateselectNO3imageNotification",  "needUpdateselectNO4imageNotification",
    "needUpdateselectNO5imageNotification",  "needUpdateselectNO6imageNotification",
    "needUpdateselectNO7imageNotification",  "needUpdateselectNO8imageNotification",
    "needUpdateselectNO9imageNotification",  "needUpdateselectNO10imageNotification",
    "needUpdateselectNO11imageNotification", "needUpdateselectNO12imageNotification",
    "needUpdateselectNO13imageNotification", "needUpdateselectNO14imageNotification",
    "needUpdateselectNO15imageNotification"};
// The phone's own names: items 3, 4, 7 and 8 spell "unselect" in lower case.
const char* const releaseNames[15] = {
    "needUpdateUnselectNO1imageNotification",  "needUpdateUnselectNO2imageNotification",
    "needUpdateunselectNO3imageNotification",  "needUpdateunselectNO4imageNotification",
    "needUpdateUnselectNO5imageNotification",  "needUpdateUnselectNO6imageNotification",
    "needUpdateunselectNO7imageNotification",  "needUpdateunselectNO8imageNotification",
    "needUpdateUnselectNO9imageNotification",  "needUpdateUnselectNO10imageNotification",
    "needUpdateUnselectNO11imageNotification", "needUpdateUnselectNO12imageNotification",
    "needUpdateUnselectNO13imageNotification", "needUpdateUnselectNO14imageNotification",
    "needUpdateUnselectNO15imageNotification"};

} // namespace

const char* phoneLinkStatusText(int status)
{
    switch (status) {
    case PhonePeerDisconnected: return "Peer Disconnected!!";
    case PhoneConnectionStarted: return "iPhone Connection Started!";
    case PhoneReadFailed: return "Failed reading data from peer";
    case PhoneServerFailed: return "Failed creating server";
    case PhoneAdvertiseFailed: return "Failed advertising server";
    default: return nullptr;
    }
}

const char* phoneSelectNotification(int n)
{
    return n >= 1 && n <= 15 ? selectNames[n - 1] : nullptr;
}

const char* phoneReleaseNotification(int n)
{
    return n >= 1 && n <= 15 ? releaseNames[n - 1] : nullptr;
}

void decodePhoneFrame(const PhoneFrame& frame, const std::function<void(const char*)>& post)
{
    bXA = frame;
    const int h = frame[1] >> 4;
    const int n = frame[1] & 15;
    const int a = (h - 1) / 4; // toward zero: h 0 gives A 0, B -1
    // The remainder: h 6 gives A 1 and B 1, which phoneSource() joins again as 4 * 1 + 1 = 5.
    const int b = (h - 1) - 4 * a;
    BSModeA = a;
    BSModeB = b;
    if (b != BSModeBX || a != BSModeAX) {
        // The handler runs inside the post and sees the new pair.
        post(needUpdateselectChannelNotification);
        // Set after the post, so during it these two still hold the pair announced before.
        BSModeBX = b;
        BSModeAX = a;
    }
    const int value = frame[2];
    if (frame[3] == 0xFE) {
        // Item 0 has no slot and no name; without this test n - 1 would index outside the array.
        if (n >= 1) {
            buY[size_t(n - 1)] = 1;
            post(phoneReleaseNotification(n));
        }
    } else if (frame[3] == 0xFF && n >= 1) {
        // Item 13 carries commands, so a repeated value must be announced again. Other items are
        // announced on a change only; their slots start at 0, so a first value of 0 posts nothing.
        if (n == 13 || bY[size_t(n - 1)].load() != value) {
            bY[size_t(n - 1)] = value;
            post(phoneSelectNotification(n));
        }
    }
}

PhoneFrame makePhoneFrame(uint8_t code, uint8_t value, uint8_t mark, const uint8_t* payload)
{
    PhoneFrame f{};
    f[1] = code;
    f[2] = value;
    f[3] = mark;
    // A non-null payload must have 64 readable bytes, whatever part of them the caller uses.
    if (payload)
        std::memcpy(f.data() + 4, payload, kPhonePayloadSize);
    return f;
}

} // namespace studio
