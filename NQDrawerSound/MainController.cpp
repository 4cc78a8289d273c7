/*
 * Runs a grab window: takes the picture from the clipboard, passes it through an ImageReducer,
 * shows the result and saves it in one of six file types. awakeFromNib() sets the window up once
 * nibConnections() has named the outlets, and reducerDidChange() keeps view, HTML text and file
 * type in step with the reducer. A shared timer posts a tick to the observing controllers, and the
 * one opened last answers it in autoSaveImages(). Changes of file type from popup, typed name or
 * reducer settings meet in setBitmapImageFileType(), which updates path and controls.
 */
#include "NQDrawerSound/MainController.h"

#include <vector>

#include "NQDrawerSound/ImageEncoders.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "studio/shell/NQAppController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include "platform/foundation/SafeWrite.h"
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <cstdio>

namespace studio {

namespace ak = platform::appkit;

// Read when the timer is made, so a new value has to be set before the first grab window opens.
int MainController::tickMs = 1000;

namespace {

// Flushed line by line, so the trace appears at once even when the output goes to a pipe or file.
void traceLine(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void post(const char* name) { platform::foundation::NotificationCenter::defaultCenter().postNotificationName(name); }

// The grab window that runs the timed save (the one opened last).
QPointer<MainController>& latest()
{
    // A QPointer turns null when its controller is deleted, so comparing with it later is no risk.
    static QPointer<MainController> p;
    return p;
}

// The process-wide 1 s tick: made by the first grab window, never stopped.
void startTick()
{
    static QTimer* tick = nullptr;
    // A second call changes nothing. Without an application object no timer is made, and a later
    // call can still make it.
    if (tick || !QCoreApplication::instance())
        return;
    tick = new QTimer(QCoreApplication::instance());
    tick->setInterval(MainController::tickMs);
    // The tick is posted and not sent to one controller, so it outlives any single window;
    // autoSaveImages() sorts out who acts.
    QObject::connect(tick, &QTimer::timeout, [] { post("setAutoSaveImagesNotification"); });
    tick->start();
}

std::string expandTilde(const std::string& path)
{
    if (!path.empty() && path[0] == '~') {
        // The ten characters of "~/Desktop/" are cut off, so "~/Desktop/shots" leaves "shots" to
        // follow the desktop folder. Bare "~/Desktop" has nine, and the min keeps substr from
        // throwing.
        if (path.rfind("~/Desktop", 0) == 0) // the desktop is where the system says
            return platform::foundation::desktopDir() + path.substr(std::min<std::size_t>(path.size(), 10));
        // Just the tilde goes and the slash stays: "~/shots" becomes the home folder followed by
        // "/shots".
        return QDir::homePath().toStdString() + path.substr(1);
    }
    return path;
}

} // namespace

// ---------------------------------------------------------------------------

HybridImageView::HybridImageView(QWidget* parent)
    : QWidget(parent)
{
    // Promises Qt that paintEvent() covers the whole widget, so no background is erased first. The
    // fillRect there has to stay, or old pixels would show around the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
}

void HybridImageView::setImage(const QImage& image)
{
    image_ = image;
    update();
}

void HybridImageView::setBackgroundColor(const QColor& c)
{
    background_ = c;
    update();
}

// The picture is drawn at its own size. One larger than the view gets a negative origin and is cut
// on both sides: 215 wide in a view of 200 starts at floor(-7.5) = -8.
QPoint HybridImageView::originForCenteredImage(QSize image, QSize view)
{
    if (image.isEmpty())
        return {0, 0};
    return {static_cast<int>(std::floor((view.width() - image.width()) * 0.5)),
            static_cast<int>(std::floor((view.height() - image.height()) * 0.5))};
}

void HybridImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), background_);
    if (!image_.isNull())
        p.drawImage(originForCenteredImage(image_.size(), size()), image_);
}

// ---------------------------------------------------------------------------

