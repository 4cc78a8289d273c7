#include "studio/shell/WindowController.h"

#include "platform/appkit/Nib.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/PasswordStore.h"
#include "NQSerialFFT/SetInternet.h"
#include "studio/shell/SetDisplay.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTest>

#include <string>
#include <thread>
#include <vector>

using namespace studio;
using platform::appkit::Rect;

namespace {

struct Opened {
    QPointer<QWidget> window;
    WindowController* controller = nullptr;
};

class PreferencesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        TabNX = 0;
        setWframeCotrolPreferenceX = 0;
        OpenPreference = ShowWindowPreference = numberPreferences = numberPreferencesZZ = 0;
        for (int k = 0; k < 256; ++k)
            numberPreferencesX[k] = numberPreferencesClose[k] = 0;
        smallWindowNeedClose = closeAllWindowX = 0;
        firstTimeOpenPreference = 1;
        WindowController::scriptRunner = nullptr;
    }
    void TearDown() override
    {
        for (auto& o : opened)
            if (o.window)
                o.window->close();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return std::all_of(opened.begin(), opened.end(), [](const Opened& o) { return o.window.isNull(); }); },
            60000));
        WindowController::scriptRunner = nullptr;
    }

    Opened open(int tab)
    {
        WindowController::sharedWindowController()->setTabN(tab);
        Opened o;
        o.window = platform::appkit::loadNibNamed("Preferences", nullptr);
        EXPECT_TRUE(o.window);
        if (o.window)
            o.controller = dynamic_cast<WindowController*>(o.window->findChild<QObject*>("WindowController"));
        EXPECT_TRUE(o.controller);
        opened.push_back(o);
        return o;
    }

    static void closeAndWait(Opened& o)
    {
        o.controller->closeXWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return o.window.isNull(); }, 60000));
    }

    std::vector<Opened> opened;
};

TEST_F(PreferencesWindow, OpeningTabsTitlesAndLevels)
{
    firstTimeOpenPreference = 0;
    const struct {
        int tab;
        const char* title;
        int shownTab; // tab whose pane was asked for, 0 for none
        bool floating;
    } cases[] = {
        {0, "Preferences", 1, false},     {1, "Control Panel", 1, true}, {2, "PreSet", 2, false},
        {3, "Device", 3, false},          {4, "Analyze", 4, false},      {5, "Display", 5, false},
        {6, "Internet", 6, false},        {7, "Brain peak MIDI", 7, false},
        {8, "Brain rhythm MIDI", 8, false}, {9, "MIDI", 0, false},       {-1, "MIDI", 0, false},
    };
    for (const auto& c : cases) {
        Opened o = open(c.tab);
        ASSERT_TRUE(o.controller);
        EXPECT_EQ(o.window->windowTitle().toStdString(), c.title) << c.tab;
        EXPECT_EQ(o.controller->tabViewItemidentifierValue(), c.shownTab) << c.tab;
        EXPECT_EQ(platform::appkit::isStatusLevel(o.window), c.floating) << c.tab;
        EXPECT_EQ(TabNX, 0);
        EXPECT_EQ(ShowWindowPreference, 1);
        closeAndWait(o);
    }
}

TEST_F(PreferencesWindow, FirstTimeAndCloseAllTitles)
{
    Opened first = open(3);
    EXPECT_EQ(first.window->windowTitle(), "Preferences"); // first opening in the process
    Opened second = open(3);
    EXPECT_EQ(second.window->windowTitle(), "Device");

    closeAllWindowX = 1;
    Opened afterCloseAll = open(6);
    EXPECT_EQ(afterCloseAll.window->windowTitle(), "Control Panel");
    EXPECT_EQ(closeAllWindowX, 0);
    Opened next = open(6);
    EXPECT_EQ(next.window->windowTitle(), "Internet");

    // The first-time rule wins over close-all, and both flags are used up.
    // (The first window is closed: beside it, shown, the title would be
    // "Preferences 2".)
    first.window->close();
    firstTimeOpenPreference = 1;
    closeAllWindowX = 1;
    Opened both = open(2);
    EXPECT_EQ(both.window->windowTitle(), "Preferences");
    EXPECT_EQ(closeAllWindowX, 0);
    EXPECT_EQ(firstTimeOpenPreference, 0);
}

