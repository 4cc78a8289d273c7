/*
 * Builds the About window and the video transport window, and registers openers that reach them by
 * name. The About texts are written into labels looked up inside an existing panel, which is then
 * resized and centred. The transport window is made in code: its buttons call the shared
 * application controller, while a timer rereads the shared transport state. Buttons and status
 * text are therefore not linked directly, and a change made elsewhere shows up at the next timer
 * tick.
 */
#include "studio/shell/AboutWindow.h"

#include "NQSerialFFT/NQController.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Window.h"
#include "platform/media/AudioInput.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/WindowOpeners.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#ifndef VELM4_VERSION
// Used when the build does not define a version. It must stay a string literal, because
// QStringLiteral is applied to it below.
#define VELM4_VERSION "4"
#endif

namespace studio {

namespace {

// Null and empty both count as unknown, which is why the fallback macros below can simply be empty
// strings.
QString versionOr(const char* v) { return v && *v ? QString::fromLatin1(v) : QStringLiteral("(version unknown)"); }

#ifndef VELM4_JACK_VERSION
#define VELM4_JACK_VERSION ""
#endif
#ifndef VELM4_RTMIDI_VERSION
#define VELM4_RTMIDI_VERSION ""
#endif
#ifndef VELM4_CURL_VERSION
#define VELM4_CURL_VERSION ""
#endif
#ifndef VELM4_AVAHI_VERSION
#define VELM4_AVAHI_VERSION ""
#endif
#ifndef VELM4_FLUIDSYNTH_VERSION
#define VELM4_FLUIDSYNTH_VERSION ""
#endif
#ifndef VELM4_ALSA_VERSION
#define VELM4_ALSA_VERSION ""
#endif

} // namespace

QStringList aboutLibraries()
{
    // Kept in a named string so that the pointer from c_str() stays valid while the list is built.
    const std::string gst = platform::media::gstreamerVersion();
    return {
        QStringLiteral("Qt %1 \u2014 LGPL-3.0").arg(QString::fromLatin1(qVersion())),
        QStringLiteral("GStreamer %1 \u2014 LGPL-2.1-or-later").arg(versionOr(gst.c_str())),
        QStringLiteral("JACK %1 \u2014 LGPL-2.1-or-later").arg(versionOr(VELM4_JACK_VERSION)),
        QStringLiteral("RtMidi %1 \u2014 MIT").arg(versionOr(VELM4_RTMIDI_VERSION)),
        QStringLiteral("ALSA library %1 \u2014 LGPL-2.1-or-later").arg(versionOr(VELM4_ALSA_VERSION)),
        QStringLiteral("FluidSynth %1 \u2014 LGPL-2.1-or-later").arg(versionOr(VELM4_FLUIDSYNTH_VERSION)),
        QStringLiteral("libcurl %1 \u2014 curl licence (MIT/X style)").arg(versionOr(VELM4_CURL_VERSION)),
        QStringLiteral("Avahi %1 \u2014 LGPL-2.1-or-later").arg(versionOr(VELM4_AVAHI_VERSION)),
        QStringLiteral("OpenGL, GLU and freeglut of the system \u2014 MIT / SGI Free Software License B"),
    };
}

// Returns null when the controller has no panel to give. The texts are filled in again on each
// call, before the size and position are worked out.
QWidget* showAboutWindow()
{
    QWidget* panel = NQController::sharedNQController().showAboutPanel();
    if (!panel)
        return nullptr;
    // The labels are found by object name; if one is missing, its text is skipped and the rest
    // still runs. The build date and time are those of compiling this source file, so rebuilding
    // only other files leaves them unchanged.
    if (auto* build = panel->findChild<QLabel*>(QStringLiteral("buildText")))
        build->setText(QStringLiteral("Version %1, built %2 %3")
                           .arg(QStringLiteral(VELM4_VERSION), QStringLiteral(__DATE__), QStringLiteral(__TIME__)));
    if (auto* libs = panel->findChild<QLabel*>(QStringLiteral("librariesText")))
        libs->setText(QStringLiteral("<b>Runs on</b><br>") + aboutLibraries().join(QStringLiteral("<br>")));
    // The texts set the size: centre again.
    panel->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame geometry includes the window's title bar and borders, and move() also
        // positions the frame, so the centring takes the decorations into account.
        QRect frame = panel->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        panel->move(frame.topLeft());
    }
    return panel;
}