MainController::MainController(QObject* parent)
    : QObject(parent)
{
    static const bool once = [] {
        traceLine("initializeMain");
        return true;
    }();
    (void)once;
    setBitmapImageFileType(kJPEG);
}

MainController::~MainController()
{
    // The notification centre and the reducer hold this controller as an observer, so it has to be
    // taken out before it goes.
    stopObserving();
    // The pointer may already belong to a newer window; then it is left alone.
    if (lastGrabWindow == this)
        lastGrabWindow = nullptr;
}

MainController& MainController::sharedMainController()
{
    static MainController* shared = new MainController;
    return *shared;
}

// Tells the nib loader how to make the classes it meets by name, so this has to run before a nib
// that uses them is loaded.
void MainController::registerNibClasses()
{
    ak::registerNibClass(QStringLiteral("MainController"), [](QWidget*) -> QObject* { return new MainController; });
    ak::registerNibClass<ImageReducer>(QStringLiteral("ImageReducer"));
    ak::registerNibClass<HybridImageView>(QStringLiteral("HybridImageView"));
    ak::registerNibClass<AnimatingTabView>(QStringLiteral("AnimatingTabView"));
    ak::registerNibClass<CollapsibleBox>(QStringLiteral("CollapsibleBox"));
}

void MainController::nibConnections(ak::NibConnections& c)
{
    c.outlet("ImageReducer", imageReducer);
    c.outlet("outputImageView", outputImageView);
    c.outlet("inputImageView", inputImageView);
    c.outlet("tabView", tabView);
    c.outlet("outputPathTextField", outputPathTextField);
    c.outlet("htmlTextView", htmlTextView);
    c.outlet("helpTextView", helpTextView);
    c.outlet("windowGrab", windowGrab);
    c.outlet("mCaptureToField", mCaptureToField);
    c.outlet("mBrowseButton", mBrowseButton);
    c.outlet("fileTypePopup", fileTypePopup);
    c.outlet("compressionFactorSlider", compressionFactorSlider);
    c.outlet("progressiveBox", progressiveBox);
    c.outlet("interlaceBox", interlaceBox);
    c.action("outputPathChanged", [this](QObject*) { outputPathChanged(); });
    c.action("saveButtonClicked", [this](QObject*) { saveButtonClicked(); });
    c.action("copyHTMLToPasteboard", [this](QObject*) { copyHTMLToPasteboard(); });
    // Relies on the help page being the last tab.
    c.action("showHelp", [this](QObject*) {
        if (tabView)
            tabView->setCurrentIndex(tabView->count() - 1);
    });
    c.action("closeXWindow", [this](QObject*) {
        traceLine("closeXWindow");
        ImageReducer::sharedImageReducer().closeXWindowB();
        closeXwindowGrab();
    });
    c.action("browseCaptureFile", [this](QObject*) { browseCaptureFile(); });
    // The popup's index is used as the file type itself, so the titles added in awakeFromNib()
    // must keep the order of the type constants.
    c.action("selectFileType", [this](QObject* s) { setBitmapImageFileType(ak::indexOfSelectedItem(s)); });
    // The reducer's settings.
    const auto bindBool = [&](const char* name, void (ImageReducer::*set)(bool)) {
        // The member pointer is copied into the action, which runs long after this call; the
        // reducer is looked up when the control fires.
        c.action(name, [this, set](QObject* s) {
            if (imageReducer)
                (imageReducer->*set)(ak::integerValue(s) != 0);
        });
    };
    bindBool("scalesImage", &ImageReducer::setScalesImage);
    bindBool("sharpensImage", &ImageReducer::setSharpensImage);
    bindBool("drawBorder", &ImageReducer::setDrawBorder);
    bindBool("addsShadow", &ImageReducer::setAddsShadow);
    c.action("maxPixelsWide", [this](QObject* s) { if (imageReducer) imageReducer->setMaxPixelsWide(ak::integerValue(s)); });
    c.action("maxPixelsHigh", [this](QObject* s) { if (imageReducer) imageReducer->setMaxPixelsHigh(ak::integerValue(s)); });
    c.action("borderCornerRadius", [this](QObject* s) { if (imageReducer) imageReducer->setBorderCornerRadius(ak::floatValue(s)); });
    c.action("borderThickness", [this](QObject* s) { if (imageReducer) imageReducer->setBorderThickness(ak::floatValue(s)); });
    c.action("unsharpRadius", [this](QObject* s) { if (imageReducer) imageReducer->setUnsharpRadius(ak::floatValue(s)); });
    c.action("unsharpIntensity", [this](QObject* s) { if (imageReducer) imageReducer->setUnsharpIntensity(ak::floatValue(s)); });
    c.action("compressionFactor", [this](QObject* s) { setCompressionFactor(ak::floatValue(s)); });
    c.action("interlacesOutput", [this](QObject* s) { setInterlacesOutput(ak::integerValue(s) != 0); });
    c.action("generatesProgressiveOutput", [this](QObject* s) { setGeneratesProgressiveOutput(ak::integerValue(s) != 0); });
}

