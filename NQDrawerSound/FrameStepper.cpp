#include "NQDrawerSound/FrameStepper.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MediaPlayer.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QTemporaryFile>
#include <QThreadPool>

#include <cstdio>

namespace studio {

using platform::media::MediaPlayer;

MediaPlayer* qtMovieX = nullptr;

namespace {

// A failed check is logged and the operation given up.
bool check(bool ok, const char* message)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", message);
        std::fflush(stderr);
    }
    return ok;
}

} // namespace

void registerFrameStepperNibClasses()
{
    platform::appkit::registerNibClass<MyQuickDrawView>(QStringLiteral("MyQuickDrawView"));
    platform::appkit::registerNibClass(QStringLiteral("MyObject"),
                                       [](QWidget* parent) -> QObject* { return new MyObject(parent); });
}

MyQuickDrawView::MyQuickDrawView(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(160, 120);
}

MyQuickDrawView::~MyQuickDrawView()
{
    if (qtMovieX == movie_.get())
        qtMovieX = nullptr;
}

void MyQuickDrawView::nibConnections(platform::appkit::NibConnections& c)
{
    c.outlet("movieFrameButton", movieFrameButton);
    c.outlet("MyObject", myObject);
}

bool MyQuickDrawView::createQTMovieFromMovieFilePath(const std::string& path)
{
    if (!check(!path.empty(), "nil movie file path"))
        return false;
    auto m = std::make_unique<MediaPlayer>();
    if (!check(m->open(path), "null qtmovie"))
        return false;
    movie_ = std::move(m);
    movie_->frameChanged = [this](const QImage&) { update(); };
    qtMovieX = movie_.get();
    return true;
}

void MyQuickDrawView::awakeFromNib()
{
    movieTime = 0;
    movieFrameCount = 0;
    movieFrameNumber = 1;
    // The bundled movie is a resource: GStreamer reads it from a file.
    QFile resource(QStringLiteral(":/velmstudio/media/Sample.mov"));
    if (!check(resource.open(QIODevice::ReadOnly), "movie not found in bundle"))
        return;
    // In the temporary folder, not wherever the program was started.
    movieFile_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/velm-sample-XXXXXX.mov"));
    if (!check(movieFile_->open() && movieFile_->write(resource.readAll()) > 0, "fileURLWithPath failed"))
        return;
    movieFile_->flush();
    // The media framework's first start in a new home scans its plug-ins,
    // and counting the frames decodes the whole movie: both on a worker, the
    // window shows and answers meanwhile. The player is made here once they
    // are done, with the plug-ins it needs already loaded.
    preparing_ = true;
    const std::string path = movieFile_->fileName().toStdString();
    QPointer<MyQuickDrawView> self(this);
    QThreadPool::globalInstance()->start([self, path] {
        const long samples = MediaPlayer::countVideoFramesIn(path);
        QMetaObject::invokeMethod(
            qApp,
            [self, path, samples] {
                if (self)
                    self->moviePrepared(path, samples);
            },
            Qt::QueuedConnection);
    });
}

void MyQuickDrawView::moviePrepared(const std::string& path, long samples)
{
    preparing_ = false;
    update();
    if (!createQTMovieFromMovieFilePath(path))
        return;
    movieFrameCount = framesOf(samples);
    QFile picture(QStringLiteral(":/velmstudio/media/tobel1.jpg"));
    if (check(picture.exists(), "movie not found in bundle"))
        check(backgroundImage.load(picture.fileName()), "initWithContentsOfURL failed");
    drawFrame();
}

unsigned long MyQuickDrawView::framesOf(long samples)
{
    if (!check(samples >= 0, "GetMovieNextInterestingTime error"))
        return 0;
    return static_cast<unsigned long>(samples) + 1;
}

float MyQuickDrawView::normalizedMovieRectWidth() const
{
    return movie_ ? static_cast<float>(movie_->naturalSize().width()) : 0.0f;
}

float MyQuickDrawView::normalizedMovieRectHeight() const
{
    return movie_ ? static_cast<float>(movie_->naturalSize().height()) : 0.0f;
}

void MyQuickDrawView::gotoBeginning()
{
    movieFrameNumber = 1;
    movieTime = 0;
    if (movie_)
        movie_->goToBeginning();
}

void MyQuickDrawView::nextFrame()
{
    if (preparing_)
        return; // the view says so; a step has no movie to go through yet
    if (!check(movie_ != nullptr, "null movie"))
        return;
    if (movieFrameNumber >= movieFrameCount) {
        gotoBeginning();
        return;
    }
    // The first step finds the sample at 0 again; later ones the next sample.
    movieTime = movieFrameNumber == 1 ? 0 : movieTime + movie_->frameDuration();
    movie_->setCurrentTime(movieTime);
    ++movieFrameNumber;
}

void MyQuickDrawView::paintEvent(QPaintEvent*)
{
    ++drawCount;
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (movie_) {
        const QImage frame = movie_->currentFrame();
        if (!frame.isNull()) {
            p.setOpacity(0.4);
            p.drawImage(rect(), frame);
        }
    }
    p.setOpacity(1.0);
    QFont f = p.font();
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QPoint(0, 10), QString::asprintf("Frame #%ld", static_cast<long>(movieFrameNumber)));
    if (preparing_)
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Preparing the movie…"));
    if (!backgroundImage.isNull()) {
        const QSizeF box(normalizedMovieRectWidth(), normalizedMovieRectHeight());
        p.setOpacity(0.2);
        p.drawImage(QRectF(QPointF(0, 0), box.isEmpty() ? QSizeF(size()) : box), backgroundImage,
                    QRectF(QPointF(0, 0), box.isEmpty() ? QSizeF(backgroundImage.size()) : box));
    }
}

MyObject::MyObject(QObject* parent)
    : QObject(parent)
{
    platform::foundation::NotificationCenter::defaultCenter().addObserver(
        "NSApplicationWillTerminateNotification", [this] { applicationWillTerminate(); }, this);
}

MyObject::~MyObject() { platform::foundation::NotificationCenter::defaultCenter().removeObserversOf(this); }

void MyObject::nibConnections(platform::appkit::NibConnections& c)
{
    c.outlet("myWindow", myWindow);
    c.outlet("myView", myView);
    c.action("nextFrame", [this](QObject*) { nextFrame(); });
    c.action("play", [this](QObject*) { play(); });
}

void MyObject::applicationWillTerminate()
{
    if (myView) {
        myView->endDecompress();
        myView->freeAllocatedObjects();
    }
}

void MyObject::nextFrame()
{
    if (!myView)
        return;
    myView->nextFrame();
    myView->drawFrame();
    myView->update();
}

void MyObject::play()
{
    if (!myView)
        return;
    if (qtMovieX && qtMovieX->isDone())
        myView->gotoBeginning();
    for (int i = 0; i < 20; ++i) {
        myView->nextFrame();
        myView->drawFrame();
        myView->update(); // marks only: one redraw after the twenty steps
    }
}

} // namespace studio
