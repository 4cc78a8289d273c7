/*
 * Drives the grab window from the picture on the clipboard to the file on disk. The first test
 * covers the plain rules for ticks, names and types; the others load the real nib through the
 * fixture and talk to its MainController. Much of the state is global (timer flags, grab number,
 * pending save, selection rectangle), so a test sets it before the step that reads it, and the
 * fixture stops the timer before and after. Timed saves are triggered by posting the tick's
 * notification by hand.
 */
#include "studio/mediastate/GrabState.h"
#include "NQDrawerSound/ImageReducer.h"
#include "NQDrawerSound/MainController.h"
#include "NQDrawerSound/SoundWindows.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Nib.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/shell/NQAppController.h"
#include "tests/NQDrawerSound/NibWindowTestKit.h"

#include <cstring>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <vector>

using namespace studio;

using velmtest::nibObject;
using velmtest::spin;

TEST(GrabRules, TicksNamesAndTypes)
{
    // Runs 25 ticks on one counter, which keeps its value from tick to tick, and collects the
    // ticks that save.
    const auto capturesOn = [](int interval) {
        std::vector<int> ticks;
        int counter = 0;
        for (int t = 1; t <= 25; ++t)
            if (autoSaveTickCaptures(counter, interval))
                ticks.push_back(t);
        return ticks;
    };
    // The first save comes one tick before the interval is full and the next ones are 8 apart: 9,
    // 17, 25. With interval 3 the same pattern gives a first save on tick 2 and then one on each
    // tick.
    EXPECT_EQ(capturesOn(10), (std::vector<int>{9, 17, 25}));
    const auto three = capturesOn(3);
    EXPECT_EQ(std::vector<int>(three.begin(), three.begin() + 3), (std::vector<int>{2, 3, 4}));
    for (int interval : {1, 2})
        EXPECT_EQ(capturesOn(interval).size(), 25u) << interval;
    // The fraction is cut off, not rounded.
    EXPECT_EQ(autoSaveInterval(2.9f), 2);

    // The extension decides whatever its case, but .gif and a missing extension leave the current
    // type as it was: shot.gif stays JPEG and noext stays PNG.
    const struct {
        const char* name;
        int current, type;
    } types[] = {{"shot.JPEG", kPNG, kJPEG}, {"shot.gif", kJPEG, kJPEG}, {"a.Tif", kJPEG, kTIFF},
                 {"a.bmp", kJPEG, kBMP},     {"a.jp2", kJPEG, kJPEG2000}, {"noext", kPNG, kPNG}};
    for (const auto& t : types)
        EXPECT_EQ(fileTypeOfName(t.name, t.current), t.type) << t.name;
    EXPECT_EQ(nameWithTypeExtension("GrabOutput3.jpg", kPNG), "GrabOutput3.png");
    // GIF puts no extension of its own on the name, so .jpg stays; a name without an extension
    // gets one, as the next check shows.
    EXPECT_EQ(nameWithTypeExtension("GrabOutput3.jpg", kGIF), "GrabOutput3.jpg");
    EXPECT_EQ(nameWithTypeExtension("GrabOutput", kTIFF), "GrabOutput.tiff");

    QTemporaryDir dir;
    // Empty files are enough, as only the names count. With 4 and 5 taken, a wish for 4 goes on to
    // 6, while 7 is free and comes back unchanged.
    for (const char* existing : {"GrabOutput4.jpg", "GrabOutput5.jpg"}) {
        QFile f(dir.path() + "/" + existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(freeNumberedName(dir.path().toStdString(), "GrabOutput4.jpg"), "GrabOutput6.jpg");
    EXPECT_EQ(freeNumberedName(dir.path().toStdString(), "GrabOutput7.jpg"), "GrabOutput7.jpg");
    EXPECT_EQ(freeNumberedName(dir.path().toStdString(), "mine.jpg"), "mine.jpg");
}

struct GrabWindowTest : ::testing::Test {
    QTemporaryDir home;
    std::string savedHome;
    void SetUp() override
    {
        // Copied into a string, since the pointer from getenv may no longer hold after setenv.
        // HOME then points to a temporary folder, so paths built from it stay out of the user's
        // own.
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        usedbrowse = 0;
        // The tests run the tick's work by hand: a real 1 s tick on a slow
        // machine would add saves of its own (it is made with the first window).
        MainController::tickMs = 24 * 3600 * 1000;
        TimerStop = 1;
        TimerPause = 1;
    }
    void TearDown() override
    {
        // Runs also when an ASSERT has left the test early, so a timer flag set to 0 there doesn't
        // reach the next test.
        TimerStop = 1;
        TimerPause = 1;
        setenv("HOME", savedHome.c_str(), 1);
    }
    // A grab as the menu does it: the picture on the clipboard, the counter up,
    // a pending save, then the nib.
    QWidget* grab(const QImage& picture, int number)
    {
        // The clipboard, the number and the pending flag must be set before the nib is loaded: the
        // window takes them up while loading, and the first save is done by the time this returns.
        QGuiApplication::clipboard()->setImage(picture);
        OpenMainReducer = number;
        saveGrabImageX = 1;
        return platform::appkit::loadNibNamed(QStringLiteral("MainReducer"), nullptr);
    }
};

TEST_F(GrabWindowTest, AGrabIsSavedAtOnceWithItsHtmlReference)
{
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(20, 90, 200));
    // Held in a QPointer, as a window can be deleted by a later grab and the pointer then turns
    // null.
    QPointer<QWidget> w = grab(picture, 1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Imaging and Save");
    auto* c = nibObject<MainController>(w);
    ASSERT_TRUE(c);
    ASSERT_FALSE(c->lastSavedPath().empty());
    EXPECT_EQ(QFileInfo(QString::fromStdString(c->lastSavedPath())).fileName(), "GrabOutput1.jpg");
    QImageReader reader(QString::fromStdString(c->lastSavedPath()));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage saved = reader.read();
    // The saved file is the decorated picture: the shadow adds 15 columns and 13 rows to 400 x
    // 300.
    EXPECT_EQ(saved.size(), QSize(415, 313));
    EXPECT_NEAR(qBlue(saved.pixel(100, 100)), 200, 6);
    // The save has used up the pending flag.
    EXPECT_EQ(saveGrabImageX.load(), 0);
    EXPECT_NE(c->htmlImageReferenceString().find("GrabOutput1.jpg\" width=\"415\" height=\"313\" />"), std::string::npos)
        << c->htmlImageReferenceString();
    // rfind with position 0 looks at the start alone, so a result of 0 means the string begins
    // with this text.
    EXPECT_EQ(c->htmlImageReferenceString().rfind("<img src=\"file:///", 0), 0u);
    // Whatever the folder's own slashes, the path has no doubled one.
    const std::string folderBefore = c->saveFolder();
    for (const char* folder : {"/tmp/grabs/", "/tmp/grabs", "/tmp//grabs//"}) {
        c->setOutputPathB(folder);
        const std::string ref = c->htmlImageReferenceString();
        EXPECT_EQ(ref.find("//", std::strlen("<img src=\"file:///")), std::string::npos) << ref;
        EXPECT_NE(ref.find("file:///tmp/grabs/GrabOutput1.jpg"), std::string::npos) << ref;
    }
    // The later saves in this test need the real folder back; GrabOutput1.jpg from the first save
    // lies there.
    c->setOutputPathB(folderBefore);

    // Quality, progressive and interlaced only for the types that have them.
    struct Options {
        int type;
        bool quality, progressive, interlaced;
    };
    // The controls follow as soon as the type is set. JPEG comes last on purpose of order: the
    // shadow check below starts from it.
    for (const Options o : {Options{kPNG, false, false, true}, Options{kTIFF, false, false, false},
                            Options{kJPEG2000, true, true, false}, Options{kJPEG, true, true, false}}) {
        SCOPED_TRACE(o.type);
        c->setBitmapImageFileType(o.type);
        EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("compressionFactorSlider"))->isEnabled(), o.quality);
        EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("progressiveBox"))->isEnabled(), o.progressive);
        EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("interlaceBox"))->isEnabled(), o.interlaced);
    }

    // The shadow asks for transparency: JPEG turns to PNG, TIFF stays.
    c->reducer()->setAddsShadow(false);
    // The shadow is on by default, so it is switched off first to make this a real change. The
    // name's extension follows the new type.
    c->reducer()->setAddsShadow(true);
    EXPECT_EQ(c->bitmapImageFileType(), kPNG);
    EXPECT_EQ(c->getOutputPath(), "GrabOutput1.png");
    c->setBitmapImageFileType(kTIFF);
    c->reducer()->setAddsShadow(false);
    c->reducer()->setAddsShadow(true);
    EXPECT_EQ(c->bitmapImageFileType(), kTIFF);
    ASSERT_TRUE(c->saveButtonClicked());
    EXPECT_EQ(QImageReader(QString::fromStdString(c->lastSavedPath())).format(), "tiff");
    // The same numbered name again goes to the next free number.
    c->setBitmapImageFileType(kJPEG);
    // GrabOutput1.jpg is on disk since the grab itself, so the save moves on to number 2 rather
    // than overwrite it.
    c->setOutputPath("GrabOutput1.jpg");
    ASSERT_TRUE(c->saveButtonClicked());
    EXPECT_EQ(QFileInfo(QString::fromStdString(c->lastSavedPath())).fileName(), "GrabOutput2.jpg");
    w->close();
}

