// NQAppController: the level publisher's settings, its window
// ("DistributedVorlatWindow") and the two menu items that switch it on and
// off. The publishing tick itself is the outputs' (studio/outputs/LevelPublisher).
#include "studio/shell/NQAppController.h"

#include "studio/shell/ControllerHelpers.h"
#include "platform/appkit/Controls.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/BrainSourceNames.h"
#include "studio/shell/WindowOpeners.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace studio {

namespace appkit = platform::appkit;

// Master switch of the publisher; zero is off. The window button sets it through setPublishAll,
// and DistributeONXQ and DistributeOFFXQ set it without posting. The menu items do not write it
// themselves.
std::atomic<int> PublishAllX{0};
std::atomic<int> LRVX{0}, LRFX{0}, LRV2X{0}, LRF2X{0};
// The nine switch values for the source selected now. The values for every source are in the
// arrays behind kPublishArrays; choosing another source reloads these from there.
std::atomic<int> BS0X{0}, BS1X{0}, BS2X{0}, BS3X{0}, BS4X{0}, BS5X{0}, BS6X{0}, BS7X{0}, BS8X{0};
std::atomic<int> AllBSONX{0};
// The source as picked in the pop-up, stored without a range check. Code that indexes with it goes
// through publishSource(), which turns -1 into 0 and 12 into 9.
std::atomic<int> VELMchannelY{0};
// Position in the timing pop-up and not a time; the initial 2 is its third entry.
std::atomic<int> DistributeTimingX{2};

namespace {

// The window openers know the peak-voltage switch by this flag name.
[[maybe_unused]] const bool lrvBound = (bindWindowFlag("LRVX", LRVX), true);

// Expands the switch family into a list of array names, BS0XA and so on, giving one pointer per
// switch. The first index is the switch number and the second the source, so the family must list
// its numbers in ascending order.
#define VELM4_XA(n) BS##n##XA,
int* const kPublishArrays[9] = {VELM4_SWITCH_FAMILY(VELM4_XA)};
#undef VELM4_XA
std::atomic<int>* const kWindowSwitches[9] = {&BS0X, &BS1X, &BS2X, &BS3X, &BS4X, &BS5X, &BS6X, &BS7X, &BS8X};

// Pop-up items by channel layout 0..2; layout 3 uses the ten source titles.
const char* const kLayoutTitles[3][8] = {
    {"CH 1", "-", "CH 1 Play only", "-", "-", "-", "-", "-"},
    {"CH 1 (L)", "CH 2 (R)", "CH 1 (L) Play only", "CH 2 (R) Play only", "Coherence", "Coherence Play only", "---",
     "---"},
    {"CH 1", "CH 2", "CH 3", "-", "Coherence CH 1 & CH 2", "--", "Coherence CH 1 & CH 3", "---"},
};

// A restored source outside 0..9 never indexes the arrays.
int publishSource() { return std::clamp(VELMchannelY.load(), 0, 9); }

} // namespace

// Tells whether switch n is on for a source. Numbers out of range read as off. The arrays hold
// plain ints, unlike the atomics above, so reading them needs serialOutputMutex; the lock is taken
// and released inside the call.
bool publishSwitch(int n, int source)
{
    if (n < 0 || n > 8 || source < 0 || source >= kSwitchSources)
        return false;
    std::lock_guard lock(serialOutputMutex);
    return kPublishArrays[n][source] != 0;
}

// The route from the window: button and flag first, then a notification for the menu marks. The
// route from the menu runs the other way, and its end points DistributeONXQ and DistributeOFFXQ
// post nothing back.
void NQAppController::setPublishAll(int v)
{
    setButtonOn(publishing.setPublishAll, v);
    PublishAllX = v;
    postNotificationNamed(v ? setDistributeONMenuItemXNotification : setDistributeOFFMenuItemXNotification);
}

void NQAppController::setLRV(int v)
{
    setButtonOn(publishing.setLRV, v);
    LRVX = v;
}

void NQAppController::setLRF(int v)
{
    setButtonOn(publishing.setLRF, v);
    LRFX = v;
}

// One flag with two labels: the window calls it CH1,2 Play only for layouts 0 and 1, and CH3,4 for
// layouts 2 and 3. The stored value means whichever pair the current layout has.
void NQAppController::setLR2V(int v)
{
    setButtonOn(publishing.setLR2V, v);
    LRV2X = v;
}

