// The event monitor on an X server of the test's own (keys_test_main): keys
// pressed in another X client (a plain window of this test) and in the
// program's own window, both typed by xdotool through the server, are
// reported with the same codes; modifier changes give one line each, with
// the monitor's modifier values.
#include "NQDrawerSound/EventMonitor.h"
#include "tests/support/PumpEvents.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// Last: the X headers' macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace studio;
using velmtest::pumpUntil;

namespace {

// Standard error into a file that the test reads while the program runs.
class StderrTap {
public:
    StderrTap()
    {
        file_ = std::tmpfile();
        std::fflush(stderr);
        saved_ = dup(2);
        dup2(fileno(file_), 2);
    }
    ~StderrTap()
    {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        std::fclose(file_);
    }
    // What was written since the last mark().
    std::string since()
    {
        std::fflush(stderr);
        struct stat st {};
        fstat(fileno(file_), &st);
        std::string out(size_t(st.st_size > mark_ ? st.st_size - mark_ : 0), '\0');
        if (!out.empty() && pread(fileno(file_), out.data(), out.size(), mark_) < 0)
            out.clear();
        return out;
    }
    void mark()
    {
        std::fflush(stderr);
        struct stat st {};
        fstat(fileno(file_), &st);
        mark_ = st.st_size;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    off_t mark_ = 0;
};

// Another application: a plain X window on a connection of its own, which
// can take the keyboard focus. It also gives spare key codes the symbols the
// server's keymap lacks (Cyrillic, Greek), for the test's run.
class OtherClient {
public:
    OtherClient()
    {
        dpy_ = XOpenDisplay(nullptr);
        if (!dpy_)
            return;
        win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(dpy_, win_, StructureNotifyMask);
        XMapWindow(dpy_, win_);
        XEvent e;
        do
            XMaskEvent(dpy_, StructureNotifyMask, &e);
        while (e.type != MapNotify);
    }
    ~OtherClient()
    {
        if (!dpy_)
            return;
        for (int code : bound_) {
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(dpy_, code, 2, none, 1);
        }
        XDestroyWindow(dpy_, win_);
        XCloseDisplay(dpy_);
    }
    bool ok() const { return dpy_ != nullptr; }
    unsigned long window() const { return win_; }
    void focus(unsigned long w)
    {
        XSetInputFocus(dpy_, w, RevertToPointerRoot, CurrentTime);
        XSync(dpy_, False);
    }
    bool focused(unsigned long w)
    {
        Window f = 0;
        int revert = 0;
        XGetInputFocus(dpy_, &f, &revert);
        return f == w;
    }
    // Puts the symbol on a key of its own unless a key types it already.
    void bind(const char* name)
    {
        const KeySym ks = XStringToKeysym(name);
        if (ks == NoSymbol || XKeysymToKeycode(dpy_, ks) != 0)
            return;
        int lo = 0, hi = 0, per = 0;
        XDisplayKeycodes(dpy_, &lo, &hi);
        KeySym* map = XGetKeyboardMapping(dpy_, KeyCode(lo), hi - lo + 1, &per);
        for (int code = hi; code >= lo; --code) {
            bool empty = true;
            for (int i = 0; i < per; ++i)
                empty = empty && map[(code - lo) * per + i] == NoSymbol;
            if (!empty)
                continue;
            KeySym lower = 0, upper = 0;
            XConvertCase(ks, &lower, &upper);
            KeySym syms[2] = {lower, upper};
            XChangeKeyboardMapping(dpy_, code, 2, syms, 1);
            XSync(dpy_, False);
            bound_.push_back(code);
            break;
        }
        XFree(map);
    }

private:
    Display* dpy_ = nullptr;
    Window win_ = 0;
    std::vector<int> bound_;
};

bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class EventMonitorKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "not an X11 session";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
        ASSERT_TRUE(other.ok());
        monitor = DomainEventMonitor();
        ASSERT_TRUE(monitor);
        own.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    }
    void TearDown() override
    {
        if (monitor)
            monitor->close();
        gProcessForegroundEvents = 0;
    }
    void tick(const char* command) { monitor->findChild<QAbstractButton*>(QStringLiteral("check") + command)->click(); }
    void focusOther()
    {
        other.focus(other.window());
        ASSERT_TRUE(pumpUntil([&] { return other.focused(other.window()); }));
    }
    void focusOwn()
    {
        other.focus(own.winId());
        ASSERT_TRUE(pumpUntil([&] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    }
    // What the monitor wrote for xdotool's arguments, up to the line of a
    // closing "space" press: the server sends events in order, so nothing of
    // the keys before comes after it.
    std::string typed(const QStringList& args)
    {
        tap.mark();
        EXPECT_TRUE(xdotool(args)) << args.join(' ').toStdString();
        EXPECT_TRUE(xdotool({"key", "space"}));
        const std::string closing = "keycode - 49 - event class = Keyboard, kind = KeyDown\n";
        EXPECT_TRUE(pumpUntil([&] { return tap.since().find(closing) != std::string::npos; }))
            << args.join(' ').toStdString() << ":\n" << tap.since();
        std::string out = tap.since();
        return out.substr(0, out.find(closing));
    }

    OtherClient other;
    StderrTap tap;
    QPointer<QWidget> monitor;
    QLineEdit own;
};

TEST_F(EventMonitorKeys, AKeyHasTheSameCodeInAnotherApplicationAndInOurOwnWindow)
{
    const struct {
        const char* keysym;
        int code;
    } cases[] = {
        {"a", 0},           {"KP_1", 83},         {"KP_Add", 69},       {"KP_Enter", 76},     {"F5", 96},
        {"F12", 111},       {"Home", 115},        {"Insert", 114},      {"Cyrillic_ef", 0},   {"Cyrillic_ya", 6},
        {"Cyrillic_io", 50}, {"Greek_omega", 9},  {"Greek_theta", 32},  {"Num_Lock", 71},
    };
    for (const auto& c : cases)
        other.bind(c.keysym);
    tick("KYDN");
    tick("FORE");
    const QRegularExpression line(QStringLiteral("^keycode - (-?\\d+) - event class = Keyboard, kind = KeyDown$"),
                                  QRegularExpression::MultilineOption);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keysym);
        // xdotool may press Num Lock around a keypad key: every key it
        // pressed is compared.
        std::vector<int> codes[2];
        for (int where = 0; where < 2; ++where) {
            if (where == 0)
                ASSERT_NO_FATAL_FAILURE(focusOther());
            else
                ASSERT_NO_FATAL_FAILURE(focusOwn());
            const QString out = QString::fromStdString(typed({"key", c.keysym}));
            for (auto it = line.globalMatch(out); it.hasNext();)
                codes[where].push_back(it.next().captured(1).toInt());
            EXPECT_NE(std::find(codes[where].begin(), codes[where].end(), c.code), codes[where].end())
                << (where ? "own window" : "other application") << ":\n" << out.toStdString();
        }
        EXPECT_EQ(codes[0], codes[1]) << "another application and our own window";
    }
}

