// The fetch and download windows' tests: one loopback HTTP server for the
// suite serving two old data files, "old.dat" (1000 samples a channel) and
// "big.dat" (13000, which a paced route takes 1.5 s to send), and no
// keyring of the machine.
#pragma once

#include "platform/net/PasswordStore.h"
#include "tests/servers/HttpSiteTest.h"
#include "tests/support/OldDataFile.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cstdint>
#include <string>

namespace velm4test {

class TransferWindowTest : public HttpSiteTest {
protected:
    static constexpr int64_t kBigFileSize = 4096 + 2 * 13000; // bytes of big.dat

    static void SetUpTestSuite()
    {
        usePrivateRuntimeDir();
        startSite({{"old.dat", oldDataFile(1000, 10, 20)}, {"big.dat", oldDataFile(13000, 10, 20)}});
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HttpSiteTest::SetUp());
        platform::net::PasswordStore::shared().setBackend(nullptr);
    }

    // A control of w by its object name; a failure when it is not there.
    template <class T>
    static T* control(QWidget* w, const char* name)
    {
        T* c = w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_TRUE(c) << name;
        return c;
    }
    static std::string hostPort() { return "127.0.0.1:" + std::to_string(server->port()); }
};

} // namespace velm4test