TEST_F(PreferencesWindow, PanesLoadLazilyAndStay)
{
    firstTimeOpenPreference = 0;
    Opened o = open(1);
    EXPECT_EQ(o.controller->paneView(5), nullptr);
    QTabWidget* tabs = o.controller->tabView();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 8);

    tabs->setCurrentIndex(4); // "Display"
    QPointer<QWidget> pane = o.controller->paneView(5);
    ASSERT_TRUE(pane);
    EXPECT_TRUE(dynamic_cast<SetDisplay*>(pane.data()));
    EXPECT_TRUE(tabs->widget(4)->isAncestorOf(pane));
    EXPECT_EQ(o.controller->tabViewItemidentifierValue(), 5);

    // A pane whose nib is missing leaves the tab as it was, is recorded, and
    // is tried again on the next visit.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(o.controller->paneView(2), nullptr);
    EXPECT_EQ(o.controller->tabViewItemidentifierValue(), 2);

    tabs->setCurrentIndex(4);
    EXPECT_EQ(o.controller->paneView(5), pane.data()); // kept, not rebuilt

    closeAndWait(o);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.isNull(); }, 60000)); // the panes go with their window
}

// At the window's own frame the wide panes are shown whole across: no
// control (the MIDI panes' "Simple Setup" button, the Device pane's port
// boxes, the Display pane's colour rows) lies past the right edge.
TEST_F(PreferencesWindow, WidePanesFitTheWidthOfTheWindow)
{
    Opened o = open(1);
    QTabWidget* tabs = o.controller->tabView();
    ASSERT_TRUE(tabs);
    o.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(o.window));
    const QStringList panes{"Device", "Analyze", "Display", "Brain peak MIDI", "Brain rhythm MIDI"};
    for (const QString& title : panes) {
        int i = 0;
        while (i < tabs->count() && tabs->tabText(i) != title)
            ++i;
        ASSERT_LT(i, tabs->count()) << title.toStdString();
        tabs->setCurrentIndex(i);
        QWidget* pane = o.controller->paneView(i + 1);
        ASSERT_TRUE(pane) << title.toStdString();
        QTest::qWait(20);
        auto* area = qobject_cast<QScrollArea*>(pane->parentWidget() ? pane->parentWidget()->parentWidget() : nullptr);
        ASSERT_TRUE(area);
        EXPECT_LE(pane->minimumSizeHint().width(), area->viewport()->width()) << title.toStdString();
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << title.toStdString();
    }
}

TEST_F(PreferencesWindow, SlotsAreReusedAndNeverNegative)
{
    Opened a = open(2), b = open(2), c = open(2);
    EXPECT_EQ(a.controller->getTheWindowNumber(a.window), 1);
    EXPECT_EQ(b.controller->getTheWindowNumber(b.window), 2);
    EXPECT_EQ(c.controller->getTheWindowNumber(c.window), 3);
    EXPECT_EQ(OpenPreference, 3);

    closeAndWait(b);
    EXPECT_EQ(OpenPreference, 2);
    EXPECT_EQ(ShowWindowPreference, 0);
    Opened d = open(2);
    EXPECT_EQ(numberPreferences, 2);
    EXPECT_EQ(d.controller->getTheWindowNumber(d.window), 2);

    closeAndWait(a);
    closeAndWait(c);
    closeAndWait(d);
    EXPECT_EQ(numberPreferences, 0);
    EXPECT_EQ(OpenPreference, 0);

    numberPreferencesZZ = 255; // no free slot left
    for (int k = 0; k < 256; ++k)
        numberPreferencesClose[k] = 0;
    Opened e = open(2);
    EXPECT_EQ(numberPreferences, 255);
}

