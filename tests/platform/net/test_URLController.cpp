/*
 * Runs URLController against a local HTTP test server and checks what a download leaves behind:
 * stored samples, a copy on disk, the status log and a completion flag. Most tests follow one
 * path: create a controller, set its fields, start a load, and call waitIdle before reading any
 * result. Decoded samples go to one shared NQSerialPort store and to globals such as numberOutZ,
 * so the fixture resets these before each test. The last two tests need no server and check the
 * save path rule and the request header table directly.
 */
#include "NQSerialFFT/URLController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/WebLiveBlock.h"
#include "engine/Decoders.h"
#include "platform/foundation/Paths.h"
#include "tests/servers/HttpSiteTest.h"
#include "tests/servers/ServerCounters.h"

using namespace studio;
using namespace std::chrono_literals;
using velm4test::ServerProcess;
using velm4test::TempDir;

namespace {

// A file that can't be opened gives an empty string and no error, so a wrong VELM4_FIXTURES path
// shows up only later, as failed comparisons in the tests.
std::string fixtureBlock() {
    std::ifstream f(std::string(VELM4_FIXTURES) + "/relay/block_432000.bin", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Builds a 2200-byte block whose two channels both hold 1000 copies of fill. The position marks
// the end of the samples: the block for 20000 is later found at 19500, the one for 21000 at 20500.
std::string block(int position, uint8_t fill) {
    uint8_t ch[1000];
    std::memset(ch, fill, sizeof ch);
    uint8_t b[2200];
    buildWebLiveBlock(b, ch, ch, position);
    return std::string(reinterpret_cast<char*>(b), sizeof b);
}

// A missing file reads as empty, so comparing the result with the expected content or size also
// checks that the file exists.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class URLDownload : public velm4test::HttpSiteTest {
protected:
    static void SetUpTestSuite() {
        velm4test::usePrivateRuntimeDir();
        std::string garbage(2200, '\0');
        // The garbage has the same 2200 bytes as a real block, so its length alone can't get it
        // refused. The values wrap at 256: the first three are 7, 138 and 13.
        for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 131 + 7);
        // The old data file is a 4096-byte header, then 1000 bytes for channel 1 and 1000 for
        // channel 2, 6096 in all. Bytes go through bitRev8MK here because loading undoes that
        // mapping, so the samples come back as 10 and 20.
        std::string old(4096, 'h');
        for (int i = 0; i < 1000; ++i) old += static_cast<char>(engine::bitRev8MK(10));
        for (int i = 0; i < 1000; ++i) old += static_cast<char>(engine::bitRev8MK(20));
        startSite({{"VELM4up.txt", fixtureBlock()},
                   {"two.txt", block(20000, 0x11) + block(21000, 0x22)},
                   {"short.txt", fixtureBlock().substr(0, 1460)},
                   {"garbage.txt", garbage},
                   {"old.dat", old}});
    }
    // The store and the counters outlive a test, so values left by an earlier one could make a
    // later check pass or fail wrongly.
    void SetUp() override {
        // A fatal failure inside the base SetUp returns only from that function; this wrapper
        // stops here as well.
        ASSERT_NO_FATAL_FAILURE(HttpSiteTest::SetUp());
        store().initMalloc(432000);
        store().recCleare();
        numberOutZ = 0;
        BrainN0 = 0;
        BrainN1 = 0;
        // Without this, a copy left by an earlier test could pass for the one the current test
        // should write.
        std::remove(relayFile().c_str());
    }
    static NQSerialPort& store() { return NQSerialPort::sharedNQSerialPort(); }
    static std::string relayFile() { return platform::foundation::tmpPath("VELM4tmp.txt"); }
    std::string base() { return server->base("http"); }

};

TEST_F(URLDownload, RelayFetchStoresTheBlockAndKeepsACopy) {
    URLController c;
    std::atomic<int> reports{0};
    c.progressHook = [&](const URLController::Progress&) { ++reports; };
    c.saveVELM4X(base() + "/public/", "VELM4up.txt");
    ASSERT_TRUE(c.waitIdle(20s));
    EXPECT_EQ(reports.load(), 0); // no download the window shows
    EXPECT_EQ(c.getNetDownStateX(), 1);
    EXPECT_EQ(numberOutZ.load(), 432000);
    EXPECT_EQ(readFile(relayFile()), fixtureBlock());
    EXPECT_EQ(maxploop.load(), 432000); // no old-file load
    EXPECT_NE(c.statusText().find("read 2200 bytes; wrote 2200 bytes"), std::string::npos);
    // The copy sits in the private folder, not in /tmp itself.
    EXPECT_NE(relayFile(), "/tmp/VELM4tmp.txt");
}

TEST_F(URLDownload, TwoBlocksInOneAnswerAreStoredInOrder) {
    URLController c;
    c.saveVELM4X(base() + "/public/", "two.txt");
    ASSERT_TRUE(c.waitIdle(20s));
    EXPECT_EQ(numberOutZ.load(), 21000);
    // Each raw byte is mapped by bitRev8MK, then scaled by 4 and shifted by 512. Different fills
    // in the two blocks show that neither overwrote the other.
    EXPECT_EQ(store().getIntFromBuffer(1, 19500), engine::bitRev8MK(0x11) * 4 - 512);
    EXPECT_EQ(store().getIntFromBuffer(1, 20500), engine::bitRev8MK(0x22) * 4 - 512);
    // Two blocks of 2200 bytes: the copy holds the whole answer, not just the last block.
    EXPECT_EQ(readFile(relayFile()).size(), 4400u);
}

TEST_F(URLDownload, ShortOrFailedRelayAnswersStoreNothing) {
    struct Case {
        const char* name;
        const char* path;
        // Tells whether the transfer finished, not whether the data was usable: the short and
        // garbage bodies arrive whole and give 1, yet nothing is stored.
        int downComplete;
    } cases[] = {
        {"short body", "/public/short.txt", 1},
        {"missing file", "/public/none.txt", 0},
        {"server error", "/status/500", 0},
        {"needs a password", "/basic/VELM4up.txt", 0},
        {"garbage body", "/public/garbage.txt", 1},
        // Announces two blocks, hangs up after the first: nothing of it is stored.
        {"server hangs up", "/hangup/two.txt", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A marker at a place the first block of two.txt would overwrite, so the hang-up case
        // shows whether a partial answer reached the store.
        store().putIntToBuffer(1, 19500, 77);
        URLController c;
        // Starts the flag at the opposite of the expected result, so the check passes only if the
        // fetch itself sets it. A case expecting 0 starts at 1.
        c.downCompleteX = 1 - k.downComplete;
        c.saveVELM4X(base(), k.path);
        ASSERT_TRUE(c.waitIdle(20s));
        EXPECT_EQ(c.getNetDownStateX(), k.downComplete);
        // SetUp runs once for the whole loop, so a case that stored a block would make the
        // following cases fail here too.
        EXPECT_EQ(numberOutZ.load(), 0);
        EXPECT_EQ(store().getIntFromBuffer(1, 19500), 77);
    }
    // Nothing is expected to listen on port 1, so this covers a failed connection rather than a
    // bad answer.
    URLController c;
    c.saveVELM4X("http://127.0.0.1:1", "/x");
    ASSERT_TRUE(c.waitIdle(20s));
    EXPECT_EQ(c.getNetDownStateX(), 0);
    EXPECT_NE(c.statusText().find("detected"), std::string::npos);
}

TEST_F(URLDownload, SaveLoadsTheFileAsAnOldDataFile) {
    URLController c;
    c.urlTextField = base() + "/public/old.dat";
    c.save();
    ASSERT_TRUE(c.waitIdle(20s));
    EXPECT_EQ(c.getNetDownStateX(), 1);
    EXPECT_EQ(c.lastSavedPath(), platform::foundation::tmpPath("old.dat"));
    // The sample count follows from the file size: (6096 - 4096) / 2 channels = 1000.
    EXPECT_EQ(maxploop.load(), 1000);
    // 10 * 4 - 512 = -472 for channel 1 and 20 * 4 - 512 = -432 for channel 2. The first and last
    // samples are checked at 1 and 1000 in channel 1, but at 0 and 999 in channel 2.
    EXPECT_EQ(store().getIntFromBuffer(1, 1), 10 * 4 - 512);
    EXPECT_EQ(store().getIntFromBuffer(1, 1000), 10 * 4 - 512);
    EXPECT_EQ(store().getIntFromBuffer(2, 0), 20 * 4 - 512);
    EXPECT_EQ(store().getIntFromBuffer(2, 999), 20 * 4 - 512);
}

TEST_F(URLDownload, TestDownloadCountsTheBodyAndKeepsNothing) {
    for (const char* engine : {"CFStream", "URLAccess"}) {
        SCOPED_TRACE(engine);
        URLController c;
        c.sourceRadio = engine;
        c.urlTextField = base() + "/public/VELM4up.txt";
        c.go();
        ASSERT_TRUE(c.waitIdle(20s));
        if (std::string(engine) == "CFStream")
            EXPECT_NE(c.statusText().find("read 2200 bytes\n"), std::string::npos);
        else
            EXPECT_NE(c.statusText().find("Finished loading"), std::string::npos);
        // The body is a valid block that the relay fetch would store, so a zero here shows that
        // go() doesn't decode it.
        EXPECT_EQ(numberOutZ.load(), 0);
    }
}

// "Use URL cache": the loader answers a second load of an address from the
// first one's body; without the box, or with the CFStream engine (which reads
// and counts only), every load asks the server.
TEST_F(URLDownload, UrlCacheServesASecondLoadOfTheSameAddress) {
    struct Case {
        const char* name;
        const char* engine;
        bool cache;
        int requests; // for two loads
    } cases[] = {
        {"loader with cache", "URLAccess", true, 1},
        {"loader without cache", "URLAccess", false, 2},
        {"CFStream reads afresh", "CFStream", true, 2},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A different query for each case keeps a body cached by one case from answering the next.
        // The server's counter is asked for by path without the query, so the cases share it and
        // only the increase since before is compared.
        const std::string url = base() + "/public/VELM4up.txt?case" + std::to_string(n++);
        const int before = velm4test::askServerCount(base(), "count/public/VELM4up.txt");
        for (int load = 0; load < 2; ++load) {
            URLController c; // a new window: the cache is the run's
            c.sourceRadio = k.engine;
            c.cacheCheckbox = k.cache;
            c.urlTextField = url;
            c.go();
            ASSERT_TRUE(c.waitIdle(20s));
            const std::string log = c.statusText();
            if (std::string(k.engine) != "CFStream") {
                EXPECT_NE(log.find("Finished loading"), std::string::npos) << log;
            }
            const bool fromCache = log.find("Received 2200 bytes from the URL cache") != std::string::npos;
            // Only the second load of a case that expects one request may come from the cache; the
            // first must always reach the server.
            EXPECT_EQ(fromCache, load == 1 && k.requests == 1) << log;
        }
        EXPECT_EQ(velm4test::askServerCount(base(), "count/public/VELM4up.txt"), before + k.requests);
    }
}

// With the cache on, only a GET is answered from it, and only for the same
// request: a POST of a body after a GET of the address, and again, reaches
// the server each time, as does a GET with a header the first did not send.
TEST_F(URLDownload, UrlCacheAnswersOnlyTheSameGet) {
    TempDir payload;
    payload.write("body.txt", "posted=1");
    struct Step {
        const char* name;
        const char* method;
        bool withBody;
        const char* language; // an Accept-Language header, none when empty
        bool fromServer;
    } steps[] = {
        {"first GET", "GET", false, "", true},
        {"POST after it", "POST", true, "", true},
        {"the same POST again", "POST", true, "", true},
        {"GET with another header", "GET", false, "de", true},
        {"the first GET again", "GET", false, "", false},
    };
    const std::string url = base() + "/echo?cachepost";
    int asked = velm4test::askServerCount(base(), "count/echo");
    for (const auto& k : steps) {
        SCOPED_TRACE(k.name);
        URLController c;
        c.sourceRadio = "URLAccess";
        c.cacheCheckbox = true;
        c.urlTextField = url;
        c.msgController.requestMethod = k.method;
        if (k.withBody) c.msgController.payloadPath = (payload.path() / "body.txt").string();
        if (*k.language) {
            const int row = c.msgController.addHeader();
            c.msgController.setObjectValue("Accept-Language", "Header", row);
            c.msgController.setObjectValue(k.language, "Value", row);
        }
        c.go();
        ASSERT_TRUE(c.waitIdle(20s));
        const std::string log = c.statusText();
        EXPECT_NE(log.find("Finished loading"), std::string::npos) << log;
        EXPECT_EQ(log.find("from the URL cache") == std::string::npos, k.fromServer) << log;
        // A running total: four of the five steps raise it, and the last must leave it unchanged.
        if (k.fromServer) ++asked;
        EXPECT_EQ(velm4test::askServerCount(base(), "count/echo"), asked);
    }
}

TEST_F(URLDownload, WindowProxyCarriesTheRequest) {
    URLController c;
    c.proxyController.proxyType = 1;
    c.proxyController.host = "127.0.0.1";
    c.proxyController.port = server->port();
    // Names under .invalid never resolve, so the body can arrive only if the request goes to the
    // proxy, a role the test server plays here.
    c.urlTextField = "http://relay.invalid/public/VELM4up.txt";
    c.go();
    ASSERT_TRUE(c.waitIdle(20s));
    EXPECT_NE(c.statusText().find("read 2200 bytes"), std::string::npos);
    EXPECT_NE(c.statusText().find("X-Via-Proxy: 1"), std::string::npos);
}

// The query is cut off before the last component is taken, otherwise x.dat?q=/etc would give etc.
// A trailing slash is ignored, so /d/ gives d. An address with no usable name, including one
// ending in .., falls back to urlLoad, which keeps the result inside the folder.
TEST(URLSavePath, LastComponentInThePrivateFolder) {
    struct Case {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://h/dir/rec.dat", "rec.dat"}, {"http://h/", "urlLoad"},         {"http://h", "urlLoad"},
        {"http://h/a/..", "urlLoad"},        {"http://h/x.dat?q=/etc", "x.dat"}, {"http://h/d/", "d"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.url);
        EXPECT_EQ(URLController::savePathForURL(k.url), platform::foundation::tmpPath(k.name));
    }
}

TEST(MessageTable, HeaderNamesAndRequest) {
    MessageController m;
    m.addHeader();
    m.addHeader();
    m.addHeader();
    EXPECT_EQ(m.objectValue("Header", 0), "Header");
    // New rows get distinct names: the first is plain, and later ones are numbered from 0.
    EXPECT_EQ(m.objectValue("Header", 1), "Header 0");
    EXPECT_EQ(m.objectValue("Header", 2), "Header 1");
    EXPECT_EQ(m.objectValue("Value", 2), "Value");
    m.setObjectValue("X-One", "Header", 0);
    m.setObjectValue("1", "Value", 0);
    m.setObjectValue("X-Evil", "Header", 1);
    // Sent as it stands, the line break would end this header and start a second one, Host.
    m.setObjectValue("a\r\nHost: elsewhere", "Value", 1);
    m.removeHeader(2);
    // There is no row 9; removing it must leave the table unchanged.
    m.removeHeader(9);
    auto rq = m.requestForURL("http://h/x");
    EXPECT_EQ(rq.method, "GET");
    EXPECT_FALSE(rq.http10);
    ASSERT_EQ(rq.headers.size(), 1u); // the value with a line break is not sent
    EXPECT_EQ(rq.headers[0].first, "X-One");
    EXPECT_EQ(rq.headers[0].second, "1");
}

} // namespace