// The order matters: older controllers are retired, observers registered, folder, name and type
// set, the picture loaded so that the window gets its size, and the window shown. A pending save
// comes last, since it needs both picture and path.
void MainController::awakeFromNib()
{
    // A new grab makes a new window; earlier ones stay while they are shown.
    // One timed save per tick: only the window opened last runs it. Earlier
    // windows the user has closed go now.
    static std::vector<QPointer<MainController>> earlier;
    // Must be read before latest() is overwritten below, or the previous window would drop out of
    // the clean-up.
    if (MainController* previous = latest().data(); previous && previous != this)
        earlier.emplace_back(previous);
    std::erase_if(earlier, [](const QPointer<MainController>& c) {
        if (!c)
            return true;
        // A window still on screen stays in the list and is looked at again at the next grab.
        if (c->windowGrab && c->windowGrab->isVisible())
            return false;
        // Deletion waits for the event loop; leaving the notifications now keeps ticks from
        // reaching a controller that is about to go.
        c->stopObserving();
        if (c->windowGrab)
            c->windowGrab->deleteLater();
        else
            c->deleteLater();
        return true;
    });
    latest() = this;
    lastGrabWindow = this;
    auto& nc = platform::foundation::NotificationCenter::defaultCenter();
    // The last argument marks the owner, by which stopObserving() removes both entries in one
    // call.
    nc.addObserver("setcloseXwindowGrabNotification", [this] { closeXwindowGrab(); }, this);
    nc.addObserver("setAutoSaveImagesNotification", [this] { autoSaveImages(); }, this);
    observing_ = true;
    if (imageReducer)
        imageReducer->addObserver(this);
    // The boxes ask this controller before they resize; see collapsibleBoxShouldAnimateToFrame().
    if (windowGrab)
        for (QObject* o : windowGrab->findChildren<QObject*>())
            if (auto* box = dynamic_cast<CollapsibleBox*>(o))
                box->setAnimationDelegate(this);
    // The window is only hidden when it closes, so its controller runs the
    // timed save on; a newer grab window replaces both.
    if (windowGrab)
        windowGrab->setWindowTitle(QStringLiteral("Imaging and Save"));
    // The flag is cleared inside, so a later pass leaves outputFolder as it then is.
    if (firsttimeGrab) {
        startTick();
        outputFolder = "~/Desktop/";
        firsttimeGrab = 0;
    }
    ak::setStringValue(mCaptureToField, QString::fromStdString(outputFolder));
    char name[64];
    // With OpenMainReducer at 3 the name is "GrabOutput3.jpg".
    std::snprintf(name, sizeof name, "GrabOutput%d.jpg", OpenMainReducer.load());
    string1 = name;
    // setBitmapImageFileType() returns early for an unchanged type. The constructor has already
    // chosen JPEG, so without -1 the connected controls would not be brought in line.
    type_ = -1;
    setBitmapImageFileType(kJPEG);
    setOutputPath(saveGrabImageX.load() ? string1 : std::string("GrabOutput.jpg"));
    if (fileTypePopup) {
        ak::removeAllItems(fileTypePopup);
        for (const char* t : {"TIFF", "BMP", "GIF", "JPEG", "PNG", "JPEG 2000"})
            ak::addItemWithTitle(fileTypePopup, QString::fromLatin1(t));
        // Selected again because the popup has only now been filled.
        ak::selectItemAtIndex(fileTypePopup, type_);
    }
    copyFromPasteboard();
    if (windowGrab)
        ak::showWindow(windowGrab);
    // Set when the grab is to be saved without a click; cleared afterwards so that the next window
    // does not save as well.
    if (saveGrabImageX.load()) {
        saveGrabImage();
        saveGrabImageX = 0;
    }
}