TEST_F(PreferencesWindow, FrameIsAppliedOnceAndKeptOnMoveAndResize)
{
    const Rect frame{150, 120, 700, 450};
    WindowController::sharedWindowController()->setWframe(frame);
    Opened o = open(0); // the full window
    ASSERT_TRUE(QTest::qWaitForWindowExposed(o.window));
    (void)QTest::qWaitFor([&] { return platform::appkit::frameOf(o.window) == frame; }, 60000);
    ASSERT_EQ(platform::appkit::frameOf(o.window), frame);
    EXPECT_EQ(setWframeCotrolPreferenceX, 0);

    o.window->move(200, 160);
    (void)QTest::qWaitFor([&] { return boundsPreference.x == 200.0f; }, 60000);
    ASSERT_EQ(boundsPreference.x, 200.0f);
    o.window->resize(720, 460);
    (void)QTest::qWaitFor([&] { return boundsPreference.width == 720.0f; }, 60000);
    ASSERT_EQ(boundsPreference.width, 720.0f);
    EXPECT_EQ(boundsPreference.height, 460.0f);

    Opened next = open(2); // not given a frame: keeps its nib's
    EXPECT_NE(platform::appkit::frameOf(next.window), frame);
}

// The control panel, preset and internet tabs open from the menu as strips:
// moving or resizing one leaves the full window's frame, which the settings
// keep, as it was.
TEST_F(PreferencesWindow, AStripLeavesTheFullWindowsFrame)
{
    const Rect full{150, 120, 700, 450};
    Opened o = open(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(o.window));
    platform::appkit::setFrame(o.window, full);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boundsPreference == full; }, 60000));

    for (int tab : {1, 2, 6}) {
        const Rect strip{100, 577, 789, 58};
        WindowController::sharedWindowController()->setWframe(strip);
        Opened s = open(tab);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s.window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return platform::appkit::frameOf(s.window) == strip; }, 60000)) << tab;
        s.window->move(220, 260);
        s.window->resize(600, 90);
        // The window's delegate hears its move and resize as they arrive.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const Rect now = platform::appkit::frameOf(s.window);
                return now.x == 220.0f && now.width == 600.0f;
            },
            60000));
        EXPECT_EQ(boundsPreference, full) << tab;
        closeAndWait(s);
    }
    o.window->resize(720, 460);
    EXPECT_TRUE(QTest::qWaitFor([&] { return boundsPreference.width == 720.0f; }, 60000));
}

// Preferences ▸ Internet opens as a strip 72 points high: a note about a
// relay password is in its visible part, not below it where no one looks.
TEST_F(PreferencesWindow, InternetStripShowsThePasswordNote)
{
    platform::net::PasswordStore::shared().setBackend(nullptr);
    SetInternet& relay = SetInternet::sharedSetInternet();
    const std::vector<std::string> before = relay.settingsTexts();
    std::vector<std::string> texts = before;
    texts[4] = "http://velm@127.0.0.1:1/relay/"; // a user, and no password known
    relay.restoreSettingsTexts(texts);
    ASSERT_FALSE(relay.controls().downloadPasswordNote.empty());

    const Rect strip{100, 644, 789, 72};
    WindowController::sharedWindowController()->setWframe(strip);
    Opened s = open(6);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.window));
    // A strip still: the note may make it taller, never a full window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform::appkit::frameOf(s.window).width == strip.width; }, 60000));
    QWidget* pane = s.controller->paneView(6);
    ASSERT_TRUE(pane);
    auto* note = pane->findChild<QLabel*>("downloadPasswordNote");
    auto* area = qobject_cast<QScrollArea*>(pane->parentWidget() ? pane->parentWidget()->parentWidget() : nullptr);
    ASSERT_TRUE(note && area);
    // Inside the scroll area's view and inside the window, whose frame cuts
    // what lies below it.
    const auto inView = [&] { return QRect(note->mapTo(area->viewport(), QPoint(0, 0)), note->size()); };
    const auto inWindow = [&] { return QRect(note->mapTo(s.window, QPoint(0, 0)), note->size()); };
    const bool seen = QTest::qWaitFor(
        [&] {
            return note->isVisible() && !note->text().isEmpty() && area->viewport()->rect().contains(inView()) &&
                   s.window->rect().contains(inWindow());
        },
        60000);
    EXPECT_TRUE(seen) << "note at " << inWindow().y() << ".." << inWindow().bottom() << ", window shows 0.."
                      << s.window->height();
    EXPECT_TRUE(note->text().contains("No password is known for velm")) << note->text().toStdString();
    EXPECT_LT(s.window->height(), 200);
    relay.restoreSettingsTexts(before);
}