TEST_F(EventMonitorKeys, EachModifierChangeIsOneLineWithTheMonitorsValues)
{
    tick("KYDN"); // the closing key of each sequence
    tick("KYMC");
    tick("FORE");
    const struct {
        QStringList keys;
        std::vector<std::string> values;
    } cases[] = {
        {{"key", "shift"}, {"0x200", "0x0"}},
        {{"keydown", "shift", "keydown", "ctrl", "keyup", "ctrl", "keyup", "shift"}, {"0x200", "0x1200", "0x200", "0x0"}},
        {{"keydown", "alt", "keydown", "super", "keyup", "alt", "keyup", "super"}, {"0x800", "0x900", "0x100", "0x0"}},
        {{"key", "Caps_Lock"}, {"0x400"}},
        {{"key", "Caps_Lock"}, {"0x0"}},
    };
    for (int where = 0; where < 2; ++where) {
        SCOPED_TRACE(where ? "own window" : "other application");
        if (where == 0)
            ASSERT_NO_FATAL_FAILURE(focusOther());
        else
            ASSERT_NO_FATAL_FAILURE(focusOwn());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.keys.join(' ').toStdString());
            const std::string out = typed(c.keys);
            std::string want;
            for (const std::string& v : c.values)
                want += v + " - event class = Keyboard, kind = ModifiersChanged\n";
            std::string got;
            for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
                if (out.compare(at, 2, "0x") == 0)
                    got += out.substr(at, end + 1 - at);
            EXPECT_EQ(got, want) << out;
            EXPECT_EQ(count(out, "KeyDown"), 0) << out;
        }
    }
}

} // namespace
