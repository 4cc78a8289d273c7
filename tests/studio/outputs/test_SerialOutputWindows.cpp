// The serial output's two option windows, driven through their controls, and
// the whole output: eegsim feeds port 1, a second pseudo-terminal stands for
// the device on the output port, and the test reads what arrives there.
#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "platform/appkit/Alert.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/OutputsWiring.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/SetPortView.h"
#include "studio/shell/SubViewController.h"
#include "studio/shell/VelmStudioPlugIn.h"

#include "../../support/EegsimProcess.h"
#include "tests/support/PortPaneShown.h"
#include "tests/support/TempPath.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace studio;

namespace {

// Finds a window by object name. Hidden windows are found as well, so the tests check visibility
// separately; null means the window has not been created.
QWidget* topLevel(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

// Looks a control up inside one named window. A missing window or control is reported with both
// names, and the caller gets null.
template <class T>
T* control(const char* window, const char* name)
{
    QWidget* w = topLevel(window);
    T* c = w ? w->findChild<T*>(QLatin1String(name)) : nullptr;
    EXPECT_TRUE(c) << window << "/" << name;
    return c;
}

// setCurrentIndex does not emit activated, the signal of a user's choice, so it is sent by hand.
void choose(QComboBox* popup, int index)
{
    ASSERT_TRUE(popup);
    popup->setCurrentIndex(index);
    emit popup->activated(index);
}

// A null pop-up is passed on as it is, so the assertion in the index version reports it.
void choose(QComboBox* popup, const QString& title) { choose(popup, popup ? popup->findText(title) : -1); }

// setText alone does not emit editingFinished, which Qt sends on Return or loss of focus, so the
// signal is added here.
void type(QLineEdit* field, const QString& text)
{
    ASSERT_TRUE(field);
    field->setText(text);
    emit field->editingFinished();
}

// A missing button reads as unchecked, but control() has already recorded the failure, so an
// EXPECT_FALSE cannot hide it.
bool checked(const char* window, const char* name)
{
    auto* b = control<QAbstractButton>(window, name);
    return b && b->isChecked();
}

void shoot(QWidget* w, const char* file)
{
    // Not a check: the window as the user sees it.
    const QString dir = QString::fromStdString(velmtest::shotsFolder());
    // Without a folder for pictures nothing is written, and the tests run the same.
    if (dir.isEmpty() || !w)
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(QLatin1String(file)));
}

} // namespace