TEST_F(GrabWindowTest, AFolderChosenInThePanelKeepsTheGeneratedName)
{
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    QPointer<QWidget> w = grab(picture, 4);
    ASSERT_TRUE(w);
    auto* c = nibObject<MainController>(w);
    ASSERT_TRUE(c);
    QTemporaryDir chosen;
    const std::string saved = c->lastSavedPath();
    // Cancel changes nothing.
    c->browseCaptureFilePanelDidEnd(0, chosen.path().toStdString() + "/mine.png");
    EXPECT_EQ(c->lastSavedPath(), saved);
    EXPECT_EQ(usedbrowse, 0);
    ASSERT_TRUE(w->isVisible());

    // OK: the panel's folder, the generated name and type.
    c->browseCaptureFilePanelDidEnd(1, chosen.path().toStdString() + "/mine.png");
    // From "mine.png" only the folder is used. The grab was number 4 and the chosen folder is
    // empty, so the file is GrabOutput4.jpg, and the type stays JPEG in spite of the .png.
    EXPECT_EQ(c->lastSavedPath(), QDir(chosen.path()).filePath("GrabOutput4.jpg").toStdString());
    EXPECT_EQ(QImageReader(QString::fromStdString(c->lastSavedPath())).format(), "jpeg");
    EXPECT_FALSE(QFile::exists(chosen.path() + "/mine.png"));
    EXPECT_EQ(c->getOutputPath(), "GrabOutput4.jpg");
    EXPECT_EQ(c->bitmapImageFileType(), kJPEG);
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("mCaptureToField"))->text(), chosen.path());
    EXPECT_EQ(usedbrowse, 1);
    // A save through the panel also closes the window, while Cancel above left it open.
    EXPECT_FALSE(w->isVisible());
}

