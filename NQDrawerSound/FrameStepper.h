// The frame stepper of the video mixer (nib "NQVideoMixer"): a view that
// shows one frame of the bundled movie "Sample" at a time, faintly, with a
// frame counter and the faint background picture "tobel1", and a small
// controller whose actions step it one frame or twenty.
#pragma once

#include "platform/appkit/Nib.h"

#include <QImage>
#include <QObject>
#include <QWidget>

#include <memory>
#include <string>

class QAbstractButton;
class QTemporaryFile;

namespace platform::media {
class MediaPlayer;
}

namespace studio {

class MyObject;

// The stepper's movie, kept when its view opens it.
extern platform::media::MediaPlayer* qtMovieX;

void registerFrameStepperNibClasses();

class MyQuickDrawView : public QWidget, public platform::appkit::NibObject {
public:
    explicit MyQuickDrawView(QWidget* parent = nullptr);
    ~MyQuickDrawView() override;

    void nibConnections(platform::appkit::NibConnections& c) override;
    // Opens the bundled movie: the framework's start and the frame count run
    // on a worker, the player is made on the main thread when they are done.
    void awakeFromNib() override;
    // True from the nib's wake until the movie is ready (or failed).
    bool preparing() const { return preparing_; }

    // Opens a movie from a file (false, with the check's message logged, when it cannot).
    bool createQTMovieFromMovieFilePath(const std::string& path);
    // Number of video samples + 1 (the first search finds the sample at 0
    // too); 0, logged, for a failed count.
    static unsigned long framesOf(long samples);
    void nextFrame();
    void drawFrame() {} // the appsink delivers the frame of every positioning
    void gotoBeginning();
    void endDecompress() {}
    void freeAllocatedObjects() { backgroundImage = QImage(); }
    float normalizedMovieRectWidth() const;
    float normalizedMovieRectHeight() const;

    platform::media::MediaPlayer* movie() const { return movie_.get(); }
    long movieTime = 0;
    unsigned long movieFrameCount = 0;
    unsigned long movieFrameNumber = 1;
    QImage backgroundImage;
    int drawCount = 0; // paints so far

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void moviePrepared(const std::string& path, long samples);
    bool preparing_ = false;
    std::unique_ptr<platform::media::MediaPlayer> movie_;
    std::unique_ptr<QTemporaryFile> movieFile_;
    QAbstractButton* movieFrameButton = nullptr;
    MyObject* myObject = nullptr;
};

class MyObject : public QObject, public platform::appkit::NibObject {
public:
    explicit MyObject(QObject* parent = nullptr);
    ~MyObject() override;
    void nibConnections(platform::appkit::NibConnections& c) override;

    void nextFrame();
    // Twenty steps, then one redraw.
    void play();
    void applicationWillTerminate();

    QWidget* myWindow = nullptr;
    MyQuickDrawView* myView = nullptr;
};

} // namespace studio
