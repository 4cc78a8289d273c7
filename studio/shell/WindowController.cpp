#include "studio/shell/WindowController.h"

#include "NQSerialFFT/TransportPanel.h"
#include "studio/shell/AppleScript.h"

#include "platform/appkit/Controls.h"
#include "platform/appkit/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "NQSerialFFT/InternetPane/SetInternetView.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/SetFFTController.h"
#include "studio/shell/SetPortView.h"
#include "studio/shell/SetOthers.h"
#include "studio/shell/SubViewController.h"
#include "studio/shell/TextFormattingView.h"
#include "studio/shell/WindowOpeners.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace studio {

using platform::appkit::Rect;

int TabNX = 0;
Rect NQpreferenceX;
int setWframeCotrolPreferenceX = 0;
// Until a full window moves, the frame its nib gives it.
Rect boundsPreference{430, 0, 789, 495};
int OpenPreference = 0;
int ShowWindowPreference = 0;
int numberPreferences = 0;
int numberPreferencesZZ = 0;
int numberPreferencesX[256] = {};
int numberPreferencesClose[256] = {};
int smallWindowNeedClose = 0;
int closeAllWindowX = 0;
int firstTimeOpenPreference = 1;
int XpositionPreferenceX = 430, YpositionPreferenceX = 0, WsizePreferenceX = 789, HsizePreferenceX = 495;

std::function<int(const std::string&)> WindowController::scriptRunner;

namespace {

bool initF = true;

struct Tab {
    const char* nib;
    const char* smallTitle;
};
// Tabs "1".."8".
constexpr Tab tabs[8] = {
    {"EnterText", "Control Panel"}, {"SetPreSet", "PreSet"},         {"SetPort", "Device"},
    {"SetFFT", "Analyze"},          {"SetDisplay", "Display"},       {"SetInternet", "Internet"},
    {"SetMIDI", "Brain peak MIDI"}, {"SetMIDIband", "Brain rhythm MIDI"},
};

const char* smallTitleOf(int tab)
{
    if (tab == 0)
        return "Preferences";
    if (tab >= 1 && tab <= 8)
        return tabs[tab - 1].smallTitle;
    return "MIDI";
}

// The tab number ("1".."8") of a tab view page: its "identifier" property.
int identifierOf(QWidget* page)
{
    if (!page)
        return 0;
    bool ok = false;
    const int n = page->property("identifier").toString().toInt(&ok);
    return ok ? n : 0;
}

const char* const closeNotification = "PreferenceCloseWindowNotification";

bool isStripTab(int tab) { return tab == 1 || tab == 2 || tab == 6; }

// Every preferences window's controller, in the order they opened.
std::vector<QPointer<WindowController>>& openedControllers()
{
    static std::vector<QPointer<WindowController>> opened;
    return opened;
}

} // namespace

WindowController* WindowController::shownPreferences()
{
    auto& opened = openedControllers();
    opened.erase(std::remove_if(opened.begin(), opened.end(), [](const auto& c) { return !c; }), opened.end());
    for (auto it = opened.rbegin(); it != opened.rend(); ++it)
        if ((*it)->pWindow && (*it)->pWindow->isVisible())
            return *it;
    return nullptr;
}

void WindowController::closeOtherPreferences()
{
    // Copied first: a closing window's controller may leave the list.
    const std::vector<QPointer<WindowController>> opened = openedControllers();
    for (const QPointer<WindowController>& c : opened)
        if (c && c != this && c->pWindow && c->pWindow->isVisible())
            c->closeTheWindow(c->pWindow);
}

