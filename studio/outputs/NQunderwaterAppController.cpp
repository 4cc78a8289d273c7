/*
 * Binds the window's controls to process-wide movement options, most of them kept per switch n
 * (0..8) and channel pair. Nib actions call setters, which write both the control and the option;
 * refreshControls and showPair carry the options back to the controls. Direction buttons take
 * another path: a press is posted to MovementCommands and returns through buttonOffHook, which
 * unchecks the button on the main thread. Outlets are connected before awakeFromNib fills the
 * popups, but the constructor already runs the setters, so every control pointer may still be null
 * there.
 */
#include "studio/outputs/NQunderwaterAppController.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/GLView.h"
#include "studio/outputs/MovementEvaluation.h"
#include "studio/outputs/MovementOptions.h"
#include "studio/shell/StringHelpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace studio {

namespace appkit = platform::appkit;

namespace {

// The popups are filled in array order and the selected index is what gets stored, so reordering
// or inserting an item changes the meaning of values already saved.
const char* const kTimingItems[] = {"2 s", "1 s", "0.5 s", "0.333 s", "0.25 s", "0.2 s", "0.1 s", "0.01 s"};
const char* const kPairItems[] = {"CH1 / CH2", "CH3 / CH4", "CH5 / CH6", "CH7 / CH8", "CH9 / CH10"};
const char* const kTests[] = {"=", "!=", ">", "<", ">=", "<=", "within 1", "within 2", "within 3", "within 5",
                              "within 10"};
const char* const kStable[] = {"stable 1 Hz", "stable 2 Hz", "stable 3 Hz", "stable 5 Hz", "stable 10 Hz"};
const char* const kBalance[] = {"1-5 Hz L < R",       "1-5 Hz by 1",       "1-5 Hz by 2",       "1-5 Hz by 3",
                                "1-5 Hz by 5",        "13-30 Hz L < R",    "13-30 Hz by 1",     "13-30 Hz by 2",
                                "13-30 Hz by 3",      "13-30 Hz by 5"};
const char* const kButtonNames[2][6] = {
    {"setFrontButton", "setLeftButton", "setRightButton", "setBackButton", "setFlyButton", "setStopButton"},
    {"setFrontTButton", "setLeftTButton", "setRightTButton", "setBackTButton", "setFlyTButton", "setResetTButton"}};
const char* const kButtonActions[2][6] = {
    {"FrontButton", "LeftButton", "RightButton", "BackButton", "FlyButton", "StopButton"},
    {"FrontTButton", "LeftTButton", "RightTButton", "BackTButton", "FlyTButton", "ResetTButton"}};

// The condition items of switch n: one per code it supports.
void fillConditions(QComboBox* popup, int n)
{
    // A popup that already has items is left alone, so a repeated call cannot append the list
    // twice and shift the indices.
    if (!popup || popup->count() > 0)
        return;
    // Switch 2 has a list of its own, ten items: index 0 is "1-5 Hz L < R" and index 5 is "13-30
    // Hz L < R".
    if (n == 2) {
        for (const char* t : kBalance)
            appkit::addItemWithTitle(popup, QString::fromLatin1(t));
        return;
    }
    for (const char* t : kTests)
        appkit::addItemWithTitle(popup, QString::fromLatin1(t));
    // Switches 0 and 8 get the eleven tests twice, 22 items: index 2 is ">" and index 13 is "2nd
    // >".
    if (n == 0 || n == 8)
        for (const char* t : kTests)
            appkit::addItemWithTitle(popup, QStringLiteral("2nd ") + QString::fromLatin1(t));
    // Switches 1, 3 and 4 get the five stability items after the eleven tests, so "stable 1 Hz"
    // has index 11 and "stable 10 Hz" index 15. Switches 5, 6 and 7 stop at index 10.
    if (n == 1 || n == 3 || n == 4)
        for (const char* t : kStable)
            appkit::addItemWithTitle(popup, QString::fromLatin1(t));
}

// Shared by all controllers: exchange(true) lets just the first caller through, so opening another
// window does not reset options the user has changed.
std::atomic<bool> defaultsApplied{false};

// Any non-zero value checks the box, so an option holding 2 shows the same as 1.
void setBox(QAbstractButton* b, int v) { appkit::setIntegerValue(b, v != 0 ? 1 : 0); }

void writeMovementText(const std::string& text)
{
    NQSerialPort::sharedNQSerialPort().sendSerialOutSLBS(text);
}

} // namespace

void registerUnderwaterControllerNibClass()
{
    appkit::registerNibClass("NQunderwaterAppController",
                             [](QWidget* parent) -> QObject* { return new NQunderwaterAppController(parent); });
}

