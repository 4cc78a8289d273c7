/*
 * Checks how text read from a device reaches its publishers. Blocks are appended to a stream, and
 * each publisher keeps its own place in it, so next() returns only what is new to that publisher,
 * or nothing while no whole line is waiting. A publication is the text, a zero byte and a number;
 * dataStringText gives back the part before the zero byte.
 */
#include "engine/RawTextStream.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using engine::DataStringPublisher;
using engine::RawTextStream;

namespace {

TEST(RawTextStream, EachPublisherTakesEveryBlockSinceItsLastPublicationInOrder)
{
    // Two publishers over one stream, executing at different rates: each
    // gets every block once, in order, equal blocks included.
    RawTextStream stream;
    DataStringPublisher often(stream), seldom(stream);
    std::string seenOften, seenSeldom;
    // The third block stops in the middle of a record and the fourth completes it, so the two come
    // out together.
    const std::vector<std::string> blocks = {"100 200 300 400\r", "100 200 300 400\r",
                                             "101 2", "01 301 401\r", "102 202 302 402\r"};
    std::vector<std::uint64_t> numbers;
    for (size_t i = 0; i < blocks.size(); ++i) {
        stream.append(blocks[i].data(), blocks[i].size());
        const auto p = often.next();
        // A record read in part waits until its line is whole.
        ASSERT_EQ(p.has_value(), i != 2) << i;
        if (!p)
            continue;
        seenOften += engine::dataStringText(*p);
        // The number stands behind the zero byte, out of sight of code that reads the publication
        // as a C string.
        numbers.push_back(std::stoull(p->substr(p->find('\0') + 1)));
        EXPECT_FALSE(often.next()) << "nothing read since";
        if (i % 3 == 2)
            if (const auto q = seldom.next())
                seenSeldom += engine::dataStringText(*q);
    }
    if (const auto q = seldom.next())
        seenSeldom += engine::dataStringText(*q);
    std::string all;
    for (const std::string& b : blocks)
        all += b;
    EXPECT_EQ(seenOften, all);
    EXPECT_EQ(seenSeldom, all);
    // Five blocks make four publications, and the one held back uses up no number.
    EXPECT_EQ(numbers, (std::vector<std::uint64_t>{1, 2, 3, 4}));
}

TEST(RawTextStream, KeepsTheNewestBlocksWithinItsBoundAndEachBlocksCText)
{
    RawTextStream stream;
    DataStringPublisher late(stream);
    const std::string block = std::string(4095, 'A') + '\r';
    // Three times the bound is appended before the publisher first asks, so older blocks must be
    // dropped.
    const int blocks = static_cast<int>(RawTextStream::kKeptBytes / block.size()) * 3;
    for (int i = 0; i < blocks; ++i)
        stream.append(block.data(), block.size());
    const char withZero[] = "7E0 200\r\0garbled";
    // The size leaves out the literal's own terminator but keeps the zero byte inside it.
    stream.append(withZero, sizeof withZero - 1);
    const auto p = late.next();
    ASSERT_TRUE(p);
    const std::string_view text = engine::dataStringText(*p);
    EXPECT_LE(text.size(), RawTextStream::kKeptBytes);
    // Old text goes by whole blocks, so the remainder may fall short of the bound by up to one
    // block.
    EXPECT_GE(text.size(), RawTextStream::kKeptBytes - block.size());
    EXPECT_EQ(text.substr(text.size() - 8), "7E0 200\r"); // the newest, up to its zero byte
    EXPECT_EQ(text.find('g'), std::string_view::npos);
    // end() counts the blocks ever appended, dropped ones included.
    EXPECT_EQ(stream.end(), static_cast<std::uint64_t>(blocks + 1));
}

TEST(RawTextStream, PublicationsDifferWhileTheirCTextIsTheDeviceText)
{
    struct Case { std::string device; std::uint64_t number; };
    const Case cases[] = {{"100 200 300 400\r", 1}, {"100 200 300 400\r", 2}, {"", 3}, {"sr120\r", 99}};
    std::vector<std::string> seen;
    for (const Case& c : cases) {
        const std::string p = engine::dataStringPublication(c.device, c.number);
        EXPECT_EQ(engine::dataStringText(p), c.device);
        for (const std::string& before : seen)
            EXPECT_NE(p, before);
        seen.push_back(p);
    }
    // Text without a zero byte comes back whole.
    EXPECT_EQ(engine::dataStringText("no number"), "no number");
}

TEST(RawTextStream, ReaderThreadAndWriterThreadMeet)
{
    // The device is read on one thread and published on another.
    RawTextStream stream;
    DataStringPublisher publisher(stream);
    const std::string block = "100 200 300 400\r";
    std::thread reader([&] {
        for (int i = 0; i < 2000; ++i)
            stream.append(block.data(), block.size());
    });
    size_t bytes = 0;
    // The loop ends only once all 32000 bytes have arrived; the equality at the end shows that
    // none came twice.
    while (bytes < 2000 * block.size()) {
        if (const auto p = publisher.next())
            bytes += engine::dataStringText(*p).size();
        else
            std::this_thread::yield();
    }
    reader.join();
    EXPECT_EQ(bytes, 2000 * block.size());
}

} // namespace
