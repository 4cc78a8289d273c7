// velmhost: loads the plug-in bundles, reads a composition and runs it, in a
// window or headless.

#include "host/BundleLoader.h"
#include "host/Composition.h"
#include "host/CompositionRunner.h"
#include "host/FileMenu.h"
#include "host/HostWindow.h"
#include "host/MemoryReuse.h"
#include "host/PatchMenus.h"
#include "host/TimedActions.h"
#include "host/WindowControls.h"
#include "host/WindowSnapshots.h"
#include "engine/VectorLevel.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SafeWrite.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QOpenGLContext>
#include <QPointer>
#include <QWindow>
#include <QTimer>
#include <GL/freeglut.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Where the bundles and sample compositions lie, relative to the folder of
// velmhost itself: the installed layout first, then the build folder's.
#ifndef VELM4_PLUGINS_FROM_BIN
#define VELM4_PLUGINS_FROM_BIN "../lib/velm4/plugins"
#endif
#ifndef VELM4_COMPOSITIONS_FROM_BIN
#define VELM4_COMPOSITIONS_FROM_BIN "../share/velm4/compositions"
#endif
#ifndef VELM4_VERSION
#define VELM4_VERSION ""
#endif

namespace {

// The application, timing each event it hands out from its own loop (not
// those of a loop run inside a handler) once asked: one turn of the window
// thread, which holds every timed action and frame due meanwhile.
class TurnTimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool timing = false;
    qint64 longestNs = 0, longestEndNs = 0;
    QString longestWhat;
    QElapsedTimer since; // from the first frame

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!timing || depth_ > 0) return QApplication::notify(receiver, event);
        ++depth_;
        const qint64 start = since.nsecsElapsed();
        const int type = event->type();
        QPointer<QObject> guard(receiver);
        const bool done = QApplication::notify(receiver, event);
        --depth_;
        const qint64 end = since.nsecsElapsed();
        if (end - start > longestNs) {
            longestNs = end - start;
            longestEndNs = end;
            longestWhat = describe(guard, type);
        }
        return done;
    }

private:
    // The event's kind and the window it went to, by title.
    static QString describe(QObject* receiver, int type)
    {
        QString to = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QStringLiteral("gone object");
        if (auto* w = qobject_cast<QWidget*>(receiver)) to = QStringLiteral("window \"%1\"").arg(w->window()->windowTitle());
        else if (auto* win = qobject_cast<QWindow*>(receiver)) to = QStringLiteral("window \"%1\"").arg(win->title());
        return QStringLiteral("event type %1 to %2").arg(type).arg(to);
    }
    int depth_ = 0;
};

int fail(const QString& message, int code = 2)
{
    std::fprintf(stderr, "velmhost: %s\n", qPrintable(message));
    return code;
}

bool hasDisplay()
{
    const char* x = std::getenv("DISPLAY");
    return x && *x;
}

bool argGiven(int argc, char** argv, const char* name)
{
    const size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        // "--seconds 3" and "--seconds=3" alike.
        if (std::strncmp(argv[i], name, n) == 0 && (argv[i][n] == '\0' || argv[i][n] == '=')) return true;
    }
    return false;
}

// A run that asked for no window: it ends by itself or leaves its results in
// files or on standard output, so it needs no display.
bool headlessAsked(int argc, char** argv)
{
    for (const char* option : {"--no-window", "--frames", "--seconds", "--snapshot", "--window-snapshot",
                               "--window-snapshots", "--print-outputs", "--list-menus", "--help", "-h", "--version",
                               "-v", "--help-all"})
        if (argGiven(argc, argv, option)) return true;
    return false;
}

// Without a display the window cannot be shown: say so and how to run
// instead, rather than running where nobody sees it.
int noDisplay()
{
    std::fputs("velmhost: no display found (DISPLAY is not set): there is nowhere to show the window.\n"
               "velmhost: run it on a virtual display:   xvfb-run -a velmhost [COMPOSITION] [OPTIONS]\n"
               "velmhost: or headless for some seconds, writing every window as a picture:\n"
               "velmhost:     velmhost [COMPOSITION] --seconds 10 --window-snapshots DIR\n"
               "velmhost: (--frames, --seconds, --snapshot, --window-snapshot(s), --print-outputs, --list-menus or\n"
               "velmhost: --no-window ask for a run without a window; see --help)\n",
               stderr);
    return 1;
}

// Mesa gives no GL through Qt without a window system, so headless runs
// without a display get a private virtual X server that ends with us.
pid_t xServer = 0;

void stopPrivateXServer()
{
    if (xServer > 0) {
        kill(xServer, SIGTERM);
        waitpid(xServer, nullptr, 0);
        xServer = 0;
    }
}

bool startPrivateXServer()
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    xServer = pid;
    std::atexit(stopPrivateXServer);
    // The server writes its display number once it accepts connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        stopPrivateXServer();
        return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

