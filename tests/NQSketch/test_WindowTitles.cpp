// Windows the Window menu opens more than once: each shown window has a
// title of its own, so that a person (and a script) can tell them apart.
#include "NQSketch/BrainNoteWiring.h"

#include "platform/appkit/Window.h"
#include "studio/graphs/GraphWindowsWiring.h"
#include "studio/mixer/BezierView.h"
#include "studio/outputs/OutputsWiring.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/shell/WindowController.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"
#if VELM4_HAVE_SOUND
#include "NQDrawerSound/SoundWindows.h"
#endif
#include "tests/support/KeptValues.h"
#include "tests/support/ShownWindows.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace studio;

namespace {

// Titles of the shown windows, each with how many windows show it.
std::map<std::string, int> shownTitleCounts()
{
    std::map<std::string, int> titles;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !w->windowTitle().isEmpty())
            ++titles[w->windowTitle().toStdString()];
    return titles;
}

class WindowTitles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // What the bundle wires when it loads.
        setMixerWindowOpener([](platform::appkit::NibObject* owner) {
            registerMixerNibClasses();
            return BezierView::openMixerWindow(owner);
        });
        wireBSMixWindow();
        wireWaterfallWindow();
        wireGraphWindows();
        wireOutputs();
        wireBrainNoteWindows();
#if VELM4_HAVE_SOUND
        wireMediaWindows();
#endif
        // The preferences window's one-time titles are spent, as in a program
        // that has run a while.
        firstTimeOpenPreference = 0;
        closeAllWindowX = 0;
        menus = app.buildMenus(&menuOwner);
    }
    void TearDown() override { velmtest::closeShownWindows(20); }

    QAction* item(const QString& path) const
    {
        const QStringList names = path.split(QLatin1Char('/'));
        QList<QAction*> in;
        for (QMenu* m : menus)
            in << m->menuAction();
        QAction* found = nullptr;
        for (const QString& name : names) {
            found = nullptr;
            for (QAction* a : in)
                if (a->text() == name)
                    found = a;
            if (!found)
                return nullptr;
            in = found->menu() ? found->menu()->actions() : QList<QAction*>();
        }
        return found;
    }

    velm4test::KeptValues kept{firstTimeOpenPreference, closeAllWindowX, TabNX, numberPreferences};
    NQAppController app;
    QWidget menuOwner;
    QList<QMenu*> menus;
};

// Each item chosen twice shows two windows of its kind, "TITLE" and
// "TITLE 2", and no two shown windows share a title; a third opening after
// the first closed takes the free "TITLE" again. The Preferences window is
// one: its items asked again raise it on their tab.
TEST_F(WindowTitles, EachWindowOpenedTwiceHasATitleOfItsOwn)
{
    struct Case {
        const char* item;  // path in the Window menu
        const char* title; // the window's own title
        bool one = false;  // the Preferences window: asked again, it is raised
    };
    const Case cases[] = {
        {"Window/Raw Wave", "Raw Wave"},
        {"Window/Raw Wave in Front", "Raw Wave"},
        {"Window/Bar Graph", "Bar Graph"},
        {"Window/3D Waterfall", "Waterfall Window"},
        {"Window/BS Mix Waterfall in Front", "WaterfallBS Window"},
        {"Window/Brain Note", "Untitled"},
        {"Window/Brain Switch Mixer", "BS Mixer"},
        {"Window/Logo", "Logo"},
        {"Window/Cubic Tunnel", "Cubic Tunnel"},
        {"Window/Round Wave", "Round Wave"},
        {"Window/Round Wave B", "Round Wave B"},
        {"Window/Export Data", "Export Brain Data"},
        {"Window/Phone Link", "Phone Link"},
        {"Window/Preferences\u2026", "Preferences", true},
        {"Window/Preferences/Control Panel", "Control Panel", true},
        {"Window/Preferences/Device", "Device", true},
        {"Window/Preferences/Brain Rhythm", "Brain rhythm MIDI", true},
        {"Window/EEG Spectrum Setting", "Analyze", true},
        {"Window/Audio Monitor/Sound Raw Wave", "Sound Raw Wave"},
#if VELM4_HAVE_SOUND
        {"Window/Media Browser", "Media Browser"},
        {"Window/Video Mixer", "Video Mixer"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        QAction* a = item(QString::fromUtf8(c.item));
        ASSERT_NE(a, nullptr);
        const std::string title = c.title, second = title + " 2";
        for (int n = 0; n < 2; ++n) {
            a->trigger();
            QTest::qWait(20);
        }
        std::map<std::string, int> titles = shownTitleCounts();
        const auto shown = [&titles](const std::string& t) { return titles.count(t) ? titles.at(t) : 0; };
        EXPECT_EQ(shown(title), 1);
        EXPECT_EQ(shown(second), c.one ? 0 : 1);
        for (const auto& [t, count] : titles)
            EXPECT_EQ(count, 1) << "\"" << t << "\" is the title of " << count << " windows";
        // The first one closed, its title is free for the next.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle().toStdString() == title)
                w->close();
        QTest::qWait(20);
        a->trigger();
        QTest::qWait(20);
        titles = shownTitleCounts();
        EXPECT_EQ(shown(title), 1);
        EXPECT_EQ(shown(second), c.one ? 0 : 1);
        EXPECT_EQ(shown(title + " 3"), 0);
        velmtest::closeShownWindows(20);
    }
}

} // namespace