void WindowController::showAgain(int tab, const Rect* frame)
{
    if (!pWindow)
        return;
    if (multipleNibTabView && tab >= 1 && tab <= 8) {
        for (int i = 0; i < multipleNibTabView->count(); ++i) {
            if (identifierOf(multipleNibTabView->widget(i)) != tab)
                continue;
            if (multipleNibTabView->currentIndex() == i)
                tabViewDidSelectTabViewItem(i);
            else
                multipleNibTabView->setCurrentIndex(i);
            break;
        }
    }
    const bool becomesFull = strip_ && (frame || (tab >= 1 && tab <= 8 && !isStripTab(tab)));
    if (becomesFull) {
        strip_ = false;
        platform::appkit::setStatusLevel(pWindow, false);
        pWindow->setWindowTitle(QStringLiteral("Preferences"));
    }
    if (frame)
        platform::appkit::setFrame(pWindow, *frame);
    else if (becomesFull)
        platform::appkit::setFrame(pWindow, boundsPreference);
    platform::appkit::showWindow(pWindow);
}

void registerShellNibClasses()
{
    using platform::appkit::registerNibClass;
    registerNibClass("WindowController", [](QWidget* parent) -> QObject* { return new WindowController(parent); });
    registerNibClass<SetDisplay>("SetDisplay");
    registerSetFFTNibClass();
    registerSetPortViewNibClass();
    registerNibClass<TextFormattingView>("TextFormattingView");
    registerNibClass<SetOthers>("SetOthers");
    registerNibClass<platform::appkit::ColorWell>("ColorWell");
    registerSetInternetNibClass();
    registerTransportPanelNibClass();
    // The window takes a frame handed before it opens (screen layouts, documents).
    registerWindowFrameSetter(QStringLiteral("Preferences"),
                              [](const Rect& r) { WindowController::sharedWindowController()->setWframe(r); });
}

// Loading the library makes the classes known, so a nib can name them even
// before anyone calls registerShellNibClasses().
[[maybe_unused]] static const bool shellClassesRegistered = (registerShellNibClasses(), true);

WindowController::WindowController(QObject* parent)
    : WindowControllerBase(parent)
{
    initAllRect();
}

WindowController::~WindowController()
{
    if (observing_)
        platform::foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
    std::printf("dealloc\n");
    std::fflush(stdout);
}

WindowController* WindowController::sharedWindowController()
{
    static WindowController* shared = new WindowController;
    return shared;
}

void WindowController::initAllRect()
{
    if (initF) {
        initF = false;
        for (int& c : numberPreferencesClose)
            c = 0;
    }
}

void WindowController::setTabN(int n)
{
    TabNX = n;
}

void WindowController::setWframe(const Rect& r)
{
    NQpreferenceX = r;
    setWframeCotrolPreferenceX = 1;
}

void WindowController::nibConnections(platform::appkit::NibConnections& c)
{
    c.outlet("displayTextHere", displayTextHere);
    c.outlet("displayTextHereB", displayTextHereB);
    c.outlet("multipleNibTabView", multipleNibTabView);
    c.outlet("setSmallWindow", setSmallWindowBox);
    c.outlet("menuItem_New", menuItem_New);
    c.outlet("pWindow", pWindow);
    c.action("SmallWindow", [this](QObject* sender) { SmallWindow(sender); });
}

