/*
 * Turns help menu actions into script texts and hands them to a replaceable runner. One page table
 * drives both the action names the menu connects and the numbered open methods, so both routes
 * build the same script for a page. The update window and the hint do not use scripts: one is
 * loaded from a nib, the other is an alert panel.
 */
#include "studio/shell/HelpMenu.h"

#include "platform/appkit/Alert.h"
#include "studio/shell/AppleScript.h"
#include "studio/shell/NQDownload.h"

#include <QString>

namespace studio {

namespace appkit = platform::appkit;

// The page name is appended directly to the folder, which already ends in its separator:
// "BarGraph.html" gives ":Applications:VELM4:VELM4manual:BarGraph.html". The line breaks matter,
// since they separate the script's statements.
std::string helpPageScript(const std::string& page)
{
    return std::string("tell application \"Safari\"\nactivate\nset volNameB to \"") + kManualFolder + page
        + "\"\nopen the file volNameB\nend tell";
}

std::string scriptingDefinitionScript()
{
    return "tell application \"Script Editor\"\nactivate\nset volNameB to \":Applications:VELM4:VELM4.sdef\"\n"
           "open the file volNameB\nend tell";
}

// The order is part of the contract: entry n belongs to manual number n for 0..29, and the two
// named pages are read at fixed indexes 30 and 31. Inserting a page in the middle would shift the
// later ones to wrong numbers.
const std::array<HelpPage, 32>& helpPages()
{
    static const std::array<HelpPage, 32> pages{{
        {"setOpenManual", "IndexPage.html"},
        {"setOpenManual1", "Installation.html"},
        {"setOpenManual2", "Start.html"},
        {"setOpenManual3", "PlayMIDI.html"},
        {"setOpenManual4", "Menu.html"},
        {"setOpenManual5", "Preferences.html"},
        {"setOpenManual6", "Rawwave.html"},
        {"setOpenManual7", "BarGraph.html"},
        {"setOpenManual8", "WaterFall.html"},
        {"setOpenManual9", "WaterFallBSMixer.html"},
        {"setOpenManual10", "EEGNeuro.html"},
        {"setOpenManual11", "NewBrainNote.html"},
        {"setOpenManual12", "PlayAVwithBrainwave.html"},
        {"setOpenManual13", "SelectAV.html"},
        {"setOpenManual14", "BSmixer.html"},
        {"setOpenManual15", "iPhoneServer.html"},
        {"setOpenManual16", "SoundMonitor.html"},
        {"setOpenManual17", "Hoverlune.html"},
        {"setOpenManual18", "DistributedLevel.html"},
        {"setOpenManual19", "SimplePeakMIDI.html"},
        {"setOpenManual20", "FrontRawwave.html"},
        {"setOpenManual21", "BrainSWinspector.html"},
        {"setOpenManual22", "Export.html"},
        {"setOpenManual23", "QCVELMplugin.html"},
        {"setOpenManual24", "AUVELMplugin.html"},
        {"setOpenManual25", "PatchExternal.html"},
        {"setOpenManual26", "Applescript.html"},
        {"setOpenManual27", "Specification.html"},
        {"setOpenManual28", "Electrode.html"},
        {"setOpenManual29", "Speed.html"},
        {"setOpenUpdateInfo", "VELM4mUpdate.html"},
        {"setOpenTarnwick", "VELM4mTarnwick.html"},
    }};
    return pages;
}

HelpMenu::HelpMenu(ScriptRunner runner)
    : runner_(std::move(runner))
{
}

int HelpMenu::run(const std::string& script)
{
    // An empty runner falls back to SimpleRunAppleScript, so a replacement given to the
    // constructor receives every script this class builds.
    return runner_ ? runner_(script) : SimpleRunAppleScript(script);
}

void HelpMenu::nibConnections(appkit::NibConnections& c)
{
    for (const HelpPage& p : helpPages()) {
        const std::string page = p.page;
        // The handler keeps its own copy of the page name but only a plain pointer to this menu,
        // so the menu must outlive the connections.
        c.action(QString::fromLatin1(p.action), [this, page](QObject*) { run(helpPageScript(page)); });
    }
    c.action("setOpenApplescript", [this](QObject*) { setOpenApplescript(); });
    c.action("setOpenDownload", [this](QObject*) { setOpenDownload(); });
    c.action("setIfHelpNotWork", [this](QObject*) { setIfHelpNotWork(); });
    c.action("startAudioUnitHosting", [this](QObject*) { startAudioUnitHosting(); });
}

int HelpMenu::setOpenManual(int n)
{
    // The limit is 29 although the table has 32 entries, because the last two pages have methods
    // of their own. The check also keeps the index conversion below from seeing a negative number.
    if (n < 0 || n > 29)
        return -1;
    return run(helpPageScript(helpPages()[static_cast<size_t>(n)].page));
}

int HelpMenu::setOpenUpdateInfo() { return run(helpPageScript(helpPages()[30].page)); }

int HelpMenu::setOpenTarnwick() { return run(helpPageScript(helpPages()[31].page)); }

int HelpMenu::setOpenApplescript() { return run(scriptingDefinitionScript()); }

QWidget* HelpMenu::setOpenDownload()
{
    // Registered before loading, so that the loader knows the class by the time it reads the nib.
    NQDownload::registerNibClass();
    return appkit::loadNibNamed(QStringLiteral("NQDownload"), this);
}

void HelpMenu::setIfHelpNotWork()
{
    appkit::runAlertPanel(QStringLiteral("If Help isn't working"),
                          QStringLiteral("1: Disconnect external drive. \n 2: VELM4 application folder need to be "
                                         "inside of Applications folder that is in the primary hard drive (root "
                                         "drive)"),
                          QStringLiteral("OK"), QString());
}

} // namespace studio