void MainController::stopObserving()
{
    // The destructor, timerStop() and a newer window's awakeFromNib() can each call this; the flag
    // turns repeats into nothing.
    if (!observing_)
        return;
    observing_ = false;
    platform::foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
    if (imageReducer)
        imageReducer->removeObserver(this);
}

// "outputCIImage" redraws the view and the HTML text. The other keys concern the look of the edges
// and can change the file type; the redraw for them has already come with the rebuild.
void MainController::reducerDidChange(const char* key)
{
    const std::string k = key;
    if (k == "outputCIImage") {
        updateResultImage();
        return;
    }
    if (!imageReducer)
        return;
    // A shadow or rounded corners leave see-through pixels. PNG and TIFF are kept as they are;
    // other types give way to PNG. A square border without shadow changes nothing.
    const bool transparent =
        imageReducer->addsShadow() || (imageReducer->drawBorder() && imageReducer->borderCornerRadius() > 0);
    if (transparent && type_ != kPNG && type_ != kTIFF)
        setBitmapImageFileType(kPNG);
}

// The box is moved here together with its siblings, so the answer is no to a move of its own.
bool MainController::collapsibleBoxShouldAnimateToFrame(CollapsibleBox* box, const QRect& frame, bool)
{
    CollapsibleBox::animateViewAndSiblings(box, frame);
    return false;
}

void MainController::setTimeforAutoSaveImages(float seconds) { timerX = autoSaveInterval(seconds); }

// Whether a picture arrived is judged by the change count of the pasteboard, so it must be read
// before and after the capture.
bool MainController::getpboardToclipboard()
{
    const long before = pasteboardChangeCount();
    // Silently, whatever the grab-sound setting.
    const int sound = GrabSound.exchange(0);
    // Has to be finished when it returns: the sound setting is put back and the count compared
    // right after it.
    NQAppController::sharedNQAppController().capture(NQAppController::Capture::Screen);
    GrabSound = sound;
    return pasteboardChangeCount() != before;
}

void MainController::autoSaveImages()
{
    // The tick reaches the controllers still observing; older ones leave here, so one tick gives
    // at most one save.
    if (TimerStop.load() != 0 || TimerPause.load() != 0 || latest().data() != this)
        return;
    // AutoSaveImageTimer carries the count from tick to tick and timerX the interval; most of the
    // work below is skipped until a capture is due.
    if (!autoSaveTickCaptures(AutoSaveImageTimer, timerX))
        return;
    // Only a running playback is paused, and only what was paused here resumes.
    auto& transport = TypeTextHere::sharedTypeTextHere();
    // Remembered in a variable, because after the pause the flags could no longer tell who paused.
    const bool pausedHere = setRecModeX.load() == 0 && setPauseX.load() == 0;
    if (pausedHere)
        transport.setselectsetPause();
    if (getpboardToclipboard()) {
        saveGrabImageX = 1;
        char name[64];
        std::snprintf(name, sizeof name, "GrabOutput%d.jpg", OpenMainReducer.load());
        string1 = name;
        // Raised after the name is made, and just for a capture that arrived, so the numbers have
        // no gaps from failed ones.
        ++OpenMainReducer;
        // Back to JPEG to match the ".jpg" name, whatever type was chosen since the last save.
        setBitmapImageFileType(kJPEG);
        setOutputPath(string1);
        // Before the save, which writes whatever the reducer holds.
        copyFromPasteboard();
        saveGrabImage();
        saveGrabImageX = 0;
    }
    if (pausedHere)
        transport.SetselectsetPlay();
    // The count starts again whether or not a picture arrived, so a failed capture waits a full
    // interval too.
    AutoSaveImageTimer = 1;
}