NQunderwaterAppController::NQunderwaterAppController(QObject* parent)
    : WindowControllerBase(parent)
{
    initSL();
}

NQunderwaterAppController::~NQunderwaterAppController()
{
    if (timer)
        timer->stop();
}

NQunderwaterAppController& NQunderwaterAppController::sharedNQunderwaterAppController()
{
    static auto* shared = new NQunderwaterAppController;  // lives for the process
    return *shared;
}

void NQunderwaterAppController::initSL()
{
    // The load is tested first, and when it is non-zero the exchange is skipped: defaultsApplied
    // then stays false, and a controller built later, with the load back at 0, can still apply the
    // defaults.
    if (openfromFileOutputPortPXZ.load() == 0 && !defaultsApplied.exchange(true))
        applyMovementDefaults();
    refreshControls();
}

void NQunderwaterAppController::timerUpdate()
{
    if (_glView)
        _glView->postRedisplay();
}

void NQunderwaterAppController::needupdateSerialOutNotification() { movementTick(); }

void NQunderwaterAppController::nibConnections(appkit::NibConnections& c)
{
    c.outlet("_glView", _glView);
    c.outlet("Window", Window);
    c.outlet("setSerialOutputON", setSerialOutputONBox);
    c.outlet("popupSerialOutputTiming", popupSerialOutputTiming);
    c.outlet("popupBrainChannel", popupBrainChannel);
    c.outlet("setReturnChar", setReturnCharBox);
    c.outlet("setNewLineChar", setNewLineCharBox);
    for (int n = 0; n < 9; ++n) {
        c.outlet(QStringLiteral("setOptionOutputSendBS%1").arg(n), sendBoxes[n]);
        c.outlet(QStringLiteral("OptionOutputSendBS%1Str").arg(n), strFields[n]);
        c.outlet(QStringLiteral("OptionOutputSendBS%1Int").arg(n), intFields[n]);
        c.outlet(QStringLiteral("popupBS%1Condition").arg(n), conditionPopups[n]);
        c.outlet(QStringLiteral("setOptionOutputElse%1").arg(n), elseBoxes[n]);
        // The lambdas take n by value because they run long after the loop has ended; for n = 3
        // this action is "OptionOutputSendBS3".
        c.action(QStringLiteral("OptionOutputSendBS%1").arg(n),
                 [this, n](QObject* s) { setOptionOutputSendBS(n, appkit::integerValue(s)); });
        c.action(QStringLiteral("sendBS%1Str").arg(n), [this, n](QObject* s) { sendBSStr(n, appkit::stringValue(s)); });
        c.action(QStringLiteral("sendBS%1Int").arg(n), [this, n](QObject* s) { sendBSInt(n, appkit::stringValue(s)); });
        c.action(QStringLiteral("selectpopupBS%1Condition").arg(n),
                 [this, n](QObject* s) { setpopupBSCondition(n, appkit::indexOfSelectedItem(s)); });
        c.action(QStringLiteral("OptionOutputElse%1").arg(n),
                 [this, n](QObject* s) { setOptionOutputElse(n, appkit::integerValue(s)); });
    }
    for (int row = 0; row < 2; ++row)
        for (int b = 0; b < 6; ++b) {
            c.outlet(QString::fromLatin1(kButtonNames[row][b]), directionButtons[row][b]);
            // The cast needs Movement's enumerators to run from 0 in the column order of
            // kButtonNames. switchButtonOff casts back the same way to find the button.
            const auto m = static_cast<Movement>(b);
            c.action(QString::fromLatin1(kButtonActions[row][b]),
                     [this, m, row](QObject* s) { button(m, appkit::integerValue(s), row); });
        }
    c.action("SerialOutputON", [this](QObject* s) { setSerialOutputON(appkit::integerValue(s)); });
    c.action("selectpopupSerialOutputTiming",
             [this](QObject* s) { setpopupSerialOutputTiming(appkit::indexOfSelectedItem(s)); });
    c.action("selectpopupBrainChannel", [this](QObject* s) { setpopupBrainChannel(appkit::indexOfSelectedItem(s)); });
    c.action("sendReturnChar", [this](QObject* s) { setReturnChar(appkit::integerValue(s)); });
    c.action("sendNewLineChar", [this](QObject* s) { setNewLineChar(appkit::integerValue(s)); });
    c.action("SetAllOutputOFFSetup", [this](QObject*) { setSetAllOutputOFFSetup(1); });
    c.action("button", [](QObject*) {});
}