namespace {

QString transportText()
{
    const long p = ploop.load();
    // Keeps the rate at 1 or more, so an unset or negative speed never reaches the time
    // formatting.
    const long rate = std::max(1, SampleSpeed.load());
    QString state;
    // Two flags give four states: record mode picks the recording pair, and the pause flag picks
    // the halted word of either pair. Paused outside record mode reads as "Stopped".
    if (setRecModeX.load() == 1)
        state = setPauseX.load() ? QStringLiteral("Recording paused") : QStringLiteral("Recording");
    else
        state = setPauseX.load() ? QStringLiteral("Stopped") : QStringLiteral("Playing");
    QString text = QStringLiteral("%1   %2").arg(state, QString::fromStdString(timeText(p, rate, false)));
    if (AutoSaveX.load())
        text += QStringLiteral("   (saved as a Brain Note when it ends)");
    return text;
}

QWidget* makeVideoWithBrainwaveWindow()
{
    auto* w = new QWidget(nullptr, Qt::Window);
    w->setObjectName(QStringLiteral("MainMenuTV"));
    w->setWindowTitle(QStringLiteral("Video with Brainwave"));
    // Closing the window deletes it together with its child widgets and timer. The opener below
    // relies on this to know when a new one has to be built.
    w->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(w);
    auto* help = new QLabel(QStringLiteral("Record starts a new recording of the brain waves from the beginning of the "
                                           "store; Stop Recording saves it as a Brain Note named after the date and "
                                           "time. Play runs it from the start, with the movie window when one is open."),
                            w);
    help->setWordWrap(true);
    layout->addWidget(help);
    auto* status = new QLabel(transportText(), w);
    status->setObjectName(QStringLiteral("transportStatus"));
    QFont f = status->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    status->setFont(f);
    layout->addWidget(status);
    auto* row = new QHBoxLayout;
    // Pairs each button's object name and label with a controller method, so one loop can create
    // and connect them all.
    struct Button {
        const char* name;
        const char* text;
        void (NQAppController::*action)();
    } const buttons[] = {
        {"recordButton", "Record", &NQAppController::setStartRecordVideoandBrainwave},
        {"pauseRecordButton", "Pause Recording", &NQAppController::setPauseRecordVideoandBrainwave},
        {"stopRecordButton", "Stop Recording", &NQAppController::setStopRecordVideoandBrainwave},
        {"playButton", "Play", &NQAppController::setPlayVideoandBrainwave},
        {"pauseButton", "Pause", &NQAppController::setPauseVideoandBrainwave},
    };
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), w);
        button->setObjectName(QString::fromLatin1(b.name));
        // Copied out of the table because the click handler outlives this function, whereas the
        // table is a local array.
        const auto action = b.action;
        // The controller is looked up at click time. Using w as the context object ends the
        // connection when the window is destroyed.
        QObject::connect(button, &QPushButton::clicked, w, [action] { (NQAppController::sharedNQAppController().*action)(); });
        row->addWidget(button);
    }
    layout->addLayout(row);
    // As a child of w the timer stops when the window is deleted, and with status as context the
    // handler cannot run on a deleted label. The text is refreshed about three times a second.
    auto* timer = new QTimer(w);
    QObject::connect(timer, &QTimer::timeout, status, [status] { status->setText(transportText()); });
    timer->start(300);
    w->resize(560, 170);
    return w;
}

} // namespace

QWidget* showVideoWithBrainwaveWindow()
{
    // The QPointer becomes null by itself when the closed window is deleted, so the next call
    // builds a new window instead of using a dangling pointer.
    static QPointer<QWidget> window;
    if (!window)
        window = makeVideoWithBrainwaveWindow();
    platform::appkit::showWindow(window);
    window->raise();
    return window;
}

void registerShellWindowOpeners()
{
    registerWindowOpener(QStringLiteral("aboutTobel"), [](platform::appkit::NibObject*) { return showAboutWindow(); });
    registerWindowOpener(QStringLiteral("MainMenuTV"),
                         [](platform::appkit::NibObject*) { return showVideoWithBrainwaveWindow(); });
    // The EEG spectrum settings are the analysis tab of the preferences.
    registerWindowOpener(QStringLiteral("NQEEGSpectrumSetting"), [](platform::appkit::NibObject*) -> QWidget* {
        // The snapshot lets the loop below tell a window created by the action from those that
        // already existed. If no new visible window turns up, the opener returns null.
        const QWidgetList before = QApplication::topLevelWidgets();
        NQAppController::sharedNQAppController().setAnalyzeAction();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w))
                return w;
        return nullptr;
    });
}

} // namespace studio
