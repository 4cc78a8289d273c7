#include "platform/net/PasswordStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "NQSerialFFT/SetInternet.h"
#include "tests/servers/ServerProcess.h"

using platform::net::PasswordStore;
using velm4test::TempDir;

namespace {

// Stands for a running Secret Service.
struct FakeKeyring : PasswordStore::Backend {
    std::map<std::pair<std::string, std::string>, std::string>* items;
    explicit FakeKeyring(std::map<std::pair<std::string, std::string>, std::string>* m) : items(m) {}
    bool store(const std::string& s, const std::string& u, const std::string& p) override {
        (*items)[{s, u}] = p;
        return true;
    }
    std::optional<std::string> lookup(const std::string& s, const std::string& u) override {
        auto it = items->find({s, u});
        if (it == items->end()) return std::nullopt;
        return it->second;
    }
    void clear(const std::string& s, const std::string& u) override { items->erase({s, u}); }
};

// The real backend on a bus address where nothing listens, or with no bus
// at all: both must keep the password for the session only (and never reach
// a keyring of the machine running the tests).
TEST(PasswordStore, WithoutASecretServiceThePasswordStaysInMemory) {
    TempDir dir;
    const std::string nowhere = "unix:path=" + (dir / "no-bus").string();
    for (const char* bus : {nowhere.c_str(), static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(bus ? bus : "no bus");
        if (bus)
            setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        PasswordStore store(platform::net::makeSecretServiceBackend());
        EXPECT_EQ(store.save("ftp://127.0.0.1:2121", "velm", "secret"), PasswordStore::Kept::Session);
        EXPECT_EQ(store.find("ftp://127.0.0.1:2121", "velm").value_or(""), "secret");
        EXPECT_FALSE(store.find("ftp://127.0.0.1:2121", "other").has_value());
        store.forget("ftp://127.0.0.1:2121", "velm");
        EXPECT_FALSE(store.find("ftp://127.0.0.1:2121", "velm").has_value());
        // A new session (a new store) has nothing.
        PasswordStore next(platform::net::makeSecretServiceBackend());
        EXPECT_FALSE(next.find("ftp://127.0.0.1:2121", "velm").has_value());
    }
}

// The real backend against a Secret Service of the test's own (on a private
// bus): the password outlives the session and is gone once forgotten.
TEST(PasswordStore, SecretServiceKeepsThePasswordBeyondTheSession) {
    velm4test::ServerProcess service("secret_service.py", {});
    const std::string& line = service.firstLine();
    ASSERT_EQ(line.rfind("ADDRESS ", 0), 0u) << line;
    setenv("DBUS_SESSION_BUS_ADDRESS", line.substr(8).c_str(), 1);
    {
        PasswordStore session(platform::net::makeSecretServiceBackend());
        EXPECT_EQ(session.save("ftp://127.0.0.1:2121", "velm", "kept-pw"), PasswordStore::Kept::Keyring);
        EXPECT_EQ(session.save("ftp://127.0.0.1:2121", "other", "other-pw"), PasswordStore::Kept::Keyring);
    }
    PasswordStore next(platform::net::makeSecretServiceBackend());
    EXPECT_EQ(next.find("ftp://127.0.0.1:2121", "velm").value_or(""), "kept-pw");
    EXPECT_EQ(next.find("ftp://127.0.0.1:2121", "other").value_or(""), "other-pw");
    EXPECT_FALSE(next.find("ftp://127.0.0.1:2122", "velm").has_value());
    next.forget("ftp://127.0.0.1:2121", "velm");
    PasswordStore third(platform::net::makeSecretServiceBackend());
    EXPECT_FALSE(third.find("ftp://127.0.0.1:2121", "velm").has_value());
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST(PasswordStore, AKeyringOutlivesTheSession) {
    std::map<std::pair<std::string, std::string>, std::string> keyring;
    {
        PasswordStore session(std::make_unique<FakeKeyring>(&keyring));
        EXPECT_EQ(session.save("ftp://h:21", "velm", "pw1"), PasswordStore::Kept::Keyring);
    }
    PasswordStore next(std::make_unique<FakeKeyring>(&keyring));
    EXPECT_EQ(next.find("ftp://h:21", "velm").value_or(""), "pw1");
    next.forget("ftp://h:21", "velm");
    EXPECT_TRUE(keyring.empty());
}

TEST(PasswordStore, ServerIsSchemeHostAndPortWithoutUser) {
    EXPECT_EQ(PasswordStore::serverOf("FTP://Bob:pw@Example.org:2121/dir/f.txt"), "ftp://example.org:2121");
    EXPECT_EQ(PasswordStore::serverOf("ftp://h/"), "ftp://h");
    EXPECT_EQ(PasswordStore::serverOf("no scheme"), "");
}

// The pane keeps the typed password through the store (here a keyring) and
// finds it again in the next session; the settings record never holds it,
// and an old record that still does moves it out.
TEST(InternetPanePassword, KeptByTheStoreNeverInTheSettings) {
    std::map<std::pair<std::string, std::string>, std::string> keyring;
    PasswordStore::shared().setBackend(std::make_unique<FakeKeyring>(&keyring));
    std::vector<std::string> record;
    {
        studio::SetInternet pane;
        pane.sendpasswordText("s3cret-pw"); // typed first: kept once address and user are known
        pane.sendUploadFTPaddressText("ftp://127.0.0.1:2121/relay/");
        pane.sendusernameText("velm");
        record = pane.settingsTexts();
    }
    ASSERT_EQ(record.size(), 6u);
    EXPECT_EQ(record[2], "");
    for (const auto& t : record) EXPECT_EQ(t.find("s3cret-pw"), std::string::npos);
    EXPECT_EQ((keyring[{"ftp://127.0.0.1:2121", "velm"}]), "s3cret-pw");

    PasswordStore::shared().forget("ftp://127.0.0.1:2121", "velm"); // a new session: only the keyring has it
    keyring[{"ftp://127.0.0.1:2121", "velm"}] = "s3cret-pw";
    studio::SetInternet restored;
    restored.restoreSettingsTexts(record);
    EXPECT_TRUE(restored.controls().passwordSet);

    // An old record with the password in its third slot.
    keyring.clear();
    PasswordStore::shared().forget("ftp://old:21", "bob");
    studio::SetInternet old;
    old.restoreSettingsTexts({"ftp://old:21/", "bob", "oldpw", "VELM4up.txt", "", "VELM4up.txt"});
    EXPECT_TRUE(old.controls().passwordSet);
    EXPECT_EQ(old.settingsTexts()[2], "");
    EXPECT_EQ((keyring[{"ftp://old:21", "bob"}]), "oldpw");
    PasswordStore::shared().setBackend(nullptr);
}

} // namespace
