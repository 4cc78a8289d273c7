// NQAppController: the serial text output's options, their start-up values,
// and the four windows that edit and explain them (port setup, output mode,
// report formats, help).
#include "studio/shell/NQAppController.h"

#include "studio/shell/ControllerHelpers.h"
#include "NQSerialFFT/PortSettings.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/Window.h"
#include "studio/shell/StringHelpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>

namespace studio {

namespace appkit = platform::appkit;

namespace {

// The six arrays of switch n, indexed by data source.
struct SwitchFamily {
    // Each pointer leads to a global array with one slot per data source, so send[3] is the on/off
    // state this switch has for source 3.
    int* send;
    // The integer typed for the switch; 13 for every source at start-up.
    int* value;
    // The item index of the switch's condition popup, stored as an index and not as text; 2 at
    // start-up.
    int* condition;
    // The on/off state of the second text, kept apart from send so that both can be on at once.
    int* elseOn;
    // The text posted to the port when send is set to a nonzero state.
    std::string* text;
    // The text posted when elseOn is set to a nonzero state.
    std::string* elseText;
};
// The initializer is positional, so the six names must stay in the order of SwitchFamily's fields.
// Four of them are int pointers, and swapping two of those would still compile while settings
// landed in the wrong array. The trailing comma separates the entries of the table below.
#define VELM4_FAMILY(n)                                                                                         \
    SwitchFamily{OptionOutputSendBS##n##X, OptionOutputSendBS##n##Xint, BS##n##ConditionX, BS##n##ConditionEX, \
                 OptionOutputSendBS##n##Xstr, OptionOutputSendBS##n##EXstr},
// Entry n must belong to switch n, because callers index the table with the switch number. The
// const covers the pointers, not the arrays behind them, which is why the setters can write
// through this table.
const SwitchFamily kFamilies[9] = {VELM4_SWITCH_FAMILY(VELM4_FAMILY)};
#undef VELM4_FAMILY

// Checked before a switch number indexes kFamilies or a nine-element control array: 0 to 8 pass,
// while -1 and 9 are refused.
bool validSwitch(int n) { return n >= 0 && n < 9; }

// N is deduced from the group, so one function serves the two-, three- and four-button groups.
// Button i gets state when i equals chosen, and 0 otherwise.
template <std::size_t N>
void setRadio(const std::array<QAbstractButton*, N>& group, int chosen, int state)
{
    // With chosen 2 and state 1 in a group of four, the buttons become 0, 0, 1, 0. A state of 0
    // turns the whole group off.
    for (std::size_t i = 0; i < N; ++i)
        setButtonOn(group[i], static_cast<int>(i) == chosen ? state : 0);
}

// QString::fromStdString reads the bytes as UTF-8, matching the toStdString conversion used for
// text that comes from the fields.
void showText(QLineEdit* field, const std::string& s) { appkit::setStringValue(field, QString::fromStdString(s)); }

// The integer a typed text begins with (after blanks); 0 when it begins
// with no number. Held within the int range.
int typedInteger(const std::string& typed)
{
    // Only spaces and tabs count as blanks. Empty or all-blank text gives npos, which must be
    // caught before it is used as an index.
    std::size_t i = typed.find_first_not_of(" \t");
    if (i == std::string::npos)
        return 0;
    // std::from_chars accepts a leading minus but not a leading plus, so the plus is stepped over
    // by hand.
    if (typed[i] == '+')
        ++i;
    // Parsing into long long lets values slightly beyond int be read exactly and clamped at the
    // end.
    long long v = 0;
    const char* first = typed.data() + i;
    // Parsing stops at the first character that is not a digit, so "12ms" gives 12. The end
    // pointer bounds the read, so no terminator is needed.
    const auto [end, ec] = std::from_chars(first, typed.data() + typed.size(), v);
    // The number does not fit even a long long. Nothing usable is in v then, so the sign character
    // picks the limit: twenty nines give INT_MAX, and the same with a minus gives INT_MIN.
    if (ec == std::errc::result_out_of_range)
        return (typed.size() > i && typed[i] == '-') ? INT_MIN : INT_MAX;
    // No digits were found, as in "abc" or a lone "+".
    if (ec != std::errc())
        return 0;
    // A value such as 3000000000 fits long long but not int, and becomes 2147483647 here instead
    // of wrapping in the cast.
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

} // namespace

// The clamp keeps the result a valid index into the per-source arrays whatever brainChannelX
// holds: 12 gives 9 and -1 gives 0. The setters below use it to pick the slot they write.
int serialOutputSource() { return std::clamp(brainChannelX.load(), 0, 9); }

// Hands out a full copy, so the caller can go on working with the settings after the mutex has
// been released.
void copySerialSwitchSettings(SerialSwitchSettings& out)
{
    // One lock spans both loops, so the 90 settings belong to the same moment and no string is
    // copied while a setter is replacing it.
    std::lock_guard lock(serialOutputMutex);
    for (int s = 0; s < 10; ++s)
        for (int n = 0; n < 9; ++n) {
            // The storage is indexed by switch and then source, the copy by source and then
            // switch: out[3][5].send comes from kFamilies[5].send[3].
            const SwitchFamily& f = kFamilies[n];
            SerialSwitchSetting& o = out[s][n];
            o.send = f.send[s];
            o.value = f.value[s];
            o.condition = f.condition[s];
            o.elseOn = f.elseOn[s];
            o.text = f.text[s];
            o.elseText = f.elseText[s];
        }
}

// ---------------------------------------------------------------------------
// Start-up values.

void NQAppController::applySerialOutputResets()
{
    // Every reset the output has (start-up, first opening of each window,
    // first tick) runs here, once, so none can wipe what the user set later.
    std::printf("openfromFileOutputPortX = %d\n", openfromFileOutputPortX.load());
    // The flush makes the line appear at once, even where stdout is a buffered pipe or file.
    std::fflush(stdout);
    SerialOutX = 0;
    setSerialOutputON(0);
    OutportBPS = 2;
    OutportParity = 0;
    OutportCTSflowControl = 0;
    setOptionOutputData6bit(0);
    setOptionOutputData7bit(0);
    setOptionOutputData8bit(1);
    setOptionOutputFormat3(1);
    setOptionBrainRhythmFormat1(1);
    OptionOutput64X = 0;
    SerialOutTimingX = 0;
    OptionOutputSendRawdataX = 0;
    OptionOutputSendCoherenceX = 0;
    OptionOutputSendLRCoherenceX = 0;
    setReturnCharX = 1;
    setNewLineCharX = 0;
    // Source 0 has to be chosen before the setpopupBSCondition loop at the end, since that method
    // writes to the slot of the chosen source.
    brainChannelX = 0;
    DelayTimeSendStringX = 0;
    {
        // The braces end the lock before the popup loop, whose setter takes the same mutex itself.
        std::lock_guard lock(serialOutputMutex);
        for (int i = 0; i < kSwitchSources; ++i) {
// Written as a macro over the global names because the BSnXA arrays are reset too, and
// SwitchFamily has no pointer to them. For n = 3, each source starts with the texts "string3" and
// "stringX3", the value 13 and the condition index 2.
#define VELM4_DEFAULTS(n)                                                \
    BS##n##XA[i] = 0;                                                    \
    OptionOutputSendBS##n##X[i] = 0;                                     \
    BS##n##ConditionEX[i] = 0;                                           \
    OptionOutputSendBS##n##Xstr[i] = outputCFStringFromC("string" #n);   \
    OptionOutputSendBS##n##EXstr[i] = outputCFStringFromC("stringX" #n); \
    OptionOutputSendBS##n##Xint[i] = 13;                                 \
    BS##n##ConditionX[i] = 2;
            VELM4_SWITCH_FAMILY(VELM4_DEFAULTS)
#undef VELM4_DEFAULTS
        }
    }
    // The loop above has already stored condition 2 for each source. These calls store it again
    // for source 0 and also move the nine popups to that item.
    for (int n = 0; n < 9; ++n)
        setpopupBSCondition(n, 2);
    firstTimesetOptionPortQ = 0;
    firstTimesetOptionModeQ = 0;
    firstTimeneedupdateSerialOutNotification = 0;
}

// ---------------------------------------------------------------------------
// Windows.

QWidget* NQAppController::serialOutputWindow(QWidget*& window, const char* nib)
{
    // The window parameter is a reference to the outlet variable itself. Loading the nib with this
    // object as owner fills that variable through serialOutputConnections, so the return sees the
    // new window; a pointer passed by value would still be null. Later calls find it set and skip
    // the load.
    if (!window)
        appkit::loadNibNamed(QString::fromLatin1(nib), this);
    return window;
}

// Loads the window first, so that its controls are connected, then passes each stored port setting
// through its setter to bring the controls into line.
void NQAppController::setOptionPortQ()
{
    std::printf("setOptionPortQ OutportDatabit %d\n", OutportDatabit.load());
    std::fflush(stdout);
    showTheWindow(serialOutputWindow(serialOut.OptionPortWindow, "OptionPortWindow"));
    setpopupOutportBPS(OutportBPS);
    // Each setting is read once into a local, so the range check and the setter see the same
    // number even if the setting changes in between.
    const int databit = OutportDatabit, parity = OutportParity;
    if (databit >= 0 && databit <= 2)
        setOptionOutputDatabit(databit, 1);
    if (parity >= 0 && parity <= 2)
        setOptionOutputParity(parity, 1);
    if (OutportCTSflowControl) {
        setOptionOutputCTSflowOFF(0);
        setOptionOutputCTSflowON(1);
    } else {
        setOptionOutputCTSflowOFF(1);
        setOptionOutputCTSflowON(0);
    }
}

// Shows the stored settings by passing each through its own setter, which stores the same value
// again and sets the control. This is not a pure display: a switch whose send state is on has its
// text posted by setOptionOutputSendBS.
void NQAppController::setOptionModeQ()
{
    showTheWindow(serialOutputWindow(serialOut.OptionOutPutWindow, "OptionOutPutWindow"));
    // Fixed once for the whole refresh, so the logged state, the switch loop and the final
    // setpopupBrainChannel call refer to the same source.
    const int source = serialOutputSource();
    int bs0;
    {
        std::lock_guard lock(serialOutputMutex);
        bs0 = OptionOutputSendBS0X[source];
    }
    std::printf("setOptionModeQ SerialOutX 2 %d\n", SerialOutX.load());
    std::printf("setOptionModeQ OptionOutputSendBS0X %d\n", bs0);
    std::fflush(stdout);
    const int set = OptionBrainRhythmFormatX, format = OptionOutputFormatX;
    if (set == 0 || set == 1)
        setOptionBrainRhythmFormat(set, 1);
    if (format >= 0 && format <= 3)
        setOptionOutputFormat(format, 1);
    setOptionOutputSendRawdata(OptionOutputSendRawdataX);
    setOptionOutputSendCoherence(OptionOutputSendCoherenceX);
    setOptionOutputSendLRCoherence(OptionOutputSendLRCoherenceX);
    for (int n = 0; n < 9; ++n) {
        int v;
        {
            // Held only for the read, because setOptionOutputSendBS takes this mutex itself.
            std::lock_guard lock(serialOutputMutex);
            v = kFamilies[n].send[source];
        }
        setOptionOutputSendBS(n, v);
    }
    setSerialOutputON(SerialOutX);
    setOptionOutput64(OptionOutput64X);
    setReturnChar(setReturnCharX);
    setNewLineChar(setNewLineCharX);
    setpopupSerialOutputTiming(SerialOutTimingX);
    // Comes last and fills what the lines above leave alone: the texts, second switches, numbers,
    // delay and condition popups of this source.
    setpopupBrainChannel(source);
}

void NQAppController::CloseOptionPortSetup()
{
    auto& ports = PortSettings::sharedPortSettings();
    // Off comes before on, so the output ends switched on. Both calls run even if the window was
    // never loaded; only the close depends on it.
    ports.setoffSerialOutX(1);
    ports.setonSerialOutX(1);
    if (serialOut.OptionPortWindow)
        serialOut.OptionPortWindow->close();
}

void NQAppController::CloseOptionOutputModeSetup()
{
    if (serialOut.OptionOutPutWindow)
        serialOut.OptionOutPutWindow->close();
}

void NQAppController::OptionOutputFormat()
{
    showTheWindow(serialOutputWindow(serialOut.FormatWindow, "FormatWindow"));
}

void NQAppController::SetOptionOutputFormat()
{
    if (serialOut.FormatWindow)
        serialOut.FormatWindow->close();
}

void NQAppController::OptionOutputHelp() { showTheWindow(serialOutputWindow(serialOut.HelpWindow, "HelpWindow")); }

void NQAppController::SetOptionOutputHelp()
{
    if (serialOut.HelpWindow)
        serialOut.HelpWindow->close();
}

// ---------------------------------------------------------------------------
// Output-mode setters.

void NQAppController::setSerialOutputON(int n)
{
    // Any nonzero state is stored as 1, so SerialOutX holds just 0 or 1. The log prints both the
    // raw argument and the stored result.
    SerialOutX = n != 0 ? 1 : 0;
    setButtonOn(serialOut.setSerialOutputON, SerialOutX);
    std::printf("setSerialOutputON state %d SerialOutX%d\n", n, SerialOutX.load());
    std::fflush(stdout);
}

void NQAppController::setOptionOutputSendRawdata(int n)
{
    OptionOutputSendRawdataX = n;
    setButtonOn(serialOut.setOptionOutputSendRawdata, n);
}

void NQAppController::setOptionOutputSendCoherence(int n)
{
    OptionOutputSendCoherenceX = n;
    setButtonOn(serialOut.setOptionOutputSendCoherence, n);
}

void NQAppController::setOptionOutputSendLRCoherence(int n)
{
    OptionOutputSendLRCoherenceX = n;
    setButtonOn(serialOut.setOptionOutputSendLRCoherence, n);
}

void NQAppController::setOptionOutput64(int n)
{
    OptionOutput64X = n;
    setButtonOn(serialOut.setOptionOutput64, n);
}

// set is zero-based while the control names count from 1, so set 0 is setOptionBrainRhythmFormat1.
// An index outside 0 to 1 changes nothing.
void NQAppController::setOptionBrainRhythmFormat(int set, int state)
{
    if (set < 0 || set > 1)
        return;
    setRadio(serialOut.setOptionBrainRhythmFormat, set, state);
    OptionBrainRhythmFormatX = set;
}

// The same pattern with four choices, 0 to 3. setRadio clears the other three buttons.
void NQAppController::setOptionOutputFormat(int format, int state)
{
    if (format < 0 || format > 3)
        return;
    setRadio(serialOut.setOptionOutputFormat, format, state);
    OptionOutputFormatX = format;
}

void NQAppController::setReturnChar(int v)
{
    setReturnCharX = v;
    setButtonOn(serialOut.setReturnChar, v);
    std::printf("setReturnChar = %d \n", v);
    std::fflush(stdout);
}

void NQAppController::setNewLineChar(int v)
{
    setNewLineCharX = v;
    setButtonOn(serialOut.setNewLineChar, v);
    std::printf("setNewLineChar = %d \n", v);
    std::fflush(stdout);
}

// The field keeps the text exactly as typed while only the leading integer is stored: "12ms" stays
// visible but stores 12. The next setpopupBrainChannel call replaces the text with the stored
// number.
void NQAppController::DelayTimeStr(const std::string& typed)
{
    DelayTimeSendStringX = typedInteger(typed);
    showText(serialOut.OptionOutputDelayTimeStr, typed);
}

void NQAppController::setpopupSerialOutputTiming(int index)
{
    SerialOutTimingX = index;
    appkit::selectItemAtIndex(serialOut.popupSerialOutputTiming, index);
}

// Makes source the current one and reloads the switch controls from its slots. The setters used
// for this write back into the current source's slots, so the order of steps below matters.
void NQAppController::setpopupBrainChannel(int source)
{
    const int c = std::clamp(source, 0, 9);
    // Must be set before the setters run. They look up the source themselves, and with the old one
    // still current they would copy the new source's states into the old source's slots.
    brainChannelX = c;
    // A private copy of the nine switches. The setters take the mutex themselves, so the row is
    // read under one lock first and shown after it is released.
    SerialSwitchSetting row[9];
    int delay = DelayTimeSendStringX;
    {
        std::lock_guard lock(serialOutputMutex);
        for (int n = 0; n < 9; ++n) {
            const SwitchFamily& f = kFamilies[n];
            row[n] = {f.send[c], f.value[c], f.condition[c], f.elseOn[c], f.text[c], f.elseText[c]};
        }
    }
    // Writes each send state back unchanged and sets its button. For a state that is on, the text
    // of the new source is posted as well, so choosing a source can send output.
    for (int n = 0; n < 9; ++n)
        setOptionOutputSendBS(n, row[n].send);
    for (int n = 0; n < 9; ++n)
        showText(serialOut.OptionOutputSendBSStr[n], row[n].text);
    for (int n = 0; n < 9; ++n)
        setOptionOutputXSendBS(n, row[n].elseOn);
    for (int n = 0; n < 9; ++n)
        showText(serialOut.OptionOutputSendBSXStr[n], row[n].elseText);
    // The delay is a single setting shared by all sources, so it is shown again here but not taken
    // from the row.
    appkit::setStringValue(serialOut.OptionOutputDelayTimeStr, QString::number(delay));
    for (int n = 0; n < 9; ++n)
        appkit::setStringValue(serialOut.OptionOutputSendBSInt[n], QString::number(row[n].value));
    for (int n = 0; n < 9; ++n)
        setpopupBSCondition(n, row[n].condition);
}

// Stores the state for the current source, sets the button and, when v is nonzero, posts the
// switch's text straight away. Setting a switch that is already on posts it again.
void NQAppController::setOptionOutputSendBS(int switchNumber, int v)
{
    if (!validSwitch(switchNumber))
        return;
    const int source = serialOutputSource();
    // The text is copied under the lock and posted after it, so the mutex is not held during the
    // call into the port.
    std::string text;
    {
        std::lock_guard lock(serialOutputMutex);
        kFamilies[switchNumber].send[source] = v;
        text = kFamilies[switchNumber].text[source];
    }
    setButtonOn(serialOut.setOptionOutputSendBS[switchNumber], v);
    if (v)
        NQSerialPort::sharedNQSerialPort().postSerialOutBS(text);
}

// The counterpart of setOptionOutputSendBS for the second text: same steps, but with elseOn and
// elseText.
void NQAppController::setOptionOutputXSendBS(int switchNumber, int v)
{
    if (!validSwitch(switchNumber))
        return;
    const int source = serialOutputSource();
    std::string text;
    {
        std::lock_guard lock(serialOutputMutex);
        kFamilies[switchNumber].elseOn[source] = v;
        text = kFamilies[switchNumber].elseText[source];
    }
    setButtonOn(serialOut.setOptionOutputXSendBS[switchNumber], v);
    if (v)
        NQSerialPort::sharedNQSerialPort().postSerialOutBS(text);
}

// Stores the text for the current source without posting it. setOptionOutputSendBS picks it up the
// next time the switch is set to on.
void NQAppController::sendBSStr(int switchNumber, const std::string& typed)
{
    if (!validSwitch(switchNumber))
        return;
    showText(serialOut.OptionOutputSendBSStr[switchNumber], typed);
    std::lock_guard lock(serialOutputMutex);
    kFamilies[switchNumber].text[serialOutputSource()] = outputCFStringFromC(typed.c_str());
}

void NQAppController::sendBSXStr(int switchNumber, const std::string& typed)
{
    if (!validSwitch(switchNumber))
        return;
    showText(serialOut.OptionOutputSendBSXStr[switchNumber], typed);
    std::lock_guard lock(serialOutputMutex);
    kFamilies[switchNumber].elseText[serialOutputSource()] = outputCFStringFromC(typed.c_str());
}

// The field shows the typed text, while the array gets its leading integer, or 0 if there is none.
void NQAppController::sendBSInt(int switchNumber, const std::string& typed)
{
    if (!validSwitch(switchNumber))
        return;
    showText(serialOut.OptionOutputSendBSInt[switchNumber], typed);
    std::lock_guard lock(serialOutputMutex);
    kFamilies[switchNumber].value[serialOutputSource()] = typedInteger(typed);
}

void NQAppController::setpopupBSCondition(int switchNumber, int n)
{
    if (!validSwitch(switchNumber))
        return;
    {
        // The lock covers only the array write and is released before the popup is touched.
        std::lock_guard lock(serialOutputMutex);
        kFamilies[switchNumber].condition[serialOutputSource()] = n;
    }
    appkit::selectItemAtIndex(serialOut.popupBSCondition[switchNumber], n);
}

void NQAppController::setSetAllOutputOFFSetup(int)
{
    setOptionOutputSendRawdata(0);
    setOptionOutputSendCoherence(0);
    setOptionOutputSendLRCoherence(0);
    // A state of 0 posts no text, so this loop clears the current source's send states without
    // producing output.
    for (int n = 0; n < 9; ++n)
        setOptionOutputSendBS(n, 0);
    setSerialOutputON(0);
}

// ---------------------------------------------------------------------------
// Port setters.

void NQAppController::setpopupOutportBPS(int index)
{
    OutportBPS = index;
    appkit::selectItemAtIndex(serialOut.popupOutportBPS, index);
}

// databit 0, 1 and 2 stand for 6, 7 and 8 bits. Only a nonzero v selects; a call with v 0 leaves
// the setting and buttons as they are and just logs the value still in force.
void NQAppController::setOptionOutputDatabit(int databit, int v)
{
    // The order must match the databit index, since the log line picks its name from here.
    static const char* const kNames[3] = {"setOptionOutputData6bit", "setOptionOutputData7bit",
                                          "setOptionOutputData8bit"};
    if (databit < 0 || databit > 2)
        return;
    if (v) {
        OutportDatabit = databit;
        setRadio(serialOut.setOptionOutputData, databit, 1);
    }
    std::printf("%s = %d OutportDatabit = %d\n", kNames[databit], v, OutportDatabit.load());
    std::fflush(stdout);
}

// A button reporting 0 is ignored, so one of the choices always stays stored. Index 0 is no
// parity, 1 odd and 2 even, following the name table in serialOutputConnections.
void NQAppController::setOptionOutputParity(int parity, int v)
{
    if (parity < 0 || parity > 2 || !v)
        return;
    OutportParity = parity;
    setRadio(serialOut.setOptionOutputParity, parity, 1);
}

// Here the index is itself the setting: 0 is flow control off, 1 is on.
void NQAppController::setOptionOutputCTSflow(int on, int v)
{
    if (on < 0 || on > 1 || !v)
        return;
    OutportCTSflowControl = on;
    setRadio(serialOut.setOptionOutputCTSflow, on, 1);
}

// Gives the same port settings as applySerialOutputResets: 8 bits, no parity, no flow control and
// speed item 2. It goes through the setters so the controls follow.
void NQAppController::OptionOutputSetToDefault()
{
    setOptionOutputData8bit(1);
    setOptionOutputNoParity(1);
    setOptionOutputCTSflowOFF(1);
    setpopupOutportBPS(2);
}

// ---------------------------------------------------------------------------
// Outlets and actions of the four nibs.

void NQAppController::serialOutputConnections(appkit::NibConnections& c)
{
    // An alias to the member struct, not a copy: the outlets must be bound to the controller's own
    // variables, because the setters and serialOutputWindow read them there.
    auto& o = serialOut;
    c.outlet("OptionPortWindow", o.OptionPortWindow);
    c.outlet("OptionOutPutWindow", o.OptionOutPutWindow);
    c.outlet("FormatWindow", o.FormatWindow);
    c.outlet("HelpWindow", o.HelpWindow);
    c.outlet("setSerialOutputON", o.setSerialOutputON);
    c.outlet("setOptionOutputSendRawdata", o.setOptionOutputSendRawdata);
    c.outlet("setOptionOutputSendCoherence", o.setOptionOutputSendCoherence);
    c.outlet("setOptionOutputSendLRCoherence", o.setOptionOutputSendLRCoherence);
    c.outlet("setOptionOutput64", o.setOptionOutput64);
    c.outlet("setReturnChar", o.setReturnChar);
    c.outlet("setNewLineChar", o.setNewLineChar);
    c.outlet("OptionOutputDelayTimeStr", o.OptionOutputDelayTimeStr);
    c.outlet("popupSerialOutputTiming", o.popupSerialOutputTiming);
    c.outlet("popupBrainChannel", o.popupBrainChannel);
    c.outlet("popupOutportBPS", o.popupOutportBPS);
    // Outlet names count from 1 and the arrays from 0, so "setOptionBrainRhythmFormat1" fills
    // element 0.
    for (int i = 0; i < 2; ++i)
        c.outlet(QStringLiteral("setOptionBrainRhythmFormat%1").arg(i + 1), o.setOptionBrainRhythmFormat[i]);
    for (int i = 0; i < 4; ++i)
        c.outlet(QStringLiteral("setOptionOutputFormat%1").arg(i + 1), o.setOptionOutputFormat[i]);
    // The switch names count from 0 like the arrays, so no offset is added here.
    for (int n = 0; n < 9; ++n) {
        c.outlet(QStringLiteral("setOptionOutputSendBS%1").arg(n), o.setOptionOutputSendBS[n]);
        c.outlet(QStringLiteral("setOptionOutputXSendBS%1").arg(n), o.setOptionOutputXSendBS[n]);
        c.outlet(QStringLiteral("OptionOutputSendBS%1Str").arg(n), o.OptionOutputSendBSStr[n]);
        c.outlet(QStringLiteral("OptionOutputSendBS%1XStr").arg(n), o.OptionOutputSendBSXStr[n]);
        c.outlet(QStringLiteral("OptionOutputSendBS%1Int").arg(n), o.OptionOutputSendBSInt[n]);
        c.outlet(QStringLiteral("popupBS%1Condition").arg(n), o.popupBSCondition[n]);
    }
    // The order of these three tables defines the stored numbers: position i names both the outlet
    // and the index handed to the setter. Reordering them would change what a stored setting
    // means.
    const char* const bits[3] = {"6bit", "7bit", "8bit"};
    const char* const parities[3] = {"NoParity", "OddParity", "EvenParity"};
    const char* const cts[2] = {"CTSflowOFF", "CTSflowON"};
    for (int i = 0; i < 3; ++i) {
        c.outlet(QStringLiteral("setOptionOutputData%1").arg(QLatin1String(bits[i])), o.setOptionOutputData[i]);
        c.outlet(QStringLiteral("setOptionOutput%1").arg(QLatin1String(parities[i])), o.setOptionOutputParity[i]);
        // i is captured by value. A reference would dangle once the loop ends, as the action runs
        // much later.
        c.action(QStringLiteral("OptionOutputData%1").arg(QLatin1String(bits[i])),
                 [this, i](QObject* b) { setOptionOutputDatabit(i, appkit::integerValue(b)); });
        c.action(QStringLiteral("OptionOutput%1").arg(QLatin1String(parities[i])),
                 [this, i](QObject* b) { setOptionOutputParity(i, appkit::integerValue(b)); });
    }
    for (int i = 0; i < 2; ++i) {
        c.outlet(QStringLiteral("setOptionOutput%1").arg(QLatin1String(cts[i])), o.setOptionOutputCTSflow[i]);
        c.action(QStringLiteral("OptionOutput%1").arg(QLatin1String(cts[i])),
                 [this, i](QObject* b) { setOptionOutputCTSflow(i, appkit::integerValue(b)); });
    }

    // These two helpers are locals, so the actions below capture copies of them.
    auto state = [](QObject* b) { return appkit::integerValue(b); };
    auto typed = [](QObject* f) { return appkit::stringValue(f).toStdString(); };
    c.action("SerialOutputON", [this, state](QObject* b) { setSerialOutputON(state(b)); });
    c.action("OptionOutputSendRawdata", [this, state](QObject* b) { setOptionOutputSendRawdata(state(b)); });
    c.action("OptionOutputSendCoherence", [this, state](QObject* b) { setOptionOutputSendCoherence(state(b)); });
    c.action("OptionOutputSendLRCoherence", [this, state](QObject* b) { setOptionOutputSendLRCoherence(state(b)); });
    c.action("OptionOutput64", [this, state](QObject* b) { setOptionOutput64(state(b)); });
    for (int i = 0; i < 2; ++i)
        c.action(QStringLiteral("OptionBrainRhythmFormat%1").arg(i + 1),
                 [this, i, state](QObject* b) { setOptionBrainRhythmFormat(i, state(b)); });
    for (int i = 0; i < 4; ++i)
        c.action(QStringLiteral("OptionOutputFormat%1").arg(i + 1),
                 [this, i, state](QObject* b) { setOptionOutputFormat(i, state(b)); });
    c.action("sendReturnChar", [this, state](QObject* b) { setReturnChar(state(b)); });
    c.action("sendNewLineChar", [this, state](QObject* b) { setNewLineChar(state(b)); });
    c.action("DelayTimeStr", [this, typed](QObject* f) { DelayTimeStr(typed(f)); });
    c.action("selectpopupSerialOutputTiming",
             [this](QObject* p) { setpopupSerialOutputTiming(appkit::indexOfSelectedItem(p)); });
    c.action("selectpopupBrainChannel", [this](QObject* p) { setpopupBrainChannel(appkit::indexOfSelectedItem(p)); });
    c.action("selectpopupOutportBPS", [this](QObject* p) { setpopupOutportBPS(appkit::indexOfSelectedItem(p)); });
    for (int n = 0; n < 9; ++n) {
        c.action(QStringLiteral("OptionOutputSendBS%1").arg(n),
                 [this, n, state](QObject* b) { setOptionOutputSendBS(n, state(b)); });
        c.action(QStringLiteral("OptionOutputXSendBS%1").arg(n),
                 [this, n, state](QObject* b) { setOptionOutputXSendBS(n, state(b)); });
        c.action(QStringLiteral("sendBS%1Str").arg(n), [this, n, typed](QObject* f) { sendBSStr(n, typed(f)); });
        c.action(QStringLiteral("sendBS%1XStr").arg(n), [this, n, typed](QObject* f) { sendBSXStr(n, typed(f)); });
        c.action(QStringLiteral("sendBS%1Int").arg(n), [this, n, typed](QObject* f) { sendBSInt(n, typed(f)); });
        c.action(QStringLiteral("selectpopupBS%1Condition").arg(n),
                 [this, n](QObject* p) { setpopupBSCondition(n, appkit::indexOfSelectedItem(p)); });
    }
    c.action("SetAllOutputOFFSetup", [this](QObject*) { setSetAllOutputOFFSetup(0); });
    c.action("OptionOutputSetToDefault", [this](QObject*) { OptionOutputSetToDefault(); });
    c.action("CloseOptionPortSetup", [this](QObject*) { CloseOptionPortSetup(); });
    c.action("CloseOptionOutputModeSetup", [this](QObject*) { CloseOptionOutputModeSetup(); });
    // Without a number this name opens the format window; with 1 to 4 appended it selects a
    // format, as bound above.
    c.action("OptionOutputFormat", [this](QObject*) { OptionOutputFormat(); });
    c.action("SetOptionOutputFormat", [this](QObject*) { SetOptionOutputFormat(); });
    c.action("OptionOutputHelp", [this](QObject*) { OptionOutputHelp(); });
    c.action("SetOptionOutputHelp", [this](QObject*) { SetOptionOutputHelp(); });
}

} // namespace studio