void NQunderwaterAppController::awakeFromNib()
{
    // Items that came with the nib go first; left in place they would shift every index that is
    // stored as an option.
    appkit::removeAllItems(popupSerialOutputTiming);
    for (const char* t : kTimingItems)
        appkit::addItemWithTitle(popupSerialOutputTiming, QString::fromLatin1(t));
    appkit::removeAllItems(popupBrainChannel);
    for (const char* t : kPairItems)
        appkit::addItemWithTitle(popupBrainChannel, QString::fromLatin1(t));
    for (int n = 0; n < 9; ++n)
        fillConditions(conditionPopups[n], n);
    // Qt ignores the checked state of a button that is not checkable, so this is needed before
    // switchButtonOff can show anything.
    for (auto& row : directionButtons)
        for (QAbstractButton* b : row)
            if (b)
                b->setCheckable(true);
    // This window's buttons follow the operations it started.
    QPointer<NQunderwaterAppController> self(this);
    // The hook only queues work for the main thread, where widgets may be touched. The window can
    // close before that work runs, so self is tested inside the inner lambda rather than when the
    // hook is called.
    MovementCommands::shared().buttonOffHook = [self](int row, Movement b) {
        performOnMainThread([self, row, b] {
            if (self)
                self->switchButtonOff(row, b);
        });
    };
    // The constructor ran this before any control was connected; now the popups have their items,
    // so the stored indices can be selected.
    refreshControls();
    for (int n = 0; n < 9; ++n)
        setOptionOutputElse(n, OptionOutputElsePXZ[n][movementPair()]);
    appkit::selectItemAtIndex(popupBrainChannel, movementPair());
    if (Window) {
        watchWindow(Window);
        showTheWindow(Window);
    }
    // Owned by this controller, it asks the scene for a redraw every 10 ms, about 100 times a
    // second.
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { timerUpdate(); });
    timer->start(10);
}

void NQunderwaterAppController::windowWillClose(QWidget* window)
{
    // Stopped before the base class handles the closing, as _glView is a child of the window and a
    // later tick would use it after it is gone.
    if (timer)
        timer->stop();
    WindowControllerBase::windowWillClose(window);
}

void NQunderwaterAppController::switchButtonOff(int row, Movement b)
{
    // A command posted without a button, such as a key of the scene with kNoRow, has no button to
    // uncheck; the range test drops it.
    if (row >= 0 && row < 2)
        setBox(directionButtons[row][static_cast<int>(b)], 0);
}

// The controls show the current pair through their setters, so every switch
// that is on sends its text again while the output port is open: once here
// and once more when the pair is shown.
void NQunderwaterAppController::refreshControls()
{
    // Each setter is handed the value its option already holds, so the stores change nothing but
    // the 0/1 form of SerialOutPXZ; the effect is on the controls and the serial output.
    const int k = movementPair();
    for (int n = 0; n < 9; ++n)
        setOptionOutputSendBS(n, OptionOutputSendBSPXZ[n][k]);
    setSerialOutputON(SerialOutPXZ);
    setReturnChar(setReturnCharPXZ);
    setNewLineChar(setNewLineCharPXZ);
    setpopupSerialOutputTiming(SerialOutTimingPXZ);
    // Left to the end because it finishes with showPair, which fills the texts, numbers and
    // conditions that the calls above do not touch. A negative brainChannelPXZ returns early and
    // leaves those as they were.
    setpopupBrainChannel(brainChannelPXZ);
}

void NQunderwaterAppController::showPair()
{
    // Writes the controls directly instead of through the setters, so showing a pair neither
    // stores an option nor sends a text.
    const int k = movementPair();
    for (int n = 0; n < 9; ++n) {
        setBox(sendBoxes[n], OptionOutputSendBSPXZ[n][k]);
        appkit::setStringValue(strFields[n], QString::fromStdString(optionOutputSendBSPPXstrZ(n, k)));
        appkit::setStringValue(intFields[n], QString::number(OptionOutputSendBSPPXintZ[n][k].load()));
        appkit::selectItemAtIndex(conditionPopups[n], BSConditionPXZ[n][k]);
        setBox(elseBoxes[n], OptionOutputElsePXZ[n][k]);
    }
}

void NQunderwaterAppController::setSerialOutputON(int v)
{
    setBox(setSerialOutputONBox, v);
    // Reduced to 0 or 1 here, whereas the return and newline setters store the value as it is
    // passed.
    SerialOutPXZ = v != 0 ? 1 : 0;
    std::printf("setSerialOutputON state %d SerialOutPXZ%d\n", v, SerialOutPXZ.load());
    std::fflush(stdout);
}

void NQunderwaterAppController::setpopupSerialOutputTiming(int i)
{
    SerialOutTimingPXZ = i;
    appkit::selectItemAtIndex(popupSerialOutputTiming, i);
    std::printf("setpopupSerialOutputTiming %d\n", i);
    std::fflush(stdout);
}

