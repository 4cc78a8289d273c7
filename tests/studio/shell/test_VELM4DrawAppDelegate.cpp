// The start-up sequence in its two modes.
#include "studio/shell/VELM4DrawAppDelegate.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/graphs/NQ2DBarGraphController.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace studio;

namespace {

// Runs the delegate's start-up in its two modes and judges it by the scripts it hands over, by
// what it prints and by the globals it leaves behind. The fixture swaps the static script runner
// for a recorder, so the order of the scripts can be compared. The delegate is the shared one and
// the mode flags are globals, so each test sets the state it depends on before it starts the
// sequence. The user defaults are tested apart from the fixture, on delegates of their own.
class StartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELM4DrawAppDelegate::scriptRunner = [this](const std::string& s) {
            scripts.push_back(s);
            // Each script gets this same result, and up to three scripts are expected in a row, so
            // the sequence may not stop at it.
            return -50;
        };
    }
    void TearDown() override
    {
        // The recorder captured this fixture; left in the static member it would be called after
        // the fixture is gone.
        VELM4DrawAppDelegate::scriptRunner = nullptr;
        setMultiApModeWhenOpenFileSaveX = 0;
        setDisableMultiApModeWhenOpenX = 0;
    }
    std::vector<std::string> scripts;
    VELM4DrawAppDelegate& d = VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate();
};

} // namespace

TEST_F(StartUp, PluginModeRunsNoScriptAndShowsNoPalette)
{
    // Both values are planted to differ from the defaults, so the checks at the end can tell that
    // the start-up reset them.
    brainSWX[2].setPL(4, 123.0f);
    NQSerialPort::sharedNQSerialPort().putIntToBuffer(1, 10, 77);
    testing::internal::CaptureStdout();
    d.initAPstart(1);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("firstTimeRunAplication"), std::string::npos);
    EXPECT_EQ(log.find("showToolPaletteAction"), std::string::npos);
    EXPECT_TRUE(scripts.empty());
    // The recording and the switch levels are back to their defaults.
    EXPECT_EQ(NQSerialPort::sharedNQSerialPort().getIntFromBuffer(1, 10), 0);
    EXPECT_NE(brainSWX[2].PL(4), 123.0f);
}

TEST_F(StartUp, ApplicationModeChoosesItsDocumentScripts)
{
    // The script-document script is left out only for disable 0 with saveMulti 1; disable 1 brings
    // it back although saveMulti is still 1.
    struct Case {
        int disable, saveMulti;
        std::vector<std::string> expected;
    } const cases[] = {
        {0, 0, {VELM4DrawAppDelegate::kScriptDocumentScript, VELM4DrawAppDelegate::kCloseUntitledScript,
                VELM4DrawAppDelegate::kNewUntitledScript}},
        {0, 1, {VELM4DrawAppDelegate::kCloseUntitledScript, VELM4DrawAppDelegate::kNewUntitledScript}},
        {1, 1, {VELM4DrawAppDelegate::kScriptDocumentScript, VELM4DrawAppDelegate::kCloseUntitledScript,
                VELM4DrawAppDelegate::kNewUntitledScript}},
    };
    for (const auto& c : cases) {
        scripts.clear();
        setDisableMultiApModeWhenOpenX = c.disable;
        setMultiApModeWhenOpenFileSaveX = c.saveMulti;
        testing::internal::CaptureStdout();
        d.initAPstart(0);
        const std::string log = testing::internal::GetCapturedStdout();
        // A missing palette line gives npos, the largest position, so the comparison fails then
        // too.
        EXPECT_LT(log.find("showToolPaletteAction"), log.find("firstTimeRunAplication"));
        EXPECT_EQ(scripts, c.expected);
        EXPECT_EQ(scriptWindow.load(), 0);
    }
    // The try block swallows the error AppleScript raises when no document "Untitled" is open.
    EXPECT_EQ(std::string(VELM4DrawAppDelegate::kCloseUntitledScript),
              "tell application \"VELM4\"\ntry\nclose document \"Untitled\"\nend try\nend tell");
}

TEST_F(StartUp, LaunchRunsTheSequenceOnce)
{
    registerGraphNibClasses();
    // Cleared so that the first call below counts as the launch, whatever ran before in this
    // process.
    applicationisOpened = 0;
    testing::internal::CaptureStdout();
    d.applicationDidFinishLaunching();
    d.applicationDidFinishLaunching();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("firstTimeRunAplication"), log.rfind("firstTimeRunAplication"));
    // Application mode opens the raw-wave window once.
    EXPECT_NE(log.find("OpenRawwave=1"), std::string::npos);
    // Equal first and last positions mean there is no second one; the check before rules out that
    // both are npos.
    EXPECT_EQ(log.find("OpenRawwave="), log.rfind("OpenRawwave="));
    const auto first = log.find("end of applicationDidFinishLaunching");
    EXPECT_NE(first, std::string::npos);
    // The closing line, unlike the start-up itself, is printed again by the second call.
    EXPECT_NE(log.rfind("end of applicationDidFinishLaunching"), first);
    EXPECT_EQ(applicationisOpened.load(), 1);
}

// The user defaults keep set values in a file (a second reader sees them) and
// fall back to the registered ones.
TEST(UserDefaults, SetValuesOutliveTheReaderAndRegisteredOnesFillIn)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // Set before a delegate is made, so that the defaults are kept in the temporary folder and not
    // among the user's own.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    VELM4DrawAppDelegate d;
    EXPECT_FALSE(d.defaultObjectForKey("rate").isValid());
    // Values and keys pair up by position: 120 goes to "rate", the text to "port".
    d.registerDefaultObjects({120, QStringLiteral("Wendr1"), 7}, {"rate", "port"}); // 7 has no key
    EXPECT_EQ(d.defaultObjectForKey("rate").toInt(), 120);
    EXPECT_EQ(d.defaultObjectForKey("port").toString(), QStringLiteral("Wendr1"));

    d.setDefaultObject(256, "rate");
    VELM4DrawAppDelegate other; // another reader of the same file, no registrations
    EXPECT_EQ(other.defaultObjectForKey("rate").toInt(), 256);
    // Registered values belong to the delegate they were given to and are not written to the file.
    EXPECT_FALSE(other.defaultObjectForKey("port").isValid());

    d.removeDefaultObjectForKey("rate");
    // Removing the set 256 uncovers the registered 120 again.
    EXPECT_EQ(d.defaultObjectForKey("rate").toInt(), 120);
    // This reader was made before the removal, so it may not answer from what it read earlier.
    EXPECT_FALSE(other.defaultObjectForKey("rate").isValid());

    // qgetenv returns a null array for an unset variable, which must be unset again rather than
    // left as an empty value.
    if (previous.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", previous);
}
