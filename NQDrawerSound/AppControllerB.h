// The media folder browser (nibs "MainMenuB" and "MainMenuC"): a column
// browser over the file system, an inspector for the chosen entry and the
// buttons that hand it to the media consumers: textures of the cubic tunnel
// or the BS mix scene, the sound windows, the movie window and the old
// brain-data reader. Open all chooses by the name's extension.
#pragma once

#include "platform/appkit/Nib.h"

#include <QObject>

#include <string>
#include <vector>

class QColumnView;
class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QWidget;

namespace studio {

class FSNodeModel;
class FSNodeInfo;

class AppControllerB : public QObject, public platform::appkit::NibObject {
public:
    explicit AppControllerB(QObject* parent = nullptr);
    ~AppControllerB() override;

    static void registerNibClasses();
    // The window-less instance the texture windows ask for the image count.
    static AppControllerB& sharedAppControllerB();
    int getMaxOpen() const;

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    // Selects an absolute path in the browser as a click would (false when
    // it is not listed).
    bool selectPath(const std::string& path);

    void browserSingleClick();
    void browserDoubleClick();
    void OpenAll();
    void setOpenAll();
    void setMXTextureX();
    void setSTextureX();
    void setOpenMovieX();
    void setOpenSoundX();
    void setOpenSoundXZ();
    void setSoundBlock(int i);
    void setPlaySoundBlock(int i);
    void reloadData();
    void openNextSound();

    // Inspector text of a node (also copies its name and path into the
    // shared path buffers).
    QString attributedInspectorStringForFSNode(const FSNodeInfo& node);
    QString inspectorText() const;
    // The progress bar's value, clamped to 0..1 (nothing calls it).
    void setProgress(double v);
    QWidget* window() const { return window_; }
    QColumnView* browser() const { return fsBrowser; }

    // An executable file or a launcher: double click asks before opening it.
    static bool runsCode(const std::string& path);

private:
    // Lists the visible entries of `folder` into the sound name lists
    // (replacing them) and RowsCount.
    void listingPass(const std::string& folder);
    void refreshReadouts();
    QWidget* loadTarget(const char* nib, const char* failure);
    int browserSelectedColumn() const;

    FSNodeModel* model_ = nullptr;
    QWidget* window_ = nullptr;
    QColumnView* fsBrowser = nullptr;
    QLabel* nodeIconWell = nullptr;
    QLabel* nodeInspector = nullptr;
    QLineEdit* MaxField = nullptr;
    QLineEdit* CurrentField = nullptr;
    QLabel* displayHereMax = nullptr;
    QLabel* displayHereCurrent = nullptr;
    QProgressBar* progressBar = nullptr;
    QComboBox* popupSoundBlock = nullptr;
    QComboBox* popupPlaySoundBlock = nullptr;
    bool isWorking = false;
};

extern int RowsCount;
extern int selectedColumnXZ;

} // namespace studio