void NQAppController::setLR2F(int v)
{
    setButtonOn(publishing.setLR2F, v);
    LRF2X = v;
}

// Sets one switch for the selected source in three places: the button, the live atomic and the
// source's array cell. With source 4 selected, setBS(2, 1) sets BS2X and BS2XA[4] to 1 and leaves
// the cells of other sources alone. Switch numbers outside 0 to 8 are ignored.
void NQAppController::setBS(int switchNumber, int v)
{
    if (switchNumber < 0 || switchNumber > 8)
        return;
    setButtonOn(publishing.setBS[switchNumber], v);
    *kWindowSwitches[switchNumber] = v;
    std::lock_guard lock(serialOutputMutex);
    kPublishArrays[switchNumber][publishSource()] = v;
}

void NQAppController::setAllBSON(int v)
{
    setButtonOn(publishing.setAllBSON, v);
    AllBSONX = AllBSONX.load() == 0 ? 1 : 0;
    // Going through setBS keeps buttons, atomics and array cells together. Only the cells of the
    // selected source change.
    for (int n = 0; n < 9; ++n)
        setBS(n, AllBSONX);
}

void NQAppController::setpopupVELMchannel(int source)
{
    appkit::selectItemAtIndex(publishing.popupVELMchannel, source);
    // Must be stored before the loop: setBS writes to the cell of the current source, so with the
    // old source still in place the new one's switches would overwrite the old one's. The loop
    // then loads each switch from the new source and writes it back as 0 or 1.
    VELMchannelY = source;
    const int s = publishSource();
    for (int n = 0; n < 9; ++n)
        setBS(n, publishSwitch(n, s) ? 1 : 0);
}

void NQAppController::setpopupDistributeTiming(int index)
{
    DistributeTimingX = index;
    appkit::selectItemAtIndex(publishing.popupDistributeTiming, index);
}

void NQAppController::DistributeONXQ()
{
    setButtonOn(publishing.setPublishAll, 1);
    PublishAllX = 1;
    std::printf("PublishAllX = %d\n", PublishAllX.load());
    std::fflush(stdout);
}

void NQAppController::DistributeOFFXQ()
{
    setButtonOn(publishing.setPublishAll, 0);
    PublishAllX = 0;
    std::printf("PublishAllX = %d\n", PublishAllX.load());
    std::fflush(stdout);
}

// Moves the two marks only. PublishAllX stays as it is, which lets buildMenus use this to show the
// current state.
void NQAppController::setDistributeONMenuItemX()
{
    checkMenuItem(setDistributeONMenuItem, true);
    checkMenuItem(setDistributeOFFMenuItem, false);
}

void NQAppController::setDistributeOFFMenuItemX()
{
    checkMenuItem(setDistributeONMenuItem, false);
    checkMenuItem(setDistributeOFFMenuItem, true);
}

// Marks the menu at once and leaves the switching itself to whoever observes the notification.
void NQAppController::setONDistributeVorlatNotifications()
{
    setDistributeONMenuItemX();
    postNotificationNamed(setDistributeONXNotification);
}

void NQAppController::setOFFDistributeVorlatNotifications()
{
    setDistributeOFFMenuItemX();
    postNotificationNamed(setDistributeOFFXNotification);
}

