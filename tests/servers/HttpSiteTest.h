// A test suite served by one loopback HTTP server on a scratch folder of
// files, started before its first test and stopped after its last.
#pragma once

#include "tests/servers/ServerProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velm4test {

class HttpSiteTest : public ::testing::Test {
protected:
    // Writes files (name, bytes) into a new folder and serves it.
    static void startSite(const std::vector<std::pair<std::string, std::string>>& files) {
        clearProxyEnvironment();
        root = new TempDir;
        for (const auto& [name, bytes] : files) root->write(name, bytes);
        server = new ServerProcess("http_server.py", {"--root", root->path().string()});
    }
    static void TearDownTestSuite() {
        delete server;
        delete root;
        server = nullptr;
        root = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server->running()); }

    static inline TempDir* root = nullptr;
    static inline ServerProcess* server = nullptr;
};

} // namespace velm4test