// Qt wants a runtime folder ($XDG_RUNTIME_DIR); without a usable one it
// warns on every run and makes /tmp/runtime-USER, a name anyone can take
// first, and leaves it there. Ours is private (0700, made by mkdtemp) and
// goes at the end with all that the run's children put there (the session
// bus started for a private display writes its service folder into it), on
// a signal too.
char ownRuntimeFolder[4096];
pid_t runtimeFolderOwner = -1;

// Removes `name` in the folder `parent` with all it holds, links not
// followed. Only system calls, so that a signal handler may call it.
void removeTree(int parent, const char* name, int depth)
{
    if (unlinkat(parent, name, 0) == 0 || (errno != EISDIR && errno != EPERM) || depth > 32) return;
    const int dir = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    // Entries removed while listing may hide others: list again until empty.
    for (int pass = 0; pass < 8 && unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno == ENOTEMPTY; ++pass) {
        lseek(dir, 0, SEEK_SET);
        alignas(8) char entries[4096];
        for (long n; (n = syscall(SYS_getdents64, dir, entries, sizeof entries)) > 0;) {
            for (long at = 0; at < n;) {
                const auto* e = reinterpret_cast<const dirent64*>(entries + at);
                at += e->d_reclen;
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    removeTree(dir, e->d_name, depth + 1);
            }
        }
    }
    close(dir);
}

void removeOwnRuntimeFolder()
{
    if (ownRuntimeFolder[0] == '\0' || getpid() != runtimeFolderOwner) return;
    removeTree(AT_FDCWD, ownRuntimeFolder, 0);
}

// SIGTERM, SIGINT and SIGHUP end the run at once as before, but not before
// the private X server has ended and the runtime folder is gone.
void endOnSignal(int signal)
{
    if (getpid() == runtimeFolderOwner) {  // not a child between fork and exec
        stopPrivateXServer();
        removeOwnRuntimeFolder();
    }
    std::signal(signal, SIG_DFL);
    raise(signal);
}

// A runtime folder Qt takes: one of ours that we alone may enter (0700).
// Qt refuses any other (another user's, as after su, or one open to
// others) with a warning and makes its own in the temporary folder.
bool runtimeFolderQtTakes(const char* path)
{
    struct stat st {};
    return path && *path == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 07777) == 0700;
}

void givePrivateRuntimeFolder()
{
    // One Qt would refuse is replaced as a missing one is.
    if (runtimeFolderQtTakes(std::getenv("XDG_RUNTIME_DIR"))) return;
    runtimeFolderOwner = getpid();
    struct sigaction action {};
    action.sa_handler = endOnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
    // A signal while the folder is made waits until its name is known.
    sigset_t before;
    sigprocmask(SIG_BLOCK, &action.sa_mask, &before);
    try {
        std::string folder = platform::foundation::runtimeDir();
        folder.pop_back();  // the trailing '/'
        if (folder.size() < sizeof ownRuntimeFolder) {
            std::memcpy(ownRuntimeFolder, folder.c_str(), folder.size() + 1);
            setenv("XDG_RUNTIME_DIR", ownRuntimeFolder, 1);
            std::atexit(removeOwnRuntimeFolder);
        }
    } catch (const std::exception&) {
        // Qt says what it lacks
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Where what was asked for is printed: standard output, unless the patches'
// log lines were sent away from it (--list-menus).
FILE* resultOut = stdout;

// What a run was asked to print: on standard output, or alone in a file.
bool printResult(const QString& text, const QString& file)
{
    if (file.isEmpty()) {
        std::fputs(text.toUtf8().constData(), resultOut);
        std::fflush(resultOut);
        return true;
    }
    const QByteArray bytes = text.toUtf8();
    std::string why;
    if (platform::foundation::writeFileSafely(QFile::encodeName(file).toStdString(),
                                              std::string_view(bytes.constData(), size_t(bytes.size())),
                                              platform::foundation::WriteMode::Replace,
                                              platform::foundation::Access::Usual, &why))
        return true;
    std::fprintf(stderr, "velmhost: %s\n", why.c_str());
    return false;
}

// The first of the folders, relative to velmhost's own, that exists.
QString besideProgram(std::initializer_list<const char*> relatives)
{
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const char* relative : relatives) {
        const QString path = QDir::cleanPath(bin.absoluteFilePath(QString::fromUtf8(relative)));
        if (QFileInfo(path).isDir()) return path;
    }
    return {};
}

QString defaultPluginFolder()
{
    return besideProgram({VELM4_PLUGINS_FROM_BIN, "../plugins"});
}

// With no composition given, the analyzer in a window, as the desktop
// launcher starts it: velmstudio with the band bars and waterfalls drawn in
// the view, so that the view shows the device's data once it flows.
QString defaultComposition()
{
    const QString folder = besideProgram({VELM4_COMPOSITIONS_FROM_BIN});
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/analyzer.json");
}

// Each bundle carries its own analysis engine, and each would refuse a bad
// VELM4_SIMD on its own: refuse it here once, and let the bundles see what
// the refusal means (no cap).
void sayVectorSettingOnce()
{
    const char* value = std::getenv("VELM4_SIMD");
    if (!value || !*value || engine::parseVectorLevel(value)) return;
    engine::vectorLevel(); // reads the setting and says why it is refused
    unsetenv("VELM4_SIMD");
}

}  // namespace