TEST(SerialOutputWindows, StartUpValuesAndRadioGroups)
{
    // The controller is one shared instance, and the options live in global variables, so what one
    // test sets is still there for the next in the same process.
    auto& c = NQAppController::sharedNQAppController();
    c.setOptionModeQ();
    const char* mode = "OptionOutPutWindow";
    ASSERT_TRUE(topLevel(mode));
    EXPECT_TRUE(topLevel(mode)->isVisible());
    EXPECT_FALSE(checked(mode, "setSerialOutputON"));
    EXPECT_TRUE(checked(mode, "setOptionOutputFormat3"));
    EXPECT_FALSE(checked(mode, "setOptionOutputFormat1"));
    EXPECT_TRUE(checked(mode, "setOptionBrainRhythmFormat1"));
    EXPECT_FALSE(checked(mode, "setOptionOutput64"));
    EXPECT_TRUE(checked(mode, "setReturnChar"));
    EXPECT_FALSE(checked(mode, "setNewLineChar"));
    EXPECT_EQ(control<QComboBox>(mode, "popupSerialOutputTiming")->currentIndex(), 0);
    EXPECT_EQ(control<QComboBox>(mode, "popupBrainChannel")->currentIndex(), 0);
    EXPECT_EQ(control<QLineEdit>(mode, "OptionOutputDelayTimeStr")->text(), "0");
    // Each of the nine switches has two check boxes, two texts, a number and a condition, whose
    // object names are built from the digit.
    for (int n = 0; n < 9; ++n) {
        const std::string i = std::to_string(n);
        EXPECT_FALSE(checked(mode, ("setOptionOutputSendBS" + i).c_str()));
        EXPECT_FALSE(checked(mode, ("setOptionOutputXSendBS" + i).c_str()));
        EXPECT_EQ(control<QLineEdit>(mode, ("OptionOutputSendBS" + i + "Str").c_str())->text().toStdString(), "string" + i);
        EXPECT_EQ(control<QLineEdit>(mode, ("OptionOutputSendBS" + i + "XStr").c_str())->text().toStdString(), "stringX" + i);
        EXPECT_EQ(control<QLineEdit>(mode, ("OptionOutputSendBS" + i + "Int").c_str())->text(), "13");
        EXPECT_EQ(control<QComboBox>(mode, ("popupBS" + i + "Condition").c_str())->currentIndex(), 2);
    }
    // Every source has the same start-up switches.
    SerialSwitchSettings all;
    // Copies all ten sources by nine switches at once, since the window shows only the current
    // source.
    copySerialSwitchSettings(all);
    for (int s = 0; s < 10; ++s)
        for (int n = 0; n < 9; ++n) {
            EXPECT_EQ(all[s][n].send, 0);
            EXPECT_EQ(all[s][n].value, 13);
            EXPECT_EQ(all[s][n].condition, 2);
            EXPECT_EQ(all[s][n].text, "string" + std::to_string(n));
        }
    // Number format: a radio group whatever the click did.
    control<QAbstractButton>(mode, "setOptionOutputFormat2")->click();
    EXPECT_EQ(OptionOutputFormatX.load(), 1);
    EXPECT_FALSE(checked(mode, "setOptionOutputFormat3"));
    shoot(topLevel(mode), "serial-output-mode.png");

    c.setOptionPortQ();
    const char* port = "OptionPortWindow";
    ASSERT_TRUE(topLevel(port));
    EXPECT_EQ(control<QComboBox>(port, "popupOutportBPS")->currentIndex(), 2);
    EXPECT_TRUE(checked(port, "setOptionOutputData8bit"));
    EXPECT_TRUE(checked(port, "setOptionOutputNoParity"));
    EXPECT_TRUE(checked(port, "setOptionOutputCTSflowOFF"));
    EXPECT_FALSE(checked(port, "setOptionOutputCTSflowON"));
    // Even parity is stored as 2, and choosing it must turn off the box for no parity.
    control<QAbstractButton>(port, "setOptionOutputEvenParity")->click();
    EXPECT_EQ(OutportParity.load(), 2);
    EXPECT_FALSE(checked(port, "setOptionOutputNoParity"));
    // Unchecking the box that is on changes nothing.
    control<QAbstractButton>(port, "setOptionOutputEvenParity")->click();
    // The second click would uncheck the box, but one choice of the group must stay in force.
    EXPECT_EQ(OutportParity.load(), 2);
    EXPECT_FALSE(checked(port, "setOptionOutputNoParity"));
    EXPECT_FALSE(checked(port, "setOptionOutputOddParity"));
    // Resetting must update both the stored value and the boxes on screen.
    control<QAbstractButton>(port, "setOptionOutputSetToDefault")->click();
    EXPECT_EQ(OutportParity.load(), 0);
    EXPECT_TRUE(checked(port, "setOptionOutputNoParity"));
    shoot(topLevel(port), "serial-output-port.png");

    c.OptionOutputFormat();
    c.OptionOutputHelp();
    EXPECT_TRUE(topLevel("FormatWindow") && topLevel("FormatWindow")->isVisible());
    EXPECT_TRUE(topLevel("HelpWindow") && topLevel("HelpWindow")->isVisible());
    shoot(topLevel("FormatWindow"), "serial-output-formats.png");
    // Confirming the format closes its window; a hidden window is still found by name, so only its
    // visibility changes.
    c.SetOptionOutputFormat();
    EXPECT_FALSE(topLevel("FormatWindow")->isVisible());
}