TEST_F(GrabWindowTest, OnlyTheLatestWindowRunsTheTimedSave)
{
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QPointer<QWidget> first = grab(picture, 1);
    QPointer<QWidget> second = grab(picture, 2);
    ASSERT_TRUE(first && second);
    // Carries out pending deleteLater calls now, without waiting for the event loop, so a first
    // window marked for deletion would be gone at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A new grab makes a new window: the shown one before it stays.
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    auto* earlier = nibObject<MainController>(first);
    ASSERT_TRUE(earlier);
    const std::string earlierSaved = earlier->lastSavedPath();
    auto* c = nibObject<MainController>(second);
    ASSERT_TRUE(c);
    // The tick's work by hand: one window, interval 3, a save on ticks 2, 3, 4.
    timerX = 3;
    // The tick counter starts from zero, so that the first tick passes without a save and the
    // second saves.
    AutoSaveImageTimer = 0;
    TimerStop = 0;
    TimerPause = 0;
    setRecModeX = 1;
    // The next saved name takes this number and each save counts it up: tick 2 gives 10, tick 3
    // gives 11, tick 4 gives 12.
    OpenMainReducer = 10;
    auto& nc = platform::foundation::NotificationCenter::defaultCenter();
    std::vector<std::string> names;
    for (int tick = 1; tick <= 4; ++tick) {
        spin(60); // lets the X clipboard settle between captures
        const std::string before = c->lastSavedPath();
        // Observers run inside the post, so the path can be compared right after it. Each save has
        // a new name, and a changed path therefore means a save.
        nc.postNotificationName("setAutoSaveImagesNotification");
        if (c->lastSavedPath() != before)
            names.push_back(QFileInfo(QString::fromStdString(c->lastSavedPath())).fileName().toStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"GrabOutput10.jpg", "GrabOutput11.jpg", "GrabOutput12.jpg"}));
    EXPECT_EQ(earlier->lastSavedPath(), earlierSaved);
    // Once closed, an earlier window goes with the next grab.
    first->close();
    // Closing alone doesn't delete a window; loading the next one marks the closed ones for
    // deletion, and the line after carries it out. The second, still shown, must survive.
    QPointer<QWidget> third = grab(picture, 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    ASSERT_TRUE(second && third);
    EXPECT_TRUE(second->isVisible());
    c = nibObject<MainController>(third);
    ASSERT_TRUE(c);
    // The newest window, closed, still runs the timed save.
    third->close();
    // The controller outlives the closing of its window, so c can still be used. One tick is
    // enough, as the counter is past its first, silent tick.
    const std::string before = c->lastSavedPath();
    nc.postNotificationName("setAutoSaveImagesNotification");
    EXPECT_NE(c->lastSavedPath(), before);
    // Paused: nothing.
    TimerPause = 1;
    const std::string paused = c->lastSavedPath();
    nc.postNotificationName("setAutoSaveImagesNotification");
    EXPECT_EQ(c->lastSavedPath(), paused);
}