// Where a label's text does not fit the place it got (wrapped: its height for
// its width; in one line: its width and the font's height), or lies outside
// the part of the window that shows its pane; empty when all fit.
std::string cutTexts(QWidget* window, QWidget* pane)
{
    std::string cut;
    auto* area = qobject_cast<QScrollArea*>(pane->parentWidget() ? pane->parentWidget()->parentWidget() : nullptr);
    if (!area)
        return "the pane has no scroll area";
    if (area->horizontalScrollBar()->isVisible())
        cut += "the pane scrolls sideways; ";
    const QRect viewport(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
    const QRect shown = viewport & window->rect();
    for (QLabel* l : pane->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(pane) || l->text().isEmpty())
            continue;
        const QRect text = l->contentsRect();
        const QFontMetrics fm = l->fontMetrics();
        const QString plain = l->textFormat() == Qt::RichText ? QString() : l->text();
        const int needH = l->wordWrap() ? l->heightForWidth(l->width()) - (l->height() - text.height())
                                        : fm.boundingRect(plain).height();
        const int needW = l->wordWrap() ? 0 : fm.horizontalAdvance(plain);
        const QRect at(l->mapTo(window, text.topLeft()), text.size());
        std::string what;
        if (needH > text.height())
            what += "needs " + std::to_string(needH) + " high, has " + std::to_string(text.height()) + "; ";
        if (needW > text.width())
            what += "needs " + std::to_string(needW) + " wide, has " + std::to_string(text.width()) + "; ";
        // Across, every text lies within the pane's view; down, the notes
        // that head the pane do (the rest is reached by scrolling).
        if (at.left() < shown.left() || at.right() > shown.right())
            what += "at x " + std::to_string(at.x()) + ".." + std::to_string(at.right()) + " of " +
                    std::to_string(shown.x()) + ".." + std::to_string(shown.right()) + " shown; ";
        if (l->objectName().endsWith(QLatin1String("PasswordNote")) && (at.top() < shown.top() || at.bottom() > shown.bottom()))
            what += "at y " + std::to_string(at.y()) + ".." + std::to_string(at.bottom()) + " of " +
                    std::to_string(shown.y()) + ".." + std::to_string(shown.bottom()) + " shown; ";
        if (!what.empty())
            cut += "\"" + l->text().left(40).toStdString() + "\": " + what;
    }
    return cut;
}

// A strip shows every text of its pane whole: the Internet strip with both
// password notes two lines long, and the Device tab's comments, at the
// default font and at larger ones, up to 4 points more.
TEST_F(PreferencesWindow, StripsShowTheirTextsWhole)
{
    platform::net::PasswordStore::shared().setBackend(nullptr);
    SetInternet& relay = SetInternet::sharedSetInternet();
    const std::vector<std::string> before = relay.settingsTexts();
    std::vector<std::string> texts = before;
    texts[0] = "ftp://uploads.example-relay-station.org/brain/";
    texts[1] = "velm-user-with-a-long-name";
    texts[4] = "http://velm-user-with-a-long-name@downloads.example-relay-station.org:8080/relay/";
    relay.restoreSettingsTexts(texts);
    ASSERT_FALSE(relay.controls().uploadPasswordNote.empty());
    ASSERT_FALSE(relay.controls().downloadPasswordNote.empty());
    const QFont font = QApplication::font();
    struct Case {
        int tab;
        Rect frame;
        const char* kind; // the device kind chosen on the Device tab
    };
    for (const int points : {0, 1, 2, 4}) {
        QFont larger = font;
        larger.setPointSizeF(font.pointSizeF() + points);
        QApplication::setFont(larger);
        for (const Case c : {Case{6, {100, 644, 789, 72}, nullptr}, Case{3, {200, 300, 789, 515}, "setDeviceSelectCell0"},
                             Case{3, {200, 300, 789, 515}, "setDeviceSelectCell1"},
                             Case{3, {200, 300, 789, 515}, "setDeviceSelectCell2"}}) {
            SCOPED_TRACE(testing::Message() << "tab " << c.tab << ", font " << larger.pointSizeF() << ", "
                                            << (c.kind ? c.kind : ""));
            WindowController::sharedWindowController()->setWframe(c.frame);
            Opened s = open(c.tab);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(s.window));
            QWidget* pane = s.controller->paneView(c.tab);
            ASSERT_TRUE(pane);
            if (c.kind) {
                auto* kind = pane->findChild<QAbstractButton*>(c.kind);
                ASSERT_TRUE(kind) << c.kind;
                kind->click();
            }
            // Laid out for the kind chosen; the strip may grow for its texts,
            // and takes its time doing so.
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QTest::qWait(100);
            std::string cut;
            QTest::qWaitFor([&] { return (cut = cutTexts(s.window, pane)).empty(); }, 3000);
            EXPECT_EQ(cut, "");
            if (c.tab == 6) {
                const auto* notes = pane->findChild<QLabel*>("downloadPasswordNote");
                ASSERT_TRUE(notes);
                EXPECT_GE(notes->height(), 2 * notes->fontMetrics().lineSpacing()) << "two lines long";
            }
            if (c.kind)
                pane->findChild<QAbstractButton*>("setDeviceSelectCell0")->click();
            closeAndWait(opened.back());
        }
    }
    QApplication::setFont(font);
    relay.restoreSettingsTexts(before);
}