TEST(SerialOutputWindows, RestoredOptionsSurviveTheFirstOpenings)
{
    auto& c = NQAppController::sharedNQAppController();
    // As a settings record restores them after start-up, a source out of range included.
    openfromFileOutputPortX = 1;
    // The values are set before the windows are opened. Opening must display them and not write
    // start-up defaults over them.
    OutportBPS = 5;
    OutportDatabit = 0;
    OutportParity = 1;
    OutportCTSflowControl = 1;
    SerialOutX = 1;
    OptionOutputFormatX = 3;
    OptionBrainRhythmFormatX = 1;
    SerialOutTimingX = 4;
    setReturnCharX = 0;
    brainChannelX = 11;
    {
        // The strings and conditions are shared under this mutex. The braces release it before the
        // windows open below.
        std::lock_guard lock(serialOutputMutex);
        // Written to source 9 because the out-of-range 11 is expected to end up there, and only
        // then do the window's fields show these values.
        OptionOutputSendBS2Xstr[9] = "restored";
        BS2ConditionX[9] = 7;
    }
    c.setOptionPortQ();
    c.setOptionModeQ();
    EXPECT_EQ(OutportBPS.load(), 5);
    EXPECT_EQ(OutportDatabit.load(), 0);
    EXPECT_EQ(OutportParity.load(), 1);
    EXPECT_EQ(OutportCTSflowControl.load(), 1);
    EXPECT_TRUE(checked("OptionPortWindow", "setOptionOutputCTSflowON"));
    EXPECT_EQ(SerialOutX.load(), 1);
    EXPECT_EQ(OptionOutputFormatX.load(), 3);
    // Stored value 3 shows as Format4, and rhythm format 1 as its Format2: suffixes are one higher
    // than the values.
    EXPECT_TRUE(checked("OptionOutPutWindow", "setOptionOutputFormat4"));
    EXPECT_TRUE(checked("OptionOutPutWindow", "setOptionBrainRhythmFormat2"));
    EXPECT_EQ(SerialOutTimingX.load(), 4);
    EXPECT_EQ(setReturnCharX.load(), 0);
    // The window edits the last source there is.
    EXPECT_EQ(brainChannelX.load(), 9);
    EXPECT_EQ(control<QLineEdit>("OptionOutPutWindow", "OptionOutputSendBS2Str")->text(), "restored");
    EXPECT_EQ(control<QComboBox>("OptionOutPutWindow", "popupBS2Condition")->currentIndex(), 7);
}

// Sets up both ends of the output: a simulator as the input device and a pseudo-terminal whose
// master side the test reads. The members are destroyed in reverse order, so the folder outlives
// the simulator that uses it.
class SerialOutputEndToEnd : public ::testing::Test {
protected:
    velmtest::DeviceFolder folder;
    std::unique_ptr<velmtest::Eegsim> sim;
    std::unique_ptr<SubViewController> owner;
    // A QPointer turns null when the widget is destroyed elsewhere, so the delete in TearDown
    // cannot hit it twice.
    QPointer<QWidget> pane;
    int master = -1;