void NQAppController::setShowVorlatNotificationsSetup()
{
    // The nib is loaded on the first call only; later calls show the same window again and refresh
    // its contents.
    if (!publishing.DistributedVorlatWindow)
        appkit::loadNibNamed(QStringLiteral("DistributedVorlatWindow"), this);
    showTheWindow(publishing.DistributedVorlatWindow);
    // Read after the load, since the pop-up is one of the outlets that publishingConnections
    // registers.
    QComboBox* popup = publishing.popupVELMchannel;
    appkit::removeAllItems(popup);
    for (const char* t : kSourceNamesCoherenceFirst)
        appkit::addItemWithTitle(popup, QString::fromLatin1(t));
    const int layout = DeviceConfig.load();
    // Layouts 0 to 2 have their own eight titles, and any other layout shows the source names. The
    // position is what counts, because the selected index is stored as the source. The dashes hold
    // unused places: in layout 0 the "-" at 1 keeps "CH 1 Play only" at 2.
    if (layout >= 0 && layout <= 3) {
        appkit::removeAllItems(popup);
        if (layout == 3)
            for (const char* t : kSourceNamesCoherenceFirst)
                appkit::addItemWithTitle(popup, QString::fromLatin1(t));
        else
            for (const char* t : kLayoutTitles[layout])
                appkit::addItemWithTitle(popup, QString::fromLatin1(t));
        const bool play = layout <= 1;
        if (publishing.setLR2V)
            publishing.setLR2V->setText(play ? QStringLiteral("Left Right Voltage (CH1,2 Play only)")
                                             : QStringLiteral("Left Right Voltage (CH3,4)"));
        if (publishing.setLR2F)
            publishing.setLR2F->setText(play ? QStringLiteral("Left Right Frequency (CH1,2 Play only)")
                                             : QStringLiteral("Left Right Frequency (CH3,4)"));
    }
    // The window shows what is set now.
    setButtonOn(publishing.setPublishAll, PublishAllX);
    setButtonOn(publishing.setLRV, LRVX);
    setButtonOn(publishing.setLRF, LRFX);
    setButtonOn(publishing.setLR2V, LRV2X);
    setButtonOn(publishing.setLR2F, LRF2X);
    setButtonOn(publishing.setAllBSON, AllBSONX);
    appkit::selectItemAtIndex(publishing.popupDistributeTiming, DistributeTimingX);
    // Selected only now, because refilling the pop-up discards its earlier selection.
    appkit::selectItemAtIndex(popup, VELMchannelY);
    // Uses setButtonOn and not setBS, so opening the window shows the switches without writing
    // any.
    const int s = publishSource();
    for (int n = 0; n < 9; ++n)
        setButtonOn(publishing.setBS[n], publishSwitch(n, s) ? 1 : 0);
}

void NQAppController::CloseDistributedVorlatNotifications()
{
    if (publishing.DistributedVorlatWindow)
        publishing.DistributedVorlatWindow->close();
}

// Ties the names used in the nib to members and methods. The strings must match the nib exactly,
// so renaming one here means renaming it there. The handlers capture this, so the controller must
// outlive the window's controls.
void NQAppController::publishingConnections(appkit::NibConnections& c)
{
    auto& o = publishing;
    c.outlet("DistributedVorlatWindow", o.DistributedVorlatWindow);
    c.outlet("setPublishAll", o.setPublishAll);
    c.outlet("setLRV", o.setLRV);
    c.outlet("setLRF", o.setLRF);
    c.outlet("setLR2V", o.setLR2V);
    c.outlet("setLR2F", o.setLR2F);
    c.outlet("setAllBSON", o.setAllBSON);
    c.outlet("popupVELMchannel", o.popupVELMchannel);
    c.outlet("popupDistributeTiming", o.popupDistributeTiming);
    auto state = [](QObject* b) { return appkit::integerValue(b); };
    c.action("PublishAll", [this, state](QObject* b) { setPublishAll(state(b)); });
    c.action("LRV", [this, state](QObject* b) { setLRV(state(b)); });
    c.action("LRF", [this, state](QObject* b) { setLRF(state(b)); });
    c.action("LR2V", [this, state](QObject* b) { setLR2V(state(b)); });
    c.action("LR2F", [this, state](QObject* b) { setLR2F(state(b)); });
    c.action("AllBSON", [this, state](QObject* b) { setAllBSON(state(b)); });
    // Forms the names by number: for n = 3 the outlet is "setBS3" and the action "BS3", which
    // calls setBS(3, state).
    for (int n = 0; n < 9; ++n) {
        c.outlet(QStringLiteral("setBS%1").arg(n), o.setBS[n]);
        c.action(QStringLiteral("BS%1").arg(n), [this, n, state](QObject* b) { setBS(n, state(b)); });
    }
    c.action("selectpopupVELMchannel", [this](QObject* p) { setpopupVELMchannel(appkit::indexOfSelectedItem(p)); });
    c.action("selectpopupDistributeTiming",
             [this](QObject* p) { setpopupDistributeTiming(appkit::indexOfSelectedItem(p)); });
    c.action("CloseDistributedVorlatNotifications", [this](QObject*) { CloseDistributedVorlatNotifications(); });
}

} // namespace studio