// The other tabs open from the menu as the full window: a frame the user
// gives one is the frame the settings keep; the frame it opens at is not.
TEST_F(PreferencesWindow, AFullSizeTabKeepsItsFrame)
{
    for (int tab : {3, 4, 5, 7, 8}) {
        const Rect kept{430, 0, 789, 495}, opening{200, 300, 789, 515};
        boundsPreference = kept;
        WindowController::sharedWindowController()->setWframe(opening);
        Opened o = open(tab);
        EXPECT_EQ(boundsPreference, kept) << tab;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(o.window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return platform::appkit::frameOf(o.window) == opening; }, 60000)) << tab;
        o.window->move(500, 200 + tab);
        o.window->resize(800, 600);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const Rect now = platform::appkit::frameOf(o.window);
                return now.x == 500.0f && now.width == 800.0f && now.height == 600.0f;
            },
            60000))
            << tab;
        const Rect moved = platform::appkit::frameOf(o.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return boundsPreference == moved; }, 60000))
            << tab << ": kept " << boundsPreference.x << "," << boundsPreference.y << " " << boundsPreference.width
            << "x" << boundsPreference.height;
        closeAndWait(o);
    }
}

TEST_F(PreferencesWindow, CloseNotificationClosesEveryOpenWindow)
{
    Opened a = open(2), b = open(4);
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName(
        "PreferenceCloseWindowNotification");
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.window.isNull() && b.window.isNull(); }, 60000));
    EXPECT_EQ(OpenPreference, 0);
    EXPECT_EQ(platform::foundation::NotificationCenter::defaultCenter().observerCount(
                  "PreferenceCloseWindowNotification"),
              0);
}

TEST_F(PreferencesWindow, CloseNotificationFromThePatchThreadClosesOnTheMainThread)
{
    Opened o = open(2);
    std::thread patch([] {
        platform::foundation::NotificationCenter::defaultCenter().postNotificationName(
            "PreferenceCloseWindowNotification");
    });
    patch.join();
    // Handed over, not closed from the posting thread.
    EXPECT_FALSE(o.window.isNull());
    EXPECT_EQ(OpenPreference, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return o.window.isNull(); }, 60000));
    EXPECT_EQ(OpenPreference, 0);
}

TEST_F(PreferencesWindow, SmallWindowBoxRunsTheCloseScriptOnce)
{
    std::vector<std::string> scripts;
    WindowController::scriptRunner = [&](const std::string& s) {
        scripts.push_back(s);
        return -50;
    };
    Opened o = open(7);
    EXPECT_TRUE(scripts.empty()); // opening alone runs no script
    TabNX = 7;
    auto* box = o.window->findChild<QCheckBox*>("setSmallWindow");
    ASSERT_TRUE(box);
    box->click();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], "tell application \"VELM4\"\ntry\nclose the window \"Brain peak MIDI\"\nend try\nend tell");
    EXPECT_EQ(smallWindowNeedClose, 0);
    EXPECT_EQ(o.window->windowTitle(), "Brain peak MIDI");
    box->click(); // off: plain title, no script
    EXPECT_EQ(o.window->windowTitle(), "Preferences");
    EXPECT_EQ(scripts.size(), 1u);
    TabNX = 0;
}

} // namespace