    void SetUp() override
    {
        // The skip leaves SetUp at once, but gtest still runs TearDown; master is then -1 and is
        // not closed.
        if (!velmtest::haveEegsim())
            GTEST_SKIP() << "eegsim not built";
        wireOutputs();
        SelectDevice = 0;
        DeviceConfig = 1;
        SampleSpeed = 120;
        maxploop = 432000;
        // The size is taken from maxploop, so that has to be set first.
        NQSerialPort::sharedNQSerialPort().initMalloc(maxploop);
        // As the start-up sequence does: FFT tables and the 10 ms analysis.
        NQFFT::fftinit(8, 'n');
        NQFFT::sharedNQFFT().init();
        // The two channels carry 10 Hz and 20 Hz, an alpha and a beta frequency, so left and right
        // must peak in different bands.
        sim = std::make_unique<velmtest::Eegsim>(std::vector<std::string>{
            "--kind", "0", "--dir", folder.path, "--name", "Wendr1", "--channels", "10:50;20:30"});
        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and O_CLOEXEC
        // keeps programs started later from inheriting it.
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        // POSIX asks for grantpt and unlockpt before the slave side is opened.
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        // The device's own settings, which closing the output port gives back.
        termios t{};
        ASSERT_EQ(::tcgetattr(master, &t), 0);
        // 4800 differs from the 19200 chosen later, so the test can tell a restored setting from
        // one left over.
        cfsetspeed(&t, B4800);
        ASSERT_EQ(::tcsetattr(master, TCSANOW, &t), 0);
        // The link gives the slave side a serial device's name in the scanned folder; the pop-up
        // lists it without the leading cu.
        std::filesystem::create_symlink(::ptsname(master), folder.path + "/cu.usbserial-OUT");
    }
    void TearDown() override
    {
        // The output is switched off first, then the ports, then the reading threads. The pane
        // goes after them, and the master is closed last, so the device's end stays open while the
        // ports shut down.
        auto& ports = PortSettings::sharedPortSettings();
        ports.setoffSerialOutX(1);
        ports.setoffSerialALL();
        NQInputStream::sharedNQInputStream().stopThreads();
        delete pane.data();
        if (master >= 0)
            ::close(master);
    }
    template <class T>
    T* inPane(const char* name)
    {
        T* w = pane ? pane->findChild<T*>(QLatin1String(name)) : nullptr;
        EXPECT_TRUE(w) << name;
        return w;
    }
    using Lines = std::vector<std::string>;
    // What the output port sent within ms, split at each "\r".
    Lines readLines(int ms)
    {
        // The condition never holds, so this reads for the full time. Callers also use it just to
        // drain old output.
        return readLinesUntil([](const Lines&) { return false; }, ms);
    }
    // What the output port sent until done holds (or ms passed), and within
    // settleMs more.
    Lines readLinesUntil(const std::function<bool(const Lines&)>& done, int ms = 60000, int settleMs = 0)
    {
        std::string got;
        // Splits everything received so far and leaves out an unfinished tail: "ab\rcd\ref" gives
        // "ab" and "cd", and "ef" waits for its end.
        auto split = [&got] {
            Lines lines;
            size_t from = 0;
            for (size_t at; (at = got.find('\r', from)) != std::string::npos; from = at + 1)
                lines.push_back(got.substr(from, at - from));
            return lines;
        };
        bool reached = false;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            // Waiting this way keeps the event loop running, so timers and windows go on working
            // while the test reads.
            QTest::qWait(20);
            char buf[8192];
            struct pollfd p {master, POLLIN, 0};
            // The zero timeout asks only whether data is there now, so the read that follows does
            // not block the event loop.
            while (::poll(&p, 1, 0) > 0) {
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n <= 0)
                    break;
                got.append(buf, static_cast<size_t>(n));
            }
            // Once the condition holds, the deadline becomes settleMs from now. With 0 the loop
            // ends right away; a longer time catches lines that should not have come.
            if (!reached && done(split())) {
                reached = true;
                end = std::chrono::steady_clock::now() + std::chrono::milliseconds(settleMs);
            }
        }
        return split();
    }
};

// Index of the largest of the six fields of a band line.
int largestField(const std::string& line, const std::string& label)
{
    // Collects the numbers between the label and each semicolon: fields 1;2;3;9;4;5; give index 3.
    // On a tie the first one wins, and a line without fields returns -1 besides failing the count.
    std::vector<int> v;
    size_t at = label.size();
    for (size_t semi; (semi = line.find(';', at)) != std::string::npos; at = semi + 1)
        v.push_back(std::stoi(line.substr(at, semi - at)));
    EXPECT_EQ(v.size(), 6u) << line;
    return v.empty() ? -1 : static_cast<int>(std::max_element(v.begin(), v.end()) - v.begin());
}