void WindowController::awakeFromNib()
{
    // The control panel, preset and internet tabs open as strips of their
    // own size; every other tab opens as the full window.
    strip_ = isStripTab(TabNX);
    openedControllers().push_back(this);
    // The nib makes this controller the delegate of the window and tab view.
    watchWindow(pWindow);
    if (multipleNibTabView)
        QObject::connect(multipleNibTabView, &QTabWidget::currentChanged, this,
                         [this](int index) { tabViewDidSelectTabViewItem(index); });

    OpenPreference += 1;
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    QPointer<WindowController> self(this);
    center.addObserver(
        closeNotification,
        [self] {
            // Posted on the thread that runs the patch; the window belongs to
            // the main thread.
            if (platform::appkit::isMainThread()) {
                if (self)
                    self->PreferenceCloseWindowX();
            } else {
                platform::appkit::runOnMainThread([self] {
                    if (self)
                        self->PreferenceCloseWindowX();
                });
            }
        },
        this);
    observing_ = true;

    const int tab = TabNX == 0 ? 1 : TabNX;
    if (multipleNibTabView && tab >= 1 && tab <= 8) {
        for (int i = 0; i < multipleNibTabView->count(); ++i) {
            if (identifierOf(multipleNibTabView->widget(i)) != tab)
                continue;
            if (multipleNibTabView->currentIndex() == i)
                tabViewDidSelectTabViewItem(i); // no change signal for the tab already shown
            else
                multipleNibTabView->setCurrentIndex(i);
            break;
        }
    }

    // The frames given for the window win over its contents' minimum size.
    if (pWindow) {
        if (pWindow->layout())
            pWindow->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        pWindow->setMinimumSize(0, 0);
    }
    setSmallWindowX(1);
    showTheWindow(pWindow);

    std::printf("setWframeCotrolPreferenceX = %d\n", setWframeCotrolPreferenceX);
    std::fflush(stdout);
    if (setWframeCotrolPreferenceX) {
        platform::appkit::setFrame(pWindow, NQpreferenceX);
        setWframeCotrolPreferenceX = 0;
    }
    if (TabNX == 1)
        platform::appkit::setStatusLevel(pWindow, true);
    ShowWindowPreference = 1;
    TabNX = 0;
    if (pWindow)
        openedAt_ = platform::appkit::frameOf(pWindow);
    opening_ = false;
}

void WindowController::tabViewDidSelectTabViewItem(int index)
{
    if (!multipleNibTabView)
        return;
    const int tab = identifierOf(multipleNibTabView->widget(index));
    if (tab < 1 || tab > 8)
        return;
    installPane(index);
    tabViewItemidentifier = tab;
}

bool WindowController::setUpPane(int tab)
{
    if (!multipleNibTabView || tab < 1 || tab > 8)
        return false;
    for (int i = 0; i < multipleNibTabView->count(); ++i)
        if (identifierOf(multipleNibTabView->widget(i)) == tab)
            return installPane(i);
    return false;
}

