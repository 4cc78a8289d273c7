// The grab window ("Imaging and Save", nib "MainReducer"): the grabbed
// picture, its reduced and decorated result, the file type and options, the
// output folder and name and an HTML reference to the saved file; it saves
// the result. A process-wide 1 s tick drives the timed auto-save, which the
// grab window opened last runs: capture the screen to the clipboard, reduce,
// save as the next numbered JPEG. Main thread only.
#pragma once

#include "studio/mediastate/GrabState.h"
#include "NQDrawerSound/GrabViews.h"
#include "NQDrawerSound/ImageReducer.h"
#include "platform/appkit/Nib.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <string>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTimer;

namespace studio {

// Shows the reducer's result centred on a grey background.
class HybridImageView : public QWidget {
public:
    explicit HybridImageView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    void setBackgroundColor(const QColor& c);
    QColor backgroundColor() const { return background_; }
    // Where a picture of that size is drawn: centred, whole pixels.
    static QPoint originForCenteredImage(QSize image, QSize view);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
    QColor background_{191, 191, 191};
};

class MainController : public QObject,
                       public platform::appkit::NibObject,
                       public ImageReducerObserver,
                       public GrabWindowLink,
                       public CollapsibleBoxDelegate {
public:
    explicit MainController(QObject* parent = nullptr);
    ~MainController() override;

    static MainController& sharedMainController();
    static void registerNibClasses();
    // The 1 s tick's period (tests shorten it); takes effect when it is made.
    static int tickMs;

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;
    void reducerDidChange(const char* key) override;
    bool collapsibleBoxShouldAnimateToFrame(CollapsibleBox* box, const QRect& frame, bool expanding) override;

    void setTimeforAutoSaveImages(float seconds);
    void autoSaveImages();
    bool getpboardToclipboard();
    void copyFromPasteboard();
    void updateResultImage();
    bool saveGrabImage() override;
    bool saveButtonClicked();
    void timerStop();
    void closeXwindowGrab();
    void setWframeCG(const ReducerRect& r);
    void setOutputPathB(const std::string& folder) { outputFolder = folder; }
    void outputPathChanged();
    void copyHTMLToPasteboard();
    void browseCaptureFile();
    void browseCaptureFilePanelDidEnd(int returnCode, const std::string& chosen);

    void setBitmapImageFileType(int type);
    int bitmapImageFileType() const { return type_; }
    void setOutputPath(const std::string& path);
    const std::string& getOutputPath() const { return outputPath; }
    void setCompressionFactor(float f) { compressionFactor_ = f; }
    void setInterlacesOutput(bool v) { interlaces_ = v; }
    void setGeneratesProgressiveOutput(bool v) { progressive_ = v; }
    float compressionFactor() const { return compressionFactor_; }
    bool interlacesOutput() const { return interlaces_; }
    bool generatesProgressiveOutput() const { return progressive_; }
    bool bitmapImageFileTypeSupportsCompressionFactor() const { return type_ == kJPEG || type_ == kJPEG2000; }
    bool bitmapImageFileTypeSupportsInterlacing() const { return type_ == kPNG; }
    bool bitmapImageFileTypeSupportsProgressiveLoading() const { return type_ == kJPEG || type_ == kJPEG2000; }
    std::string htmlImageReferenceString() const;

    ImageReducer* reducer() const { return imageReducer; }
    QWidget* window() const { return windowGrab; }
    const std::string& lastSavedPath() const { return lastSaved_; }
    // The folder saves go to (tilde expanded unless chosen in the panel).
    std::string saveFolder() const;

private:
    void syncControls();
    void stopObserving();

    ImageReducer* imageReducer = nullptr;
    HybridImageView* outputImageView = nullptr;
    QLabel* inputImageView = nullptr;
    QTabWidget* tabView = nullptr;
    QLineEdit *outputPathTextField = nullptr, *mCaptureToField = nullptr;
    QPlainTextEdit *htmlTextView = nullptr, *helpTextView = nullptr;
    QWidget* windowGrab = nullptr;
    QAbstractButton* mBrowseButton = nullptr;
    QComboBox* fileTypePopup = nullptr;
    QWidget *compressionFactorSlider = nullptr, *progressiveBox = nullptr, *interlaceBox = nullptr;

    int type_ = -1;
    float compressionFactor_ = 0.9f;
    bool interlaces_ = false;
    bool progressive_ = true;
    bool observing_ = false;
    std::string lastSaved_;
};

} // namespace studio