TEST_F(SerialOutputEndToEnd, PortTabWindowsAndTicksReachTheDevice)
{
    // The class must be known before the controller below loads the nib that uses it.
    registerSetPortViewNibClass();
    owner = std::make_unique<SubViewController>("SetPort", nullptr);
    pane = owner->view();
    ASSERT_TRUE(pane);
    // The device must not be chosen before the pane's second listing.
    ASSERT_TRUE(velmtest::showPortPaneRelisted(pane));

    choose(inPane<QComboBox>("popupBvelmP"), "Wendr1");
    inPane<QAbstractButton>("setonSerialX")->click();
    QTest::qWait(100);
    ASSERT_EQ(openPort.load(), 1);
    // The output port is chosen only after port 1 is open.
    choose(inPane<QComboBox>("popupOutPort"), "usbserial-OUT");
    inPane<QAbstractButton>("onSerialOutX")->click();
    // The message is shown some time after the click, so it is awaited, and only then is the open
    // flag checked.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return inPane<QLabel>("displayOUTPortHere")->text() == "Out Port initialized successfully";
    }, 60000));
    ASSERT_EQ(openPort5.load(), 1);

    // Port window: 19200, 7 bits, even parity; closing it opens the port again.
    inPane<QAbstractButton>("OptionPortSetup")->click();
    const char* port = "OptionPortWindow";
    ASSERT_TRUE(topLevel(port) && topLevel(port)->isVisible());
    choose(control<QComboBox>(port, "popupOutportBPS"), 3);
    control<QAbstractButton>(port, "setOptionOutputData7bit")->click();
    control<QAbstractButton>(port, "setOptionOutputEvenParity")->click();
    shoot(topLevel(port), "serial-output-port-e2e.png");
    control<QAbstractButton>(port, "closeOptionPortSetup")->click();
    EXPECT_FALSE(topLevel(port)->isVisible());
    // The port must be open again by the time the click returns, as nothing is awaited here.
    ASSERT_EQ(openPort5.load(), 1);
    EXPECT_EQ(OutportDatabit.load(), 1);
    EXPECT_EQ(OutportParity.load(), 2);
    // The master reports its slave's settings. A Linux pseudo-terminal keeps
    // only the speed and PARODD of them: it forces 8 bits without parity.
    termios t{};
    ASSERT_EQ(::tcgetattr(master, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B19200);
    // PARODD marks odd parity, so even parity must leave it clear.
    EXPECT_EQ(t.c_cflag & PARODD, 0u);

    // Output-mode window: rhythm report, six bands, integers; BS0 of CH1
    // always true (count > -1); a tick every 0.1 s.
    inPane<QAbstractButton>("OptionOutputMode")->click();
    const char* mode = "OptionOutPutWindow";
    ASSERT_TRUE(topLevel(mode) && topLevel(mode)->isVisible());
    control<QAbstractButton>(mode, "setOptionOutputSendLRCoherence")->click();
    control<QAbstractButton>(mode, "setOptionBrainRhythmFormat1")->click();
    control<QAbstractButton>(mode, "setOptionOutputFormat2")->click();
    choose(control<QComboBox>(mode, "popupSerialOutputTiming"), 5);
    choose(control<QComboBox>(mode, "popupBS0Condition"), 2);
    type(control<QLineEdit>(mode, "OptionOutputSendBS0Int"), "-1");
    control<QAbstractButton>(mode, "setOptionOutputSendBS0")->click();
    // The output is switched on last, so the first tick already uses every setting above.
    control<QAbstractButton>(mode, "setSerialOutputON")->click();
    EXPECT_EQ(SerialOutX.load(), 1);
    shoot(topLevel(mode), "serial-output-mode-e2e.png");

    // A full transform's worth of samples first, then what was under way.
    EXPECT_TRUE(QTest::qWaitFor([] { return ploop.load() > 2 * fftp.load(); }, 60000));
    // The result is dropped on purpose: these lines may come from analysis done before enough
    // samples were in.
    readLines(300);
    // Five whole ticks: the first read may start inside one, and a tick ends
    // with its switch string.
    auto fromFirstHeader = [](Lines lines) {
        // Matches a tick's opening line: a time of day with .00, then the six band names in the
        // order largestField() counts them, which makes index 3 ALP and index 4 BET.
        const std::regex header(R"(\d\d:\d\d:\d\d\.00::EYE;DEL;THE;ALP;BET;ACN;)");
        auto first = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, header); });
        // Drops the remains of a tick that was already running; if no header has arrived yet,
        // everything goes.
        lines.erase(lines.begin(), first);
        return lines;
    };
    // The condition is tested on all lines so far and needs five switch strings after the first
    // header. Stopping on a string means the last tick is complete, so the counts below can be
    // compared for equality.
    const auto lines = fromFirstHeader(readLinesUntil([&](const Lines& got) {
        const Lines whole = fromFirstHeader(got);
        return std::count(whole.begin(), whole.end(), "string0") >= 5;
    }));
    const std::regex header(R"(\d\d:\d\d:\d\d\.00::EYE;DEL;THE;ALP;BET;ACN;)");
    int headers = 0, left = 0, right = 0, strings = 0;
    for (const std::string& l : lines) {
        if (std::regex_match(l, header))
            ++headers;
        // rfind with position 0 only tests whether the line begins with this text.
        if (l.rfind("LEFT  PEAK ::", 0) == 0) {
            ++left;
            EXPECT_EQ(largestField(l, "LEFT  PEAK ::"), 3) << l;  // alpha
        }
        if (l.rfind("RIGHT PEAK ::", 0) == 0) {
            ++right;
            EXPECT_EQ(largestField(l, "RIGHT PEAK ::"), 4) << l;  // beta
        }
        if (l == "string0")
            ++strings;
    }
    // More than five ticks may have arrived in the last read, so only the lower bound is fixed,
    // and the other counts must equal the number of headers.
    EXPECT_GE(headers, 5);
    EXPECT_EQ(left, headers);
    EXPECT_EQ(right, headers);
    EXPECT_EQ(strings, headers);  // once every tick

    // The patch's "Send String To Outport".
    control<QAbstractButton>(mode, "setSerialOutputON")->click();
    EXPECT_EQ(SerialOutX.load(), 0);
    // Drains what the ticks left in the terminal, so the sent string is the only line afterwards.
    readLines(300);
    velmStudioNeighbours().sendSerialOutBS("hello device");
    // Returns at the first line but listens 300 ms longer, so a repeated or stray line would break
    // the comparison.
    EXPECT_EQ(readLinesUntil([](const Lines& got) { return !got.empty(); }, 60000, 300),
              (std::vector<std::string>{"hello device"}));

    // Port 1 opened again after the output port: closing the output port
    // still restores the output device's own settings, and says nothing about
    // a pending switch-on of port 1.
    inPane<QAbstractButton>("setonSerialX")->click();
    QTest::qWait(100);
    // Alerts from earlier steps are cleared, so the check at the end concerns only the closing of
    // the output port.
    platform::appkit::clearRecordedAlerts();
    // Pretends that a switch-on of port 1 is waiting, the state in which closing the other port
    // must stay silent.
    PortONActionX = 1;
    inPane<QAbstractButton>("offSerialOutX")->click();
    EXPECT_EQ(openPort5.load(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return inPane<QLabel>("displayOUTPortHere")->text() == "Out Port closed"; }, 60000));
    termios after{};
    ASSERT_EQ(::tcgetattr(master, &after), 0);
    EXPECT_EQ(cfgetospeed(&after), B4800);
    // Gives an alert raised late, from the event loop, time to be recorded before the list is
    // checked.
    QTest::qWait(100);
    EXPECT_TRUE(platform::appkit::recordedAlerts().empty());
    // This flag is global and is not reset in TearDown, so the test clears it itself.
    PortONActionX = 0;
}