TEST_F(GrabWindowTest, TheSelectionFrameGivesTheAreaOfTheTimedSave)
{
    wireMediaWindows();
    QPointer<QWidget> frame = platform::appkit::loadNibNamed(QStringLiteral("NQCopy"), nullptr);
    ASSERT_TRUE(frame);
    EXPECT_EQ(TimerPause.load(), 1); // waits while the frame is open
    frame->show();
    frame->setGeometry(100, 150, 300, 200);
    spin(50);
    // Read back after the events have run, as a window manager may add a frame or move the window.
    // The area includes that frame.
    const QRect f = frame->frameGeometry();
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    // The selection has its origin at the bottom left, so y is flipped: on a screen 1024 high, a
    // frame at 150 and 200 high gives 1024 - 150 - 200 = 674.
    EXPECT_EQ(SelectSizeR, (ReducerRect{float(f.x()), float(screenHeight - f.y() - f.height()), float(f.width()),
                                        float(f.height())}));
    frame->close();
    spin(20);
    EXPECT_EQ(TimerPause.load(), 0);

    // A timed save of the selection keeps only that area of the screen.
    QImage screen(1280, 1024, QImage::Format_RGB32);
    screen.fill(Qt::black);
    QPointer<QWidget> w = grab(screen, 1);
    auto* c = nibObject<MainController>(w);
    ASSERT_TRUE(c);
    // The cut to the selection needs both timer flags at 0 and AutoSaveWindowImage at 1 when the
    // picture is read.
    TimerStop = 0;
    TimerPause = 0;
    AutoSaveWindowImage = 1;
    SelectSizeR = {100, 100, 300, 200};
    // Reads the same clipboard picture again, now under the timed rules. The selection lies wholly
    // inside 1280 x 1024, so it keeps its full 300 x 200.
    c->copyFromPasteboard();
    EXPECT_EQ(c->reducer()->inputBitmapImageRep().size(), QSize(300, 200));
    // The fixture doesn't reset this one, so the test does, or later grabs with the timer running
    // would be cut too.
    AutoSaveWindowImage = 0;
    w->close();
}