void NQunderwaterAppController::setReturnChar(int v)
{
    setBox(setReturnCharBox, v);
    setReturnCharPXZ = v;
    std::printf("setReturnChar = %d \n", v);
    std::fflush(stdout);
}

void NQunderwaterAppController::setNewLineChar(int v)
{
    setBox(setNewLineCharBox, v);
    setNewLineCharPXZ = v;
    std::printf("setNewLineChar = %d \n", v);
    std::fflush(stdout);
}

void NQunderwaterAppController::setOptionOutputSendBS(int n, int v)
{
    if (n < 0 || n >= 9)
        return;
    const int k = movementPair();
    setBox(sendBoxes[n], v);
    // Stored for the current pair only: n = 4 on pair 2 changes element [4][2], and the other
    // pairs keep their own switch.
    OptionOutputSendBSPXZ[n][k] = v;
    if (n == 0)
        std::printf("setOptionOutputSendBS0 %d\n", v);
    else if (n == 1)
        std::printf("setOptionOutputSendBS1 underwater %d\n", v);
    std::fflush(stdout);
    // Switching on sends the text at once, and so does setting a switch that is already on;
    // switching off sends nothing.
    if (v != 0)
        writeMovementText(optionOutputSendBSPPXstrZ(n, k));
}

void NQunderwaterAppController::sendBSStr(int n, const QString& text)
{
    if (n < 0 || n >= 9)
        return;
    appkit::setStringValue(strFields[n], text);
    // Editing only stores the text for the current pair. It goes out from here the next time
    // setOptionOutputSendBS is called with a non-zero value.
    setOptionOutputSendBSPPXstrZ(n, movementPair(), outputCFStringFromNSString(text));
}

void NQunderwaterAppController::sendBSInt(int n, const QString& text)
{
    if (n < 0 || n >= 9)
        return;
    appkit::setStringValue(intFields[n], text);
    // Text that is no whole number gives 0: " 12 " stores 12, while "1.5", "abc" and an empty
    // field store 0. The field keeps what was typed until showPair writes the stored number back.
    OptionOutputSendBSPPXintZ[n][movementPair()] = text.trimmed().toInt();
}

void NQunderwaterAppController::setpopupBSCondition(int n, int c)
{
    if (n < 0 || n >= 9)
        return;
    BSConditionPXZ[n][movementPair()] = c;
    appkit::selectItemAtIndex(conditionPopups[n], c);
}

void NQunderwaterAppController::setOptionOutputElse(int n, int v)
{
    if (n < 0 || n >= 9)
        return;
    setBox(elseBoxes[n], v);
    OptionOutputElsePXZ[n][movementPair()] = v;
}

void NQunderwaterAppController::setpopupBrainChannel(int k)
{
    // A combo box without a selection reports index -1, which must not become the current pair.
    if (k < 0)
        return;
    // Stored before movementPair() is asked, so that the loop and showPair work on the newly
    // chosen pair.
    brainChannelPXZ = k;
    const int pair = movementPair();
    for (int n = 0; n < 9; ++n)
        setOptionOutputSendBS(n, OptionOutputSendBSPXZ[n][pair]);
    showPair();
}

void NQunderwaterAppController::setSetAllOutputOFFSetup(int)
{
    // Clears the switches of the current pair only. The value 0 also means that none of these nine
    // calls sends a text.
    for (int n = 0; n < 9; ++n)
        setOptionOutputSendBS(n, 0);
    setSerialOutputON(0);
}

int NQunderwaterAppController::getSerialOutputTiming() const { return SerialOutTimingPXZ; }
int NQunderwaterAppController::getReturnChar() const { return setReturnCharPXZ; }
int NQunderwaterAppController::getNewLineChar() const { return setNewLineCharPXZ; }
int NQunderwaterAppController::getOptionOutputSendBS(int n) const
{
    // An index outside 0..8 reads as 0, which a caller cannot tell from a switch that is off; the
    // condition and else getters do the same.
    return n >= 0 && n < 9 ? OptionOutputSendBSPXZ[n][movementPair()].load() : 0;
}
int NQunderwaterAppController::getpopupBSCondition(int n) const
{
    return n >= 0 && n < 9 ? BSConditionPXZ[n][movementPair()].load() : 0;
}
int NQunderwaterAppController::getOptionOutputElse(int n) const
{
    return n >= 0 && n < 9 ? OptionOutputElsePXZ[n][movementPair()].load() : 0;
}
int NQunderwaterAppController::getSerialOutputON() const { return appkit::integerValue(setSerialOutputONBox); }

void NQunderwaterAppController::button(Movement m, int v, int row)
{
    // Only queues the operation and returns, so the caller must not expect the movement to have
    // happened yet.
    MovementCommands::shared().post(m, v, row);
}

} // namespace studio