void MainController::copyFromPasteboard()
{
    QImage image;
    // The clipboard needs a GUI application. Without one the image stays null and clears the
    // reducer's input.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        image = QGuiApplication::clipboard()->image();
    if (imageReducer)
        imageReducer->setInputImage(image);
    // The input view is refreshed while the timer is stopped, which spares the timed saves a
    // smooth scaling. At least 64 x 64 is used, so a view not yet laid out still gets a picture.
    if (TimerStop.load() != 0 && inputImageView)
        inputImageView->setPixmap(QPixmap::fromImage(
            image.scaled(inputImageView->size().expandedTo(QSize(64, 64)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // Called for its side effect: it writes imageDestinationRectX, read two lines on. The drawing
    // stays cached, so showing and saving it cost nothing more.
    if (imageReducer && (imageReducer->drawBorder() || imageReducer->addsShadow()))
        imageReducer->outputBitmapImageRep(); // the frame for the window
    setWframeCG(imageDestinationRectX);
}

void MainController::setWframeCG(const ReducerRect& r)
{
    // The rectangle is all zeros until a decorated picture has been drawn; the window then keeps
    // its size.
    if (!windowGrab || r.width <= 0 || r.height <= 0)
        return;
    QSize size(static_cast<int>(r.width), static_cast<int>(r.height));
    // The window's own screen comes first, then the primary one; with neither, the window is
    // resized and not moved.
    if (QScreen* s = windowGrab->screen() ? windowGrab->screen() : QGuiApplication::primaryScreen()) {
        const QRect free = s->availableGeometry();
        // The frame is cut to the free area, without keeping its proportions: 2500 x 1400 on 1920
        // x 1040 becomes 1920 x 1040.
        size = size.boundedTo(free.size());
        QRect frame(QPoint(0, 0), size);
        frame.moveCenter(free.center());
        windowGrab->setGeometry(frame);
    } else {
        windowGrab->resize(size);
    }
}

void MainController::updateResultImage()
{
    if (!imageReducer)
        return;
    // With neither border nor shadow the filtered picture is shown directly, and no canvas has to
    // be painted for the view.
    const bool decorated = imageReducer->drawBorder() || imageReducer->addsShadow();
    if (outputImageView)
        outputImageView->setImage(decorated ? imageReducer->outputBitmapImageRep() : imageReducer->outputCIImage());
    // The text holds the output's width and height, so it changes with the reducer as well as with
    // the path.
    if (htmlTextView)
        htmlTextView->setPlainText(QString::fromStdString(htmlImageReferenceString()));
}

void MainController::setBitmapImageFileType(int type)
{
    // Also ends any round trip: a control that reports the selection made below comes back with
    // the same type and stops here.
    if (type == type_)
        return;
    type_ = type;
    // An empty path gets no extension, so no name is made out of nothing.
    if (!outputPath.empty())
        setOutputPath(nameWithTypeExtension(outputPath, type));
    if (fileTypePopup)
        ak::selectItemAtIndex(fileTypePopup, type);
    syncControls();
}

// Only the options the chosen file type has can be set.
void MainController::syncControls()
{
    if (compressionFactorSlider)
        compressionFactorSlider->setEnabled(bitmapImageFileTypeSupportsCompressionFactor());
    if (progressiveBox)
        progressiveBox->setEnabled(bitmapImageFileTypeSupportsProgressiveLoading());
    if (interlaceBox)
        interlaceBox->setEnabled(bitmapImageFileTypeSupportsInterlacing());
}

// Path, field and HTML text change together here; the path is stored first because the HTML text
// is built from it.
void MainController::setOutputPath(const std::string& path)
{
    outputPath = path;
    ak::setStringValue(outputPathTextField, QString::fromStdString(path));
    if (htmlTextView)
        htmlTextView->setPlainText(QString::fromStdString(htmlImageReferenceString()));
}

void MainController::outputPathChanged()
{
    if (!outputPathTextField)
        return;
    // Stored directly, so the text being typed is not written back into its own field. A change of
    // type below does go through setOutputPath().
    outputPath = outputPathTextField->text().toStdString();
    const int t = fileTypeOfName(outputPath, type_);
    if (t != type_)
        setBitmapImageFileType(t);
}

// A folder from the file panel is used as it stands; otherwise a leading tilde is expanded.
std::string MainController::saveFolder() const { return usedbrowse ? outputFolder : expandTilde(outputFolder); }

std::string MainController::htmlImageReferenceString() const
{
    // A folder typed with its own trailing slash gets no second one.
    QString path = QDir::cleanPath(QString::fromStdString(saveFolder()));
    // Needed by resolved(), which replaces whatever follows the last slash: "x.jpg" against "/a/b"
    // gives "/a/x.jpg", against "/a/b/" it gives "/a/b/x.jpg".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    const QUrl folder = QUrl::fromLocalFile(path);
    const QUrl file = folder.resolved(QUrl(QString::fromStdString(outputPath)));
    const int w = imageReducer ? imageReducer->outputPixelsWide() : 0;
    const int h = imageReducer ? imageReducer->outputPixelsHigh() : 0;
    return "<img src=\"" + file.toString().toStdString() + "\" width=\"" + std::to_string(w) + "\" height=\"" +
        std::to_string(h) + "\" />";
}

// Encodes the decorated picture in memory and then writes the file. Answers false without a
// reducer or picture, and with a beep when encoding or writing fails.
bool MainController::saveButtonClicked()
{
    if (!imageReducer)
        return false;
    const QImage bitmap = imageReducer->outputBitmapImageRep();
    if (bitmap.isNull())
        return false;
    const std::string folder = saveFolder();
    // Makes missing parent folders too. A failure is not reported here but shows when the file is
    // written.
    QDir().mkpath(QString::fromStdString(folder));
    // A numbered name never replaces an earlier grab.
    const std::string name = freeNumberedName(folder, outputPath);
    // The field and the HTML text follow the name that is really used.
    if (name != outputPath)
        setOutputPath(name);
    const QString path = QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(name));
    // Indexed by type_, so the order must match the type constants. The encoders take GIF, PNG,
    // JPEG and JPEG 2000, which leaves the first two entries for QImageWriter.
    static const char* const formats[6] = {"tiff", "bmp", "gif", "jpeg", "png", "jp2"};
    bool ok = type_ >= 0 && type_ <= 5;
    QString problem;
    if (ok) {
        // The whole file is built here first, so a failed encoding does not touch a file on disk.
        QByteArray data;
        if (type_ == kGIF) {
            ok = encodeGif(bitmap, data);
        } else if (type_ == kPNG) {
            ok = encodePng(bitmap, interlaces_, data);
        } else if (type_ == kJPEG2000) {
            ok = encodeJpeg2000(bitmap, compressionFactor_, progressive_, data);
        } else if (type_ == kJPEG) {
            // The half rounds to the nearest step: 0.856 gives 86.1 and so quality 86, where a
            // bare cast would give 85.
            ok = encodeJpeg(bitmap, static_cast<int>(compressionFactor_ * 100 + 0.5f), progressive_, data);
        } else {
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, formats[type_]);
            // BMP keeps no transparency: the picture is flattened onto white.
            QImage flat = bitmap;
            if (type_ == kBMP) {
                flat = QImage(bitmap.size(), QImage::Format_RGB32);
                flat.fill(Qt::white);
                // The painter is a temporary and ends with this statement, so it has let go of the
                // image before the writer reads it.
                QPainter(&flat).drawImage(0, 0, bitmap);
            }
            ok = writer.write(flat);
            if (!ok)
                problem = writer.errorString();
        }
        std::string why;
        // After a failed encoding the write is skipped and why stays empty, so the message falls
        // back to the writer's own error text.
        ok = ok && platform::foundation::writeFileSafely(QFile::encodeName(path).toStdString(),
                                                         std::string_view(data.constData(), size_t(data.size())),
                                                         platform::foundation::WriteMode::Replace,
                                                         platform::foundation::Access::Usual, &why);
        if (!ok)
            std::printf("could not write %s %s\n", path.toLocal8Bit().constData(),
                        why.empty() ? problem.toLocal8Bit().constData() : why.c_str());
    } else {
        std::printf("could not write %s\n", path.toLocal8Bit().constData());
    }
    std::fflush(stdout);
    if (!ok) {
        ak::beep();
        return false;
    }
    // Set after success alone; a failed save leaves the path of the last good one.
    lastSaved_ = path.toStdString();
    return true;
}

bool MainController::saveGrabImage()
{
    traceLine("saveGrabImage");
    return saveButtonClicked();
}

void MainController::copyHTMLToPasteboard()
{
    // Copies the text as it stands in the view, including any edits made there.
    if (htmlTextView && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(htmlTextView->toPlainText());
}

// Leaves the reducer as well as the notifications, so the view no longer follows changed settings
// either.
void MainController::timerStop() { stopObserving(); }

void MainController::closeXwindowGrab()
{
    traceLine("closeXwindowGrab");
    if (windowGrab)
        windowGrab->close();
}

void MainController::browseCaptureFile()
{
    // The field shows the folder as typed ("~/Desktop/" at first); the panel
    // needs it with the home folder spelled out.
    const QString start = mCaptureToField ? mCaptureToField->text() : QString();
    // path() gives what stands before the last slash, so "/a/b/" opens the panel in "/a/b".
    const QString dir = QFileInfo(QString::fromStdString(expandTilde(start.toStdString()))).path();
    // Waits for the user and returns an empty string on cancel, which is passed on as code 0.
    const QString chosen = QFileDialog::getSaveFileName(windowGrab, QString(),
                                                        dir + "/" + QString::fromStdString(string1));
    browseCaptureFilePanelDidEnd(chosen.isEmpty() ? 0 : 1, chosen.toStdString());
}

void MainController::browseCaptureFilePanelDidEnd(int returnCode, const std::string& chosen)
{
    // A cancelled panel leaves folder, field and window as they were.
    if (returnCode != 1)
        return;
    ak::setStringValue(mCaptureToField, QString::fromStdString(chosen));
    const QFileInfo info(QString::fromStdString(chosen));
    setOutputPathB(info.path().toStdString());
    // Replaces the full path shown a moment ago by the folder alone, read after setOutputPathB()
    // has taken it.
    ak::setStringValue(mCaptureToField, QString::fromStdString(outputFolder));
    // Has to be set before the save, since saveFolder() asks it whether to take the folder as it
    // stands.
    usedbrowse = 1;
    // Only the folder is taken from the panel: the grab keeps its generated
    // name and type, whatever name was typed there.
    saveGrabImage();
    if (windowGrab)
        windowGrab->close();
}

} // namespace studio
