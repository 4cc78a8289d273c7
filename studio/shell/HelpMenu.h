// The help menu of the menu controller: manual pages and the scripting
// definition opened by script, the update window, and the hint shown when
// help does not open. Every script goes through SimpleRunAppleScript, so with
// the runner's switch off (always, here) nothing opens.
#pragma once

#include "platform/appkit/Nib.h"

#include <array>
#include <functional>
#include <string>

class QWidget;

namespace studio {

// Folder of the manual pages, in the path form the scripts use.
inline constexpr const char* kManualFolder = ":Applications:VELM4:VELM4manual:";

// The script that opens `page` of the manual folder in the browser.
std::string helpPageScript(const std::string& page);
// The script that opens the scripting definition in the script editor.
std::string scriptingDefinitionScript();

struct HelpPage {
    const char* action; // "setOpenManual", "setOpenManual1", .., "setOpenUpdateInfo", "setOpenTarnwick"
    const char* page;
};
// The menu's pages, in action order: setOpenManual .. setOpenManual29, then
// setOpenUpdateInfo and setOpenTarnwick.
const std::array<HelpPage, 32>& helpPages();

class HelpMenu : public platform::appkit::NibObject {
public:
    // Runs a script; SimpleRunAppleScript unless replaced.
    using ScriptRunner = std::function<int(const std::string&)>;
    explicit HelpMenu(ScriptRunner runner = {});

    // Menu items connect by action name ("setOpenManual7", "setOpenDownload", ...).
    void nibConnections(platform::appkit::NibConnections& c) override;

    // setOpenManual: is page 0, setOpenManual1: .. setOpenManual29: pages 1..29.
    // Returns the runner's status (-1 for a number out of range).
    int setOpenManual(int n = 0);
    int setOpenUpdateInfo();
    int setOpenTarnwick();
    int setOpenApplescript();
    // Opens a new update window (each starts its own version check); null
    // when the nib does not load (logged, with a beep).
    QWidget* setOpenDownload();
    void setIfHelpNotWork();
    void startAudioUnitHosting() {}
    void mainAudio() {}

private:
    int run(const std::string& script);
    ScriptRunner runner_;
};

} // namespace studio
