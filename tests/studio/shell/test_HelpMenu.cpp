/*
 * Checks the help menu by the AppleScript texts it produces. A runner passed to the menu collects
 * each script and returns 0, which comes back as the result of the menu call; a menu made without
 * one uses the real runner, and that refuses while AppleScriptON is 0. The same pages are then
 * reached by action name through the nib connections, and the one item that shows an alert is read
 * back from the alert recorder.
 */
#include "studio/shell/HelpMenu.h"

#include "platform/appkit/Alert.h"
#include "studio/shell/AppleScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace studio;
namespace appkit = platform::appkit;

namespace {

TEST(HelpMenu, WithTheScriptSwitchOffNothingOpens)
{
    // The refusals below depend on this switch, so if it is on the test stops here, before the
    // real runner could launch anything.
    ASSERT_EQ(AppleScriptON.load(), 0);
    HelpMenu menu; // the real runner
    for (int n = 0; n <= 29; ++n)
        EXPECT_EQ(menu.setOpenManual(n), kScriptParamErr) << n;
    EXPECT_EQ(menu.setOpenUpdateInfo(), kScriptParamErr);
    EXPECT_EQ(menu.setOpenTarnwick(), kScriptParamErr);
    EXPECT_EQ(menu.setOpenApplescript(), kScriptParamErr);
}

TEST(HelpMenu, EachItemRunsTheScriptOfItsPage)
{
    std::vector<std::string> ran;
    HelpMenu menu([&](const std::string& s) {
        ran.push_back(s);
        return 0;
    });
    EXPECT_EQ(menu.setOpenManual(), 0);
    EXPECT_EQ(ran.back(), "tell application \"Safari\"\nactivate\nset volNameB to "
                          "\":Applications:VELM4:VELM4manual:IndexPage.html\"\nopen the file volNameB\nend tell");

    struct Case {
        int n;
        const char* page;
    };
    for (const Case& c : {Case{1, "Installation.html"}, Case{9, "WaterFallBSMixer.html"},
                          Case{15, "iPhoneServer.html"}, Case{29, "Speed.html"}}) {
        menu.setOpenManual(c.n);
        EXPECT_EQ(ran.back(), helpPageScript(c.page)) << c.n;
    }
    menu.setOpenUpdateInfo();
    EXPECT_EQ(ran.back(), helpPageScript("VELM4mUpdate.html"));
    menu.setOpenTarnwick();
    EXPECT_EQ(ran.back(), helpPageScript("VELM4mTarnwick.html"));
    menu.setOpenApplescript();
    EXPECT_EQ(ran.back(), "tell application \"Script Editor\"\nactivate\nset volNameB to "
                          "\":Applications:VELM4:VELM4.sdef\"\nopen the file volNameB\nend tell");

    // An index outside 0 to 29 must return -1 without reaching the runner, so the count of
    // collected scripts stays the same.
    const size_t before = ran.size();
    EXPECT_EQ(menu.setOpenManual(30), -1);
    EXPECT_EQ(menu.setOpenManual(-1), -1);
    EXPECT_EQ(ran.size(), before);
}

TEST(HelpMenu, NibActionsReachTheirPages)
{
    std::vector<std::string> ran;
    HelpMenu menu([&](const std::string& s) {
        ran.push_back(s);
        return 0;
    });
    appkit::NibConnections c;
    menu.nibConnections(c);
    // Walks the page table itself, so an entry whose action name is not connected fails here.
    for (const HelpPage& p : helpPages()) {
        const auto* fn = c.findAction(QString::fromLatin1(p.action));
        ASSERT_NE(fn, nullptr) << p.action;
        (*fn)(nullptr);
        EXPECT_EQ(ran.back(), helpPageScript(p.page)) << p.action;
    }
    for (const char* name : {"setOpenApplescript", "setOpenDownload", "setIfHelpNotWork", "startAudioUnitHosting"})
        EXPECT_NE(c.findAction(name), nullptr) << name;
}

TEST(HelpMenu, IfHelpIsNotWorkingAlert)
{
    // The recorder is shared by the process, so it is emptied first; otherwise the size check of 1
    // could count older alerts.
    appkit::clearRecordedAlerts();
    HelpMenu().setIfHelpNotWork();
    const auto alerts = appkit::recordedAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "If Help isn't working");
    EXPECT_EQ(alerts[0].message, "1: Disconnect external drive. \n 2: VELM4 application folder need to be inside of "
                                 "Applications folder that is in the primary hard drive (root drive)");
    EXPECT_EQ(alerts[0].buttons, QStringList{"OK"});
}

} // namespace