bool WindowController::installPane(int index)
{
    QWidget* page = multipleNibTabView->widget(index);
    const int tab = identifierOf(page);
    QPointer<QWidget>& pane = paneViews[tab - 1];
    if (!pane)
        pane = viewFromNibWithName(QString::fromLatin1(tabs[tab - 1].nib));
    if (pane && !page->isAncestorOf(pane)) {
        // The pane becomes the tab's view: it replaces what the nib put there.
        for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->hide();
        if (!page->layout()) {
            auto* layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        // The window's frame wins over the pane's size: a pane larger than
        // the frame scrolls.
        auto* scroller = new QScrollArea(page);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        scroller->setWidget(pane);
        page->layout()->addWidget(scroller);
        pane->show();
    }
    return pane != nullptr;
}

QWidget* WindowController::viewFromNibWithName(const QString& nibName)
{
    auto* sub = new SubViewController(nibName, this);
    QWidget* v = sub->view();
    if (!v)
        delete sub; // nothing to keep alive for a pane that did not load
    return v;
}

QWidget* WindowController::paneView(int tab) const
{
    return tab >= 1 && tab <= 8 ? paneViews[tab - 1].data() : nullptr;
}

void WindowController::showTheWindow(QWidget* window)
{
    if (!window)
        return;
    WindowControllerBase::showTheWindow(window);

    int slot = 0;
    for (int k = 1; k < 256; ++k) {
        if (numberPreferencesClose[k] == 1) {
            slot = k;
            numberPreferencesClose[k] = 0;
            break;
        }
    }
    if (slot) {
        numberPreferences = slot;
    } else {
        numberPreferencesZZ += 1;
        numberPreferences = numberPreferencesZZ;
    }
    if (numberPreferences > 255)
        numberPreferences = 255;
    const int number = platform::appkit::windowNumber(window);
    if (numberPreferences > 0)
        numberPreferencesX[numberPreferences] = number;
    std::printf("numberPreferences:%d windowNumber:%d \n", numberPreferences, number);
    std::fflush(stdout);
    platform::appkit::setFrame(window, platform::appkit::frameOf(window));
}

int WindowController::getTheWindowNumber(QWidget* window) const
{
    if (!window)
        return 0;
    const int number = platform::appkit::windowNumber(window);
    for (int k = 255; k >= 1; --k)
        if (numberPreferencesX[k] == number)
            return k;
    return 0;
}

void WindowController::closeTheWindow(QWidget* window)
{
    std::printf("closeTheWindow\n");
    std::fflush(stdout);
    WindowControllerBase::closeTheWindow(window);
}

void WindowController::closeXWindow()
{
    closeTheWindow(pWindow);
}

void WindowController::PreferenceCloseWindowX()
{
    closeXWindow();
}

void WindowController::windowWillClose(QWidget*)
{
    OpenPreference -= 1;
    const int slot = getTheWindowNumber(pWindow);
    std::printf("windowNumber:%d \n", slot);
    std::fflush(stdout);
    ShowWindowPreference = 0;
    // Stop answering close notifications now; the controller itself goes
    // with its window (released when closed).
    platform::foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
    observing_ = false;
    numberPreferences -= 1;
    if (numberPreferences < 0)
        numberPreferences = 0;
    numberPreferencesClose[slot] = 1;
}

// Only the full window's frame is kept: a strip's frame, handed back to
// the full window a file reopens, would leave room for the tab row only.
// Nor is the frame a window opens at: a window the program opens (a loaded
// device set-up opens the Device tab at the cascade) would otherwise move
// the kept frame, and each load and save would shift it by the cascade.
void WindowController::windowDidMove(QWidget*)
{
    keepFrame();
}

void WindowController::windowDidResize(QWidget*)
{
    keepFrame();
}

void WindowController::keepFrame()
{
    if (strip_ || opening_ || !pWindow)
        return;
    const platform::appkit::Rect now = platform::appkit::frameOf(pWindow);
    // The server confirms the opening frame after the opening is over.
    if (!moved_ && now == openedAt_)
        return;
    moved_ = true;
    boundsPreference = now;
}

void WindowController::SmallWindow(QObject* sender)
{
    smallWindowNeedClose = 1;
    setSmallWindow(platform::appkit::integerValue(sender));
}

void WindowController::setSmallWindow(int n)
{
    setTheWindow(n);
}

void WindowController::setSmallWindowX(int n)
{
    setTheWindow(n);
}

void WindowController::setTheWindow(int n)
{
    setTheXWindow(pWindow, n);
}

void WindowController::setTheXWindow(QWidget* w, int small)
{
    const char* title = "Preferences";
    if (small != 0) {
        title = smallTitleOf(TabNX);
        if (closeAllWindowX) {
            closeAllWindowX = 0;
            title = "Control Panel";
        }
        if (firstTimeOpenPreference && TabNX != 1) {
            firstTimeOpenPreference = 0;
            title = "Preferences";
        }
    }
    std::printf("numberPreferencesAA:%d windowNumber:%d \n", numberPreferences, getTheWindowNumber(w));
    std::fflush(stdout);
    if (w)
        w->setWindowTitle(QString::fromLatin1(title));

    if (smallWindowNeedClose && small != 0) {
        if (TabNX >= 0 && TabNX <= 8) {
            const std::string script = std::string("tell application \"VELM4\"\ntry\nclose the window \"")
                + smallTitleOf(TabNX) + "\"\nend try\nend tell";
            if (scriptRunner)
                scriptRunner(script);
            else
                SimpleRunAppleScript(script);
        }
        smallWindowNeedClose = 0;
    }
}

} // namespace studio