int main(int argc, char** argv)
{
    velmhost::keepFreedMemoryForReuse();
    if (!hasDisplay() && !headlessAsked(argc, argv)) return noDisplay();
    givePrivateRuntimeFolder();
    // The menu list alone on standard output: what the patches log while
    // they load and start goes to standard error.
    if (argGiven(argc, argv, "--list-menus") && !argGiven(argc, argv, "--print-to")) {
        const int list = dup(STDOUT_FILENO);
        FILE* out = list >= 0 ? fdopen(list, "w") : nullptr;
        if (out) {
            resultOut = out;
            std::fflush(stdout);
            dup2(STDERR_FILENO, STDOUT_FILENO);
        } else if (list >= 0) {
            close(list);
        }
    }
    const bool wantsHelp = argGiven(argc, argv, "--help") || argGiven(argc, argv, "-h");
    if (!hasDisplay() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && (wantsHelp || !startPrivateXServer())) {
        // Without any X server: Qt's offscreen platform, which may have no GL.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // On a private X server the window is shown there, where nobody sees it
    // but --window-snapshot(s) can write it.
    const bool noWindow = argGiven(argc, argv, "--no-window") || !hasDisplay();

    velmhost::setHostGLDefaults();

    TurnTimedApplication app(argc, argv);
    // Settings go to the program's own XDG config folder (~/.config/VELM4).
    QCoreApplication::setOrganizationName(QStringLiteral("VELM4"));
    QCoreApplication::setApplicationName(QStringLiteral("velmhost"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELM4_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs a composition of plug-in patches.\n\n"
        "Alerts and file dialogs of the patches are windows like any other: answer them with --control, the "
        "alert by its title and the button by its text (\"TITLE/OK@S\"), a save dialog by typing the file "
        "name (\"Save Brain Note/fileNameEdit=FILE@S\", then \"Save Brain Note/fileNameEdit=key:Return@S\").\n\n"
        "Environment:\n"
        "  VELM4_DEVICE_DIR    folder of serial devices (as --device-dir)\n"
        "  VELM4_AUDIO_SOURCE  GStreamer source description the audio monitors take their sound from\n"
        "                      (default autoaudiosrc), e.g. \"audiotestsrc freq=440 is-live=true\".\n"
        "  VELM4_AUDIO_OUTPUT  where sound plays: default, silent or fake.\n"
        "  VELM4_RECORD_ALERTS=1  answers every alert panel at once with its default button\n"
        "                      (VELM4_ALERT_REPLY=alternate or =other: the second or third) and shows none.\n"
        "  VELM4_SIMD          caps the vector instructions of the analysis: avx2, avx or none."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("composition"),
                                 QStringLiteral("The composition file (JSON); without one, the installed analyzer "
                                                "composition (velmstudio with its picture, in a window)."),
                                 QStringLiteral("[composition]"));
    const QCommandLineOption pluginsOpt("plugins", "Folder of plug-in bundles.", "DIR");
    const QCommandLineOption secondsOpt("seconds",
                                        "Run S seconds by the wall clock, then end. As in a window, composition "
                                        "time follows the wall clock: frames the run falls behind are left out.",
                                        "S");
    const QCommandLineOption framesOpt("frames",
                                       "Run N frames, then end: frame k at composition time k/60, none left out "
                                       "(frames slower than 1/60 s make composition time fall behind the wall "
                                       "clock), so that a run acts at the same frames every time.",
                                       "N");
    const QCommandLineOption setOpt("set",
                                    "Set an input: id.key=value (repeatable); id.key=value@S sets it at "
                                    "composition time S seconds, after the patches' first start.",
                                    "id.key=value[@S]");
    const QCommandLineOption menuOpt("menu",
                                     "Trigger a menu item of the patches or velmhost's own (\"File/Quit\"), \"Menu/Sub/Item\", after the "
                                     "first frame, in the order given (repeatable); \"Menu/Item@S\" triggers it at "
                                     "composition time S seconds. An unknown or disabled item, a time that is no "
                                     "number or comes after the run's end are errors (exit code 2).",
                                     "Menu/Item[@S]");
    const QCommandLineOption controlOpt("control",
                                        "Operate a control of a shown window at composition time S seconds "
                                        "(default: after the first frame), in the order given (repeatable), "
                                        "as a person's hand would, emitting the control's action. The window "
                                        "is named by its title, the control by its object name or, for a "
                                        "button, its title. The value says what to do, by the kind of control: "
                                        "none clicks a button; \"=1\" or \"=0\" clicks a check box to that "
                                        "state; \"=TITLE\" chooses an item of a pop-up, a tab of a tab view or "
                                        "a cell of a radio group (\"=TAG\" too), and \"=a/b/c\" the item at "
                                        "that path of titles in a list, table, tree or browser; \"=NUMBER\" "
                                        "moves a slider (in its shown units) or sets a spin box or stepper; "
                                        "\"=TEXT\" types into a text field; \"=#RRGGBB\" chooses a colour in a "
                                        "colour well. On any control, \"=key:KEYS\" types keys such as Ctrl+C "
                                        "(a comma between keys), as after a click on it (its window's shortcuts "
                                        "first), \"=drag:X1,Y1,X2,Y2\" drags the mouse "
                                        "across it (a view, a slider's handle; pressed at S, moved and released "
                                        "over the next frames) and \"=dclick:X,Y\" double-clicks it there. A value the control cannot take, a disabled "
                                        "control, a time that is no number or comes after the run's end are "
                                        "errors (exit code 2); the text after the last '@' is the time, so a "
                                        "value holding '@' is given with one (\"=a@b@0\"). Dialogs are windows "
                                        "too, and the run goes on while one is up: \"DIALOG TITLE/BUTTON "
                                        "TITLE@S\" presses a dialog's button; in a file dialog "
                                        "\"TITLE/fileName=PATH@S\" types the file's name (then press its Save "
                                        "or Open button). Given --control, dialogs are Qt's own (never the "
                                        "desktop's) so that they can be operated.",
                                        "Window/control[=value][@S]");
    const QCommandLineOption resizeOpt("resize",
                                       "Resize the shown window titled TITLE at composition time S seconds "
                                       "(default: after the first frame), in the order given (repeatable), as "
                                       "dragging its corner does: its area becomes W x H pixels, held within "
                                       "its least and greatest size and, as a window manager holds it, the "
                                       "screen's free area (a size below its least gives its least "
                                       "size; \"TITLE=1x1\" shows what that is). Its top left corner stays "
                                       "where it is unless the window would leave the screen; then it moves "
                                       "up and left as far as needed. Each resize prints the size the window "
                                       "took, and why when it is not W x H. A size that is no WxH (each "
                                       "1..8192), a window not shown or of a fixed size, a time that is no "
                                       "number or comes after the run's end are errors (exit code 2).",
                                       "TITLE=WxH[@S]");
    const QCommandLineOption openOpt("open", "Open a document file in the patches after their first start "
                                             "(repeatable).", "FILE");
    const QCommandLineOption saveDocumentOpt("save-document", "At the end, save the patches' front document.",
                                             "FILE");
    const QCommandLineOption listMenusOpt("list-menus", "Print the path of every menu item, velmhost's File menu's "
                                                          "and the patches', and end.");
    const QCommandLineOption windowSnapshotOpt("window-snapshot",
                                               "At the end, write the shown window titled TITLE as PNG "
                                               "(repeatable).",
                                               "TITLE=FILE");
    const QCommandLineOption windowSnapshotsOpt("window-snapshots",
                                                "At the end, write every shown window as PNG into DIR, named by its "
                                                "title: velmhost's own (\"velmhost \u2014 NAME.json\", not shown "
                                                "with --no-window) and the patches'.",
                                                "DIR");
    const QCommandLineOption snapshotOpt("snapshot", "Write the view at the end as PNG.", "FILE");
    const QCommandLineOption printOpt("print-outputs", "Print every output port at the end.");
    const QCommandLineOption printToOpt("print-to",
                                        "Write what --print-outputs or --list-menus prints into FILE instead of "
                                        "standard output, where the patches' own log lines go.",
                                        "FILE");
    const QCommandLineOption saveOpt("save", "Write the composition with current inputs and keys at the end.", "FILE");
    const QCommandLineOption deviceOpt("device-dir", "Folder of serial devices for the bundles.", "DIR");
    const QCommandLineOption sizeOpt("size", "Size of the view in pixels (default: the composition's \"size\", "
                                                     "else 640x480).", "WxH");
    const QCommandLineOption noWindowOpt("no-window", "Render offscreen, show no window.");
    const QCommandLineOption actionTimesOpt("print-action-times",
                                            "As each --set, --menu, --control, --resize or --open acts, print its "
                                            "composition time and the seconds since the first frame: a run that "
                                            "falls behind its time shows where. At the end, print the longest "
                                            "time the window thread went without turning to its events.");
    parser.addOptions({openOpt, saveDocumentOpt, pluginsOpt, secondsOpt, framesOpt, setOpt, menuOpt, controlOpt, resizeOpt, listMenusOpt, snapshotOpt,
                       windowSnapshotOpt, windowSnapshotsOpt, printOpt, printToOpt, saveOpt, deviceOpt, sizeOpt, noWindowOpt,
                       actionTimesOpt});
    parser.process(app);

    if (parser.positionalArguments().size() > 1) return fail("give one composition file (see --help)");
    if (parser.isSet(controlOpt)) QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    const QString compositionPath =
        parser.positionalArguments().isEmpty() ? defaultComposition() : parser.positionalArguments().first();
    if (compositionPath.isEmpty())
        return fail("give a composition file: no sample compositions lie beside this program (see --help)");

    long frames = -1;
    QString lengthError;
    if (parser.isSet(framesOpt) && !velmhost::parseRunFrames(parser.value(framesOpt), &frames, &lengthError))
        return fail("--frames " + lengthError);
    if (parser.isSet(secondsOpt) && !velmhost::parseRunSeconds(parser.value(secondsOpt), &frames, &lengthError,
                                                               velmhost::CompositionRunner::kFrameRate))
        return fail("--seconds " + lengthError);
    QSize size(640, 480);
    if (parser.isSet(sizeOpt)) {
        const QStringList wh = parser.value(sizeOpt).split('x');
        bool okW = false, okH = false;
        if (wh.size() == 2) size = QSize(wh[0].toInt(&okW), wh[1].toInt(&okH));
        if (!okW || !okH || size.width() < 1 || size.height() < 1 || size.width() > 8192 || size.height() > 8192)
            return fail("--size needs WxH, each 1..8192");
    }

    // Before any bundle is loaded: the serial layer reads it once.
    if (parser.isSet(deviceOpt)) {
        const QString dir = parser.value(deviceOpt);
        if (!QFileInfo(dir).isDir()) return fail(QStringLiteral("--device-dir %1 is not a folder").arg(dir));
        qputenv("VELM4_DEVICE_DIR", QFile::encodeName(QFileInfo(dir).absoluteFilePath()));
    }

    // Bundles draw GLUT bitmap fonts and solids in our context; freeglut
    // needs an X display for that.
    if (hasDisplay()) {
        int glutArgc = 1;
        char name[] = "velmhost";
        char* glutArgv[] = {name, nullptr};
        glutInit(&glutArgc, glutArgv);
    }

    velmhost::Composition composition;
    QString error;
    if (!velmhost::Composition::load(compositionPath, &composition, &error)) return fail(error);
    // The composition's own view size, unless --size gives another.
    const bool sizeFixed = parser.isSet(sizeOpt) || composition.size.isValid();
    if (!parser.isSet(sizeOpt) && composition.size.isValid()) size = composition.size;

    const QString pluginFolder = parser.isSet(pluginsOpt) ? parser.value(pluginsOpt) : defaultPluginFolder();
    if (pluginFolder.isEmpty()) return fail("no plug-in folder beside this program: give one with --plugins");
    sayVectorSettingOnce();
    velmhost::BundleLoader bundles;
    bundles.loadFolder(pluginFolder);
    for (const QString& problem : bundles.problems()) std::fprintf(stderr, "velmhost: %s\n", qPrintable(problem));

    velmhost::CompositionRunner runner;
    if (!runner.build(composition, bundles, &error))
        return fail(QStringLiteral("%1 (plug-in folder %2): %3").arg(compositionPath, pluginFolder, error));
    velmhost::TimedActions timed;
    // Once the run is asked to end (File/Quit, the last window closed) no
    // later action acts: frames that came late can make Quit and a later
    // action due in one turn, and the later one would then act as if the
    // run went on.
    struct QuitWatch : QObject {
        bool asked = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Quit) asked = true;
            return false;
        }
    } quitWatch;
    app.installEventFilter(&quitWatch);
    timed.handBusy = [&quitWatch] { return quitWatch.asked || velmhost::dragsUnderWay() > 0; };
    if (parser.isSet(actionTimesOpt))
        timed.onRun = [](double at, double wall, const QString& what) {
            std::printf("velmhost: at %.3f s (%.3f s of wall time since the first frame began): %s\n", at, wall, qPrintable(what));
            std::fflush(stdout);
        };
    // Timed actions run before a frame, the last one before the run's last
    // frame: one timed later would never run.
    const double rate = velmhost::CompositionRunner::kFrameRate;
    auto beforeTheEnd = [&](const QString& what, double at) {
        if (frames < 0 || (frames >= 2 && at <= double(frames - 1) / rate + 1e-9)) return true;
        // Acting after frame `after`, the run needs one frame more; --seconds
        // rounded up to hundredths gives at least that many.
        const long after = std::max(1L, long(std::ceil(at * rate - 1e-6)));
        const QString needed = QStringLiteral("--frames %1 or more (or --seconds %2)")
                                   .arg(after + 1)
                                   .arg(QString::number(std::ceil(double(after + 1) / rate * 100) / 100, 'g', 10));
        if (frames == 1)
            error = QStringLiteral("%1: a run of 1 frame ends before anything acts (what is timed acts after a "
                                   "frame, before the next one): give %2")
                        .arg(what, needed);
        else
            error = QStringLiteral("%1: at %2 s the run has ended: its %3 frames last %4 s and the last time "
                                   "anything acts is %5 s, before the last frame: give an earlier time, or %6")
                        .arg(what, QString::number(at), QString::number(frames),
                             QString::number(double(frames) / rate, 'g', 4),
                             QString::number(double(frames - 1) / rate, 'g', 4), needed);
        return false;
    };
    for (const QString& argument : parser.values(setOpt)) {
        QString assignment;
        double at = -1;
        if (!velmhost::splitTime(argument, -1, &assignment, &at, &error)) return fail("--set " + error);
        if (at < 0) {
            if (!runner.setInputFromText(assignment, &error)) return fail(error);
            continue;
        }
        velmhost::PortRef ref;
        platform::qc::Value value;
        if (!runner.parseInputFromText(assignment, &ref, &value, &error)) return fail(error);
        if (!beforeTheEnd("--set " + argument, at)) return fail(error);
        timed.add(at, "--set " + argument, [&runner, ref, value] {
            runner.patch(ref.patch)->plugIn->setValueForInputKey(ref.key, value);
        });
    }

    // velmhost's File menu and the patches' menus, shared by the window's
    // menu bar and --menu.
    velmhost::FileMenu fileMenu(runner, compositionPath);
    velmhost::PatchMenus menus(runner);
    if (parser.isSet(listMenusOpt)) {
        QString list;
        for (const QString& path : velmhost::PatchMenus::paths({fileMenu.menu()}) + menus.paths())
            list += path + QLatin1Char('\n');
        return printResult(list, parser.value(printToOpt)) ? 0 : 1;
    }
    if (!runner.initializeGL(&error))
        return fail(error + (hasDisplay() ? QString() : QStringLiteral(" (no display: try xvfb-run)")), 1);
    runner.setFrameSize(size);

    std::unique_ptr<velmhost::HostWindow> window;
    if (!noWindow) {
        window = std::make_unique<velmhost::HostWindow>(&runner, compositionPath);
        if (sizeFixed) window->view()->setFixedFrameSize(size);
        window->addMenus(QList<QMenu*>{fileMenu.menu()} + menus.menus());
        fileMenu.setDialogParent(window.get());
        window->show();
    }

    // A --menu or --control that cannot do what it asks makes the run fail
    // (exit code 2), as an unknown item does at the start.
    bool actionFailed = false;
    for (const QString& argument : parser.values(menuOpt)) {
        // The patches' items first, then velmhost's own (File/Quit).
        auto findItem = [&](const QString& path) {
            QAction* item = menus.find(path);
            return item ? item : velmhost::PatchMenus::find({fileMenu.menu()}, path);
        };
        QString path = argument;
        double at = 0;
        // A title may hold '@': an argument that names an item whole has no time.
        QAction* item = findItem(argument);
        if (!item) {
            if (!velmhost::splitTime(argument, 0, &path, &at, &error, velmhost::AtSign::StartsTime))
                return fail("--menu " + error);
            item = findItem(path);
        }
        if (!item) return fail(QStringLiteral("--menu %1: no such menu item (see --list-menus)").arg(path));
        if (!beforeTheEnd("--menu " + argument, at)) return fail(error);
        QPointer<QAction> alive(item);
        timed.add(at, "--menu " + argument, [alive, path, &actionFailed] {
            const char* why = !alive ? "the item is gone" : !alive->isEnabled() ? "the item is disabled" : nullptr;
            if (why) {
                std::fprintf(stderr, "velmhost: --menu %s: %s\n", qPrintable(path), why);
                actionFailed = true;
                return;
            }
            alive->trigger();
        });
    }
    // Files given at launch go to the first patch that opens them.
    bool openFailed = false;
    for (const QString& file : parser.values(openOpt)) {
        timed.add(0, "--open " + file, [&runner, file, &openFailed] {
            QString why;
            for (const auto& p : runner.patches())
                if (p->plugIn && p->plugIn->openDocumentFile(file, &why))
                    return;
            std::fprintf(stderr, "velmhost: --open %s: %s\n", qPrintable(file), qPrintable(why));
            openFailed = true;
        });
    }
    for (const QString& argument : parser.values(controlOpt)) {
        QString spec;
        double at = 0;
        if (!velmhost::splitTime(argument, 0, &spec, &at, &error, velmhost::AtSign::StartsTime))
            return fail("--control " + error);
        // What can be checked before the window is there: the shape, drags, keys.
        if (!velmhost::checkControlSpec(spec, &error)) return fail(QStringLiteral("--control %1: %2").arg(spec, error));
        if (!beforeTheEnd("--control " + argument, at)) return fail(error);
        // A control that is not there is an error, as an unknown menu item is.
        timed.add(at, "--control " + argument, [spec, &actionFailed] {
            QString why;
            if (!velmhost::operateControl(spec, &why)) {
                std::fprintf(stderr, "velmhost: --control %s: %s\n", qPrintable(spec), qPrintable(why));
                actionFailed = true;
            }
        });
    }
    for (const QString& argument : parser.values(resizeOpt)) {
        QString spec, title;
        double at = 0;
        QSize asked;
        if (!velmhost::splitTime(argument, 0, &spec, &at, &error, velmhost::AtSign::StartsTime))
            return fail("--resize " + error);
        if (!velmhost::parseWindowSize(spec, &title, &asked, &error))
            return fail(QStringLiteral("--resize %1: %2").arg(spec, error));
        if (!beforeTheEnd("--resize " + argument, at)) return fail(error);
        timed.add(at, "--resize " + argument, [spec, &actionFailed] {
            QString said, why;
            if (!velmhost::resizeWindow(spec, &said, &why)) {
                std::fprintf(stderr, "velmhost: --resize %s: %s\n", qPrintable(spec), qPrintable(why));
                actionFailed = true;
                return;
            }
            std::printf("velmhost: --resize %s: %s\n", qPrintable(spec), qPrintable(said));
            std::fflush(stdout);
        });
    }
    QList<std::pair<QString, QString>> windowShots;
    for (const QString& argument : parser.values(windowSnapshotOpt)) {
        const qsizetype eq = argument.lastIndexOf('=');
        if (eq <= 0 || eq == argument.size() - 1) return fail("--window-snapshot needs TITLE=FILE");
        windowShots.append({argument.left(eq), argument.mid(eq + 1)});
    }
    int exitCode = 0;
    // While the windows are still shown: quitting closes them.
    bool windowsShot = false;
    auto shootWindows = [&] {
        if (windowsShot) return;
        windowsShot = true;
        for (const auto& [title, file] : windowShots)
            if (!velmhost::writeWindowSnapshot(title, file, {}, &error)) {
                std::fprintf(stderr, "velmhost: %s\n", qPrintable(error));
                exitCode = 1;
            }
        if (!parser.isSet(windowSnapshotsOpt)) return;
        const QString folder = parser.value(windowSnapshotsOpt);
        QStringList written;
        if (!velmhost::writeWindowSnapshots(folder, {}, &written, &error)) {
            std::fprintf(stderr, "velmhost: %s\n", qPrintable(error));
            exitCode = 1;
            return;
        }
        const char* noOwn = " (--no-window shows no window of velmhost's own: --snapshot writes the view)";
        if (written.isEmpty())
            std::fprintf(stderr, "velmhost: --window-snapshots %s: no window is shown, none was written%s\n",
                         qPrintable(folder), noWindow ? noOwn : "");
        else if (noWindow)
            std::fprintf(stderr, "velmhost: --window-snapshots %s: velmhost's own window is not among them%s\n",
                         qPrintable(folder), noOwn);
    };
    // Also while the windows are shown: quitting closes the front document's
    // window, and its document with it.
    bool documentSaved = false;
    auto saveDocument = [&] {
        if (documentSaved || !parser.isSet(saveDocumentOpt)) return;
        documentSaved = true;
        QString why;
        bool saved = false;
        for (const auto& p : runner.patches())
            if (p->plugIn && (saved = p->plugIn->saveFrontDocument(parser.value(saveDocumentOpt), &why)))
                break;
        if (!saved) {
            std::fprintf(stderr, "velmhost: --save-document %s: %s\n", qPrintable(parser.value(saveDocumentOpt)),
                         qPrintable(why));
            exitCode = 1;
        }
    };
    auto finish = [&] {
        if (parser.isSet(snapshotOpt)) {
            const QImage image = runner.snapshot();
            QString why;
            if (!velmhost::savePng(parser.value(snapshotOpt), image, &why)) {
                std::fprintf(stderr, "velmhost: cannot write the snapshot: %s\n", qPrintable(why));
                exitCode = 1;
            }
        }
        for (const QString& what : timed.pending()) {
            std::fprintf(stderr, "velmhost: %s: the run ended before its time\n", qPrintable(what));
            actionFailed = true;
        }
        if (openFailed)
            exitCode = 1;
        saveDocument();
        shootWindows();
        if (parser.isSet(printOpt) && !printResult(runner.printOutputs(), parser.value(printToOpt)))
            exitCode = 1;
        if (parser.isSet(saveOpt)) {
            QString why;
            if (!velmhost::saveBytes(parser.value(saveOpt),
                                     QJsonDocument(runner.save()).toJson(QJsonDocument::Indented), &why)) {
                std::fprintf(stderr, "velmhost: cannot write: %s\n", qPrintable(why));
                exitCode = 1;
            }
        }
        runner.stop();
        // Above any other failure: the run did not do what it was told.
        if (actionFailed) exitCode = 2;
    };

    // The frame clock only queues a tick, so that it keeps running while a
    // tick waits in a modal dialog (Qt holds a timer whose slot has not
    // returned). Timed actions run outside the frame: a dialog they open
    // leaves the frames, the composition time and later actions running.
    // A dialog opened inside a frame stops the frames; the run still ends
    // once the frames it misses make up --frames/--seconds.
    // Frame n begins n / kFrameRate seconds after the first, by the wall
    // clock: each tick sets the clock to the next frame's time, so composition
    // time never runs ahead of the wall clock. In a window and with --seconds
    // it does not fall behind either: a frame that comes late takes the time
    // of the latest frame due, leaving out those between (a slow window of a
    // patch would otherwise hold every timed action back). --frames renders
    // every frame, at once when its time has passed.
    QTimer clock;
    clock.setTimerType(Qt::PreciseTimer);
    clock.setInterval(int(1000 / velmhost::CompositionRunner::kFrameRate));
    QElapsedTimer sinceFirstFrame;
    qsizetype reported = 0;
    bool rendering = false, tickQueued = false, ended = false;
    const bool followWallClock = !parser.isSet(framesOpt);
    long framesMissed = 0;  // with --frames: due while a frame waited in a dialog
    // The latest frame whose time has come by the wall clock.
    auto frameDue = [&] {
        return long(double(sinceFirstFrame.nsecsElapsed()) * velmhost::CompositionRunner::kFrameRate / 1e9);
    };
    auto clockToNextFrame = [&] {
        clock.start(velmhost::CompositionRunner::msUntilFrame(runner.frameCount() + framesMissed,
                                                              sinceFirstFrame.nsecsElapsed()));
    };
    // An action whose dialog a later action has just answered (Save, then
    // OK) finishes before the run ends: ending first would close the
    // windows before the action had done with them (a save would record
    // them closed). A dialog still shown, which nothing may answer, does not
    // hold the end.
    // So does a drag still under way: what it draws is in what is saved.
    auto actionsUnderWay = [&] {
        return (timed.underWay() > 0 && !QApplication::activeModalWidget()) || velmhost::dragsUnderWay() > 0;
    };
    bool endWhenActionsReturn = false;
    QElapsedTimer endHeld;  // an action that never returns holds it 20 s at most
    auto endRun = [&] {
        if (ended) return;
        if (actionsUnderWay() && (!endHeld.isValid() || endHeld.elapsed() < 20000)) {
            if (!endHeld.isValid()) endHeld.start();
            endWhenActionsReturn = true;
            return;
        }
        ended = true;
        clock.stop();
        if (app.timing) {
            app.timing = false;
            std::printf("velmhost: the longest turn of the window thread took %.3f s, to %.3f s of wall time since the "
                        "first frame began (%s)\n",
                        double(app.longestNs) / 1e9, double(app.longestEndNs) / 1e9, qPrintable(app.longestWhat));
            std::fflush(stdout);
        }
        saveDocument();
        shootWindows();
        app.quit();
    };
    auto tick = [&] {
        if (ended) return;
        if (!sinceFirstFrame.isValid()) {
            sinceFirstFrame.start();
            if (parser.isSet(actionTimesOpt)) {
                app.since.start();
                app.timing = true;
            }
        }
        if (rendering) {
            if (followWallClock) {
                // The frame under way skips those its dialog holds up.
                if (frames > 0 && frameDue() >= frames) endRun();
                else
                    clock.start(velmhost::CompositionRunner::msUntilFrame(frameDue() + 1,
                                                                          sinceFirstFrame.nsecsElapsed()));
            } else if (frames > 0 && runner.frameCount() + ++framesMissed >= frames) {
                endRun();
            } else {
                clockToNextFrame();
            }
            return;
        }
        // The run's last frame is its last: later times are past its end.
        if (followWallClock) runner.skipTo(frames > 0 ? std::min(frameDue(), frames - 1) : frameDue());
        timed.runDue(runner.frameCount(), velmhost::CompositionRunner::kFrameRate);
        if (endWhenActionsReturn && !actionsUnderWay()) endRun();
        if (ended) return;
        rendering = true;
        const bool rendered = runner.renderFrame();
        rendering = false;
        if (!rendered) {
            std::fprintf(stderr, "velmhost: OpenGL stopped working\n");
            exitCode = 1;
            ended = true;
            clock.stop();
            app.quit();
            return;
        }
        for (; reported < runner.messages().size(); ++reported)
            std::fprintf(stderr, "velmhost: %s\n", qPrintable(runner.messages()[reported]));
        if (window) window->frameRendered();
        if (frames > 0 && runner.frameCount() + framesMissed >= frames) endRun();
        if (!ended) clockToNextFrame();
    };
    QObject::connect(&clock, &QTimer::timeout, &app, [&] {
        if (tickQueued) return;
        tickQueued = true;
        QMetaObject::invokeMethod(
            &app,
            [&] {
                tickQueued = false;
                tick();
            },
            Qt::QueuedConnection);
    });
    clock.start();
    app.exec();
    finish();
    window.reset();
    return exitCode;  // the private X server, if any, ends in atexit
}
