// The preferences window: one window with eight tabs, each showing a pane
// that lives in a nib of its own and is loaded the first time its tab is
// chosen. The same window is the floating "Control Panel" on tab 1.
#pragma once

#include "platform/appkit/Nib.h"
#include "platform/appkit/Window.h"

#include <QPointer>

#include <functional>
#include <string>

class QAbstractButton;
class QLabel;
class QTabWidget;

namespace studio {

class SubViewController;

// Process-wide state of the preferences windows (main thread only).
extern int TabNX;                               // tab for the next opening, 0..8
extern platform::appkit::Rect NQpreferenceX;    // frame for the next opening
extern int setWframeCotrolPreferenceX;          // 1 while NQpreferenceX waits
extern platform::appkit::Rect boundsPreference; // the full window's last frame; saved with the settings
extern int OpenPreference;                      // preferences windows open
extern int ShowWindowPreference;                // 1 after one opened, 0 after one closed
extern int numberPreferences;                   // slot of the window shown last, 0..255
extern int numberPreferencesZZ;                 // highest slot handed out
extern int numberPreferencesX[256];             // window number per slot
extern int numberPreferencesClose[256];         // 1: slot free for reuse
extern int smallWindowNeedClose;
extern int closeAllWindowX;
extern int firstTimeOpenPreference;
extern int XpositionPreferenceX, YpositionPreferenceX, WsizePreferenceX, HsizePreferenceX;

// Makes the shell's classes known to the nib loader (WindowController,
// SubViewController panes' classes SetDisplay, TextFormattingView, SetOthers).
// Idempotent; call before loading the "Preferences" nib.
void registerShellNibClasses();

class WindowController : public platform::appkit::WindowControllerBase, public platform::appkit::NibObject {
public:
    explicit WindowController(QObject* parent = nullptr);
    ~WindowController() override;

    // A window-less instance for callers that only reach the shared state.
    static WindowController* sharedWindowController();

    // Runs the close script of small-mode titling; returns the script status.
    // Unset: the script runner's gate is off and nothing runs.
    static std::function<int(const std::string& script)> scriptRunner;

    // The preferences window shown last that is still shown, or null.
    static WindowController* shownPreferences();
    // A load shows what it brings in this window rather than in another:
    // the tab (1..8, else the one shown stays), and as the full window at
    // `frame` when one is given (a strip becomes the full window too when
    // the tab is not one of the strips).
    void showAgain(int tab, const platform::appkit::Rect* frame);
    // Closes every other preferences window shown (a load leaves one).
    void closeOtherPreferences();
    // Loads the pane of tab 1..8 into its page without showing that tab;
    // false when it did not load.
    bool setUpPane(int tab);

    void initAllRect();
    void setTabN(int n);
    void setWframe(const platform::appkit::Rect& r);

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    // Tab view delegate: loads and shows the pane of the chosen tab.
    void tabViewDidSelectTabViewItem(int index);
    QWidget* viewFromNibWithName(const QString& nibName);

    void showTheWindow(QWidget* window) override;
    int getTheWindowNumber(QWidget* window) const;
    void closeTheWindow(QWidget* window) override;
    void closeXWindow() override;
    void PreferenceCloseWindowX();

    void windowWillClose(QWidget* window) override;
    void windowDidMove(QWidget* window) override;
    void windowDidResize(QWidget* window) override;

    void SmallWindow(QObject* sender);
    void setSmallWindow(int n);
    void setSmallWindowX(int n);
    void setTheWindow(int n);
    void setTheXWindow(QWidget* w, int small);

    QLabel* textField() const { return displayTextHere; }
    QLabel* textFieldB() const { return displayTextHereB; }
    QWidget* pWindowX() const { return pWindow; }
    QTabWidget* tabView() const { return multipleNibTabView; }
    int tabViewItemidentifierValue() const { return tabViewItemidentifier; }
    // The loaded pane of tab 1..8, or null.
    QWidget* paneView(int tab) const;

    void XpositionX(int v) { XpositionPreferenceX = v; }
    void YpositionX(int v) { YpositionPreferenceX = v; }
    void WsizeX(int v) { WsizePreferenceX = v; }
    void HsizeX(int v) { HsizePreferenceX = v; }

private:
    // Loads the pane of the tab page at index (of tab 1..8) into it once.
    bool installPane(int index);

    // Outlets: objects of the window's nib, which also owns this controller.
    QLabel* displayTextHere = nullptr;
    QLabel* displayTextHereB = nullptr;
    QTabWidget* multipleNibTabView = nullptr;
    QAbstractButton* setSmallWindowBox = nullptr; // the nib's "setSmallWindow"
    QObject* menuItem_New = nullptr;
    QWidget* pWindow = nullptr;
    QPointer<QWidget> paneViews[8]; // _enterTextNibView .. _setMIDIbandView
    int tabViewItemidentifier = 0;
    bool observing_ = false;
    // Opened from the menu on a tab that shows as a strip (control panel,
    // preset, internet): its frame is never the full window's that the
    // settings keep.
    bool strip_ = false;
    // The frame the window opened at, and whether it has moved or resized
    // since: only such a change is the full window's frame to keep.
    bool opening_ = true;
    bool moved_ = false;
    platform::appkit::Rect openedAt_{};
    void keepFrame();
};

} // namespace studio
