#include "NQDrawerSound/SoundWindows.h"

#include "NQDrawerSound/AppControllerB.h"
#include "NQDrawerSound/EventMonitor.h"
#include "NQDrawerSound/FrameStepper.h"
#include "NQDrawerSound/MainController.h"
#include "NQDrawerSound/MediaWindowControls.h"
#include "studio/mediastate/NQDrawerSoundController.h"
#include "NQDrawerSound/NQMovieController.h"
#include "NQDrawerSound/NQSoundController.h"
#include "studio/mediastate/SoundSlotTable.h"
#include "platform/appkit/Nib.h"
#include "platform/media/MovieView.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/NQDownload.h"
#include "studio/shell/WindowOpeners.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdio>

namespace studio {

namespace {

QWidget* loadWindow(int k)
{
    const QString nib = NQSoundController::nibName(k);
    QWidget* w = nullptr;
    bool loaded = false;
    // The shell's window loader has the say when its seam is set.
    if (const auto& hook = NQAppController::sharedNQAppController().loadWindowNibHook) {
        loaded = hook(nib.toLatin1().constData());
    } else {
        w = platform::appkit::loadNibNamed(nib, nullptr, QStringLiteral("velmstudio"), false);
        loaded = w != nullptr;
    }
    if (!loaded) {
        // Every sound window reports the first one's nib.
        std::printf("Failed to load NQDrawerSound.nib\n");
        std::fflush(stdout);
        platform::appkit::beep();
    }
    return w;
}

} // namespace

void wireMediaWindows()
{
    static const bool once = [] {
        platform::appkit::registerNibClass<platform::media::MovieView>(QStringLiteral("MovieView"));
        for (int k = 0; k < kSoundWindows; ++k) {
            platform::appkit::registerNibClass(NQSoundController::className(k),
                                               [k](QWidget* parent) -> QObject* { return new NQSoundController(k, parent); });
            platform::appkit::registerNibClass(NQDrawerSoundController::className(k), [k](QWidget* parent) -> QObject* {
                return new NQDrawerSoundController(k, parent);
            });
        }
        platform::appkit::registerNibClass(QStringLiteral("NQDrawerController"),
                                           [](QWidget* parent) -> QObject* { return new NQDrawerController(parent); });
        NQMovieController::registerNibClass();
        // The menu's close-all reads the movie controller's own flag.
        bindWindowFlag("ShowQTWindow", ShowQTWindow);
        MainController::registerNibClasses();
        AppControllerB::registerNibClasses();
        platform::appkit::registerNibClass<EventMonitor>(QStringLiteral("EventMonitor"));
        // The selection frame ("NQCopy") pauses timed saving while it is open
        // and gives the area to save, in the screen's picture (origin bottom left).
        auto& links = updateWindowLinks();
        if (!links.setTimerPause)
            links.setTimerPause = [](int v) { TimerPause = v; };
        if (!links.setSelectSizeR)
            links.setSelectSizeR = [](float x, float y, float w, float h) {
                const QScreen* screen = QGuiApplication::primaryScreen();
                const float screenHeight = screen ? static_cast<float>(screen->geometry().height()) : y + h;
                SelectSizeR = {x, screenHeight - y - h, w, h};
            };
        // The video mixer starts the event monitor first.
        registerWindowOpener(QStringLiteral("NQVideoMixer"), [](platform::appkit::NibObject* owner) -> QWidget* {
            DomainEventMonitor();
            return platform::appkit::loadNibNamed(QStringLiteral("NQVideoMixer"), owner);
        });
        registerFrameStepperNibClasses();
        return true;
    }();
    (void)once;
}

QWidget* openNextSoundWindow()
{
    wireMediaWindows();
    const int k = (openSound >= 0 && openSound < kSoundWindows) ? openSound : 0;
    openSound = (k + 1) % kSoundWindows;
    return loadWindow(k);
}

QWidget* openSoundFolder(const std::string& folder, const std::vector<std::string>& paths)
{
    soundNameArrayX.clear();
    soundNameArrayS.clear();
    for (const std::string& p : paths) {
        if (soundNameArrayX.size() >= static_cast<std::size_t>(kSoundPaths))
            break; // the path list holds 128
        soundNameArrayX.push_back(p);
        soundNameArrayS.push_back(lastComponent(p));
    }
    LastRowsCount = static_cast<int>(soundNameArrayX.size());
    openFromSFolder = 1;
    // A folder whose name does not fit is refused, not cut.
    NSStringToCX(lastComponent(folder), outCHARs, kOutCharsSize);
    return openNextSoundWindow();
}

QWidget* openSoundFile(const std::string& path)
{
    // A path that does not fit is refused; the buffer keeps the last one.
    if (path.size() >= kOutCharSize)
        return nullptr;
    NSStringToCX(path, outCHAR, kOutCharSize);
    NSStringToCX(lastComponent(path), outCHARs, kOutCharsSize);
    LastRowsCount = 0;
    openFromSFolder = 0;
    return openNextSoundWindow();
}

void reopenSoundWindows()
{
    wireMediaWindows();
    firsttimeNQSoundController = 1;
    if (RowsCountA[0] <= 0)
        return; // with slot 0 empty no window is reopened
    SoundOpenFromFile = 1;
    for (int k = 0; k < kSoundWindows; ++k) {
        if (RowsCountA[k] <= 0)
            continue;
        openSound = (k + 1) % kSoundWindows;
        loadWindow(k);
    }
    SoundOpenFromFile = 0;
}

} // namespace studio
