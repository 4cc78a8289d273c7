// Decoding the phone's frames: mode pair, item values and their
// notifications, and the same frames arriving in pieces of any size.
#include "studio/outputs/Networking/PhoneFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace studio;

namespace {

// The decoder writes its results into globals that outlive a test, so this zeroes the mode pair,
// its X copies and both value arrays before a run. bXA is left as it was.
void resetLink()
{
    BSModeA = BSModeB = BSModeAX = BSModeBX = 0;
    for (auto& v : bY)
        v = 0;
    for (auto& v : buY)
        v = 0;
}

// Feeds the frames in order and returns what was posted. A channel change is recorded with the
// pair read inside the callback, so "channel 3,1" also proves that the pair was stored before the
// post.
std::vector<std::string> decode(const std::vector<PhoneFrame>& frames)
{
    std::vector<std::string> posted;
    for (const auto& f : frames)
        decodePhoneFrame(f, [&](const char* name) {
            // The channel handler runs inside the post and sees the new pair.
            posted.push_back(name == std::string(needUpdateselectChannelNotification)
                                 ? "channel " + std::to_string(BSModeA) + "," + std::to_string(BSModeB)
                                 : std::string(name));
        });
    return posted;
}

PhoneFrame frame(uint8_t code, uint8_t value, uint8_t mark)
{
    return makePhoneFrame(code, value, mark, nullptr);
}

} // namespace

TEST(PhoneFrameDecoder, SequencesPostWhatTheyShould)
{
    // a and b are the pair expected after the last frame; the pairs in between show only in
    // posted.
    struct Case {
        const char* what;
        std::vector<PhoneFrame> frames;
        std::vector<std::string> posted;
        int a, b;
    };
    // With mark 0xFF the low digit of the code picks the item: 0x11 is item 1, 0x1D item 13. A low
    // digit of 0 posts no select; 0x10 sets the pair to 1,0 instead.
    const std::vector<Case> cases = {
        {"item 1 first: no channel change, one select", {frame(0x11, 40, 0xFF), frame(0x11, 40, 0xFF)},
         {"needUpdateselectNO1imageNotification"}, 0, 0},
        {"h 5 after h 1", {frame(0x10, 0, 0xFF), frame(0x50, 0, 0xFF)}, {"channel 1,0"}, 1, 0},
        {"code 0 gives A 0, B -1", {frame(0x00, 0, 0xFF)}, {"channel 0,-1"}, 0, -1},
        {"item 13 on every frame", {frame(0x1D, 5, 0xFF), frame(0x1D, 5, 0xFF)},
         {"needUpdateselectNO13imageNotification", "needUpdateselectNO13imageNotification"}, 0, 0},
        {"phone data frames change only the pair", {frame(0xE0, 7, 0xFF), frame(0xF0, 9, 0xFF)},
         {"channel 3,1", "channel 3,2"}, 3, 2},
        {"releases, lower-case names of 3, 4, 7, 8", {frame(0x13, 0, 0xFE), frame(0x18, 0, 0xFE), frame(0x19, 0, 0xFE)},
         {"needUpdateunselectNO3imageNotification", "needUpdateunselectNO8imageNotification",
          "needUpdateUnselectNO9imageNotification"}, 0, 0},
        {"release of item 0 and other marks carry nothing", {frame(0x10, 0, 0xFE), frame(0x12, 9, 0x00)}, {}, 0, 0},
    };
    for (const auto& c : cases) {
        // Without this the pair 3,2 left by the phone data case would still stand in the releases
        // case, which expects 0,0.
        resetLink();
        EXPECT_EQ(decode(c.frames), c.posted) << c.what;
        EXPECT_EQ(BSModeA, c.a) << c.what;
        EXPECT_EQ(BSModeB, c.b) << c.what;
    }
    resetLink();
    decode({frame(0x11, 40, 0xFF), frame(0x13, 0, 0xFE)});
    // Item n is stored at index n - 1, so code 0x11 fills bY[0] and the release 0x13 marks buY[2].
    // bXA[1] holds the code of the last frame.
    EXPECT_EQ(bY[0].load(), 40);
    EXPECT_EQ(buY[2].load(), 1);
    EXPECT_EQ(bXA[1], 0x13);
}

TEST(PhoneFrameReassembler, PiecesOfAnySizeDecodeAsWholeFrames)
{
    // Three frames of 68 bytes, 204 in all, each with its code as value so that a mix-up would
    // show.
    std::vector<uint8_t> stream;
    for (uint8_t code : {0x11, 0x52, 0x1D})
        for (uint8_t b : frame(code, code, 0xFF))
            stream.push_back(b);
    resetLink();
    const auto whole = decode({frame(0x11, 0x11, 0xFF), frame(0x52, 0x52, 0xFF), frame(0x1D, 0x1D, 0xFF)});
    // 67 shifts the cut by a byte per frame, 170 delivers two frames and half of the third, and
    // the last size delivers everything at once.
    for (size_t piece : {size_t(1), size_t(30), size_t(67), size_t(170), stream.size()}) {
        resetLink();
        PhoneFrameReassembler r;
        std::vector<PhoneFrame> got;
        for (size_t at = 0; at < stream.size(); at += piece)
            r.feed(stream.data() + at, std::min(piece, stream.size() - at), [&](const PhoneFrame& f) { got.push_back(f); });
        EXPECT_EQ(r.pending(), 0u) << piece;
        EXPECT_EQ(decode(got), whole) << "pieces of " << piece;
    }
    // 30 + 38 bytes: nothing until the frame is whole.
    PhoneFrameReassembler r;
    int frames = 0;
    r.feed(stream.data(), 30, [&](const PhoneFrame&) { ++frames; });
    EXPECT_EQ(frames, 0);
    r.feed(stream.data() + 30, 38, [&](const PhoneFrame&) { ++frames; });
    EXPECT_EQ(frames, 1);
}

TEST(PhoneFrameNames, ThirtyNamesAndStatusTexts)
{
    // Items run from 1 to 15, and numbers outside give null. Observers match names exactly, so the
    // unselect/Unselect spelling matters.
    EXPECT_STREQ(phoneSelectNotification(15), "needUpdateselectNO15imageNotification");
    EXPECT_STREQ(phoneReleaseNotification(4), "needUpdateunselectNO4imageNotification");
    EXPECT_STREQ(phoneReleaseNotification(5), "needUpdateUnselectNO5imageNotification");
    EXPECT_EQ(phoneSelectNotification(0), nullptr);
    EXPECT_EQ(phoneReleaseNotification(16), nullptr);
    EXPECT_STREQ(phoneLinkStatusText(1), "iPhone Connection Started!");
    EXPECT_STREQ(phoneLinkStatusText(4), "Failed advertising server");
    EXPECT_EQ(phoneLinkStatusText(5), nullptr);
}
