#include "NQDrawerSound/AppControllerB.h"

#include "NQDrawerSound/FSBrowserCell.h"
#include "NQDrawerSound/FSNodeInfo.h"
#include "studio/mediastate/MediaBrowserPaths.h"
#include "studio/mediastate/MediaBrowserTextures.h"
#include "studio/mediastate/SoundSlotTable.h"
#include "NQDrawerSound/SoundWindows.h"
#include "NQSerialFFT/OldVELMFile.h"
#include "platform/appkit/Controls.h"
#include "studio/glkit/ShadowApp.h"
#include "studio/graphs/NQnewaveGLView.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/WindowOpeners.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <QColumnView>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QOpenGLWidget>
#include <QProgressBar>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace studio {

namespace ak = platform::appkit;

int RowsCount = 0;
int selectedColumnXZ = 0;

namespace {

constexpr std::array<std::string_view, 12> kImageExtensions{"jpg", "tiff", "tga", "rgb", "bw",  "pct",
                                                            "pdf", "jpeg", "png", "psd", "gif", "bmp"};
constexpr std::array<std::string_view, 5> kSoundExtensions{"WAV", "wav", "aif", "aiff", "mid"};
constexpr std::array<std::string_view, 16> kMovieExtensions{"mov", "MOV", "QT",  "qt",  "MPG",  "mpg",  "dv",  "DV",
                                                            "mp4", "MP4", "QTVR", "qtvr", "WMV", "wmv", "QTZ", "qtz"};
constexpr std::array<std::string_view, 5> kBrainDataExtensions{"dat", "data", "velm", "VELM", "DAT"};
constexpr int kMaxImages = 999; // the sprite tables hold 1000 slots

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, const std::string& ext)
{
    return std::find(list.begin(), list.end(), ext) != list.end();
}

std::string extensionOf(const std::string& name)
{
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string lastComponentOrRoot(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos || path == "/" ? path : path.substr(slash + 1);
}

std::atomic<int>& editedCount() { return MaxTextureDN.load() != 0 ? maxImageN : maxImageNX; }

// Makes the first GL view of a loaded window current for the sprite loads.
QOpenGLWidget* glViewOf(QWidget* w)
{
    if (!w)
        return nullptr;
    if (auto* gl = qobject_cast<QOpenGLWidget*>(w))
        return gl;
    return w->findChild<QOpenGLWidget*>();
}

class CurrentGL {
public:
    explicit CurrentGL(QWidget* w) : gl_(glViewOf(w))
    {
        if (gl_)
            gl_->makeCurrent();
    }
    ~CurrentGL()
    {
        if (gl_) {
            gl_->doneCurrent();
            gl_->update();
        }
    }

private:
    QOpenGLWidget* gl_;
};

} // namespace

AppControllerB::AppControllerB(QObject* parent) : QObject(parent)
{
    soundNameArrayX.clear();
    soundNameArrayS.clear();
}

AppControllerB::~AppControllerB() = default;

void AppControllerB::registerNibClasses()
{
    ak::registerNibClass(QStringLiteral("AppControllerB"),
                         [](QWidget* parent) -> QObject* { return new AppControllerB(parent); });
    // Both nibs share one layout.
    registerWindowOpener(QStringLiteral("MainMenuC"), [](ak::NibObject* owner) -> QWidget* {
        return ak::loadNibNamed(QStringLiteral("MainMenuB"), owner, QStringLiteral("velmstudio"), false);
    });
}

AppControllerB& AppControllerB::sharedAppControllerB()
{
    static AppControllerB* shared = new AppControllerB;
    return *shared;
}

int AppControllerB::getMaxOpen() const { return studio::getMaxOpen(); }

void AppControllerB::nibConnections(ak::NibConnections& c)
{
    c.outlet("fsBrowser", fsBrowser);
    c.outlet("nodeIconWell", nodeIconWell);
    c.outlet("nodeInspector", nodeInspector);
    c.outlet("MaxField", MaxField);
    c.outlet("CurrentField", CurrentField);
    c.outlet("displayHereMax", displayHereMax);
    c.outlet("displayHereCurrent", displayHereCurrent);
    c.outlet("progressBar", progressBar);
    c.outlet("popupSoundBlock", popupSoundBlock);
    c.outlet("popupPlaySoundBlock", popupPlaySoundBlock);
    c.outlet("window", window_);
    c.action("OpenAll", [this](QObject*) { OpenAll(); });
    c.action("MTextureX", [this](QObject*) { setMXTextureX(); });
    c.action("STextureX", [this](QObject*) { setSTextureX(); });
    c.action("OpenMovieX", [this](QObject*) { setOpenMovieX(); });
    c.action("OpenSoundX", [this](QObject*) { setOpenSoundX(); });
    c.action("OpenSoundXZ", [this](QObject*) { setOpenSoundXZ(); });
    c.action("selectSoundBlock", [this](QObject* s) { setSoundBlock(ak::indexOfSelectedItem(s)); });
    c.action("selectPlaySoundBlock", [this](QObject* s) { setPlaySoundBlock(ak::indexOfSelectedItem(s)); });
    c.action("reloadData", [this](QObject*) { reloadData(); });
    c.action("ImageNTextFieldAction", [](QObject*) {});
}

void AppControllerB::awakeFromNib()
{
    if (!window_ && fsBrowser)
        window_ = fsBrowser->window();
    if (fsBrowser) {
        // The cell first: the columns take the view's delegate when made.
        fsBrowser->setItemDelegate(new FSBrowserCell(fsBrowser));
        model_ = new FSNodeModel("/", this);
        fsBrowser->setModel(model_);
        fsBrowser->setSelectionMode(QAbstractItemView::ExtendedSelection);
        fsBrowser->setResizeGripsVisible(true);
        // At most four columns in view, each at least a quarter of the browser.
        const int quarter = std::max(60, fsBrowser->width() / 4);
        fsBrowser->setColumnWidths(QList<int>(4, quarter));
        fsBrowser->setMinimumWidth(quarter);
        QObject::connect(fsBrowser, &QAbstractItemView::clicked, this, [this](const QModelIndex&) {
            browserSingleClick();
        });
        QObject::connect(fsBrowser, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
            browserDoubleClick();
        });
    }
    refreshReadouts();
    if (progressBar) {
        progressBar->setMaximum(100);
        progressBar->hide();
    }
    if (popupSoundBlock && popupPlaySoundBlock) {
        popupSoundBlock->clear();
        popupPlaySoundBlock->clear();
        const int banks = std::clamp(SoundBlockX, 1, 12);
        for (int i = 1; i <= 12; ++i) {
            popupSoundBlock->addItem(QString::number(i));
            if (i <= banks)
                popupPlaySoundBlock->addItem(QString::number(i));
        }
        setSoundBlock(SoundBlockX - 1);
        setPlaySoundBlock(PlaySoundBlockX - 1);
    }
    if (nodeInspector)
        nodeInspector->setText(QStringLiteral("No Selection"));
    if (window_) {
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
}

void AppControllerB::refreshReadouts()
{
    const QString shown = QString::number(editedCount().load());
    if (displayHereMax)
        displayHereMax->setText(shown);
    if (displayHereCurrent)
        displayHereCurrent->setText(shown);
}

void AppControllerB::setSoundBlock(int i)
{
    i = std::clamp(i, 0, 11);
    SoundBlockX = i + 1;
    if (popupSoundBlock && i < popupSoundBlock->count())
        popupSoundBlock->setCurrentIndex(i);
    std::printf("SoundBlockX=%d\n", SoundBlockX);
}

void AppControllerB::setPlaySoundBlock(int i)
{
    i = std::clamp(i, 0, 11);
    PlaySoundBlockX = i + 1;
    if (popupPlaySoundBlock && i < popupPlaySoundBlock->count())
        popupPlaySoundBlock->setCurrentIndex(i);
    std::printf("PlaySoundBlockX=%d\n", PlaySoundBlockX);
}

void AppControllerB::reloadData()
{
    if (model_)
        model_->reload();
}

int AppControllerB::browserSelectedColumn() const
{
    if (!fsBrowser || !fsBrowser->currentIndex().isValid())
        return 0;
    int column = 0;
    for (QModelIndex p = fsBrowser->currentIndex().parent(); p.isValid(); p = p.parent())
        ++column;
    return column;
}

bool AppControllerB::selectPath(const std::string& path)
{
    if (!fsBrowser || !model_)
        return false;
    const QModelIndex at = model_->indexOfPath(path);
    if (!at.isValid())
        return false;
    fsBrowser->setCurrentIndex(at);
    browserSingleClick();
    return true;
}

void AppControllerB::setProgress(double v)
{
    if (progressBar)
        progressBar->setValue(static_cast<int>(std::clamp(v, 0.0, 1.0)));
}

QString AppControllerB::attributedInspectorStringForFSNode(const FSNodeInfo& node)
{
    const std::string name = node.lastPathComponent();
    const std::string path = node.absolutePath();
    const std::string type = node.fsType();
    // The shared buffers take a path whole or keep the one they hold.
    if (name.size() < kOutCharsSize && path.size() < kOutCharSize) {
        NSStringToCX(name, outCHARs, kOutCharsSize);
        NSStringToCX(path, outCHAR, kOutCharSize);
    } else {
        std::printf("Path too long for the media browser: %s\n", path.c_str());
    }
    std::printf("lastPathComponent: %s\n", name.c_str());
    std::printf("absolutePath: %s\n", path.c_str());
    std::fflush(stdout);
    const auto line = [](const char* label, const std::string& value) {
        return QStringLiteral("<span style=\"font-weight:bold; font-size:10pt\">%1</span>"
                              "<span style=\"font-size:9pt\">%2</span><br>")
            .arg(QString::fromLatin1(label), QString::fromStdString(value).toHtmlEscaped());
    };
    return line("Name: ", name) + line("Long Name: ", path) + line("Type: ", type);
}

QString AppControllerB::inspectorText() const { return nodeInspector ? nodeInspector->text() : QString(); }

void AppControllerB::browserSingleClick()
{
    if (!fsBrowser || !model_)
        return;
    const QModelIndex current = fsBrowser->currentIndex();
    int selected = 0;
    for (const QModelIndex& i : fsBrowser->selectionModel()->selectedIndexes())
        if (i.parent() == current.parent())
            ++selected;
    if (selected == 0 && current.isValid())
        selected = 1;
    if (selected == 1 && current.isValid()) {
        const auto node = FSNodeInfo::nodeWithParent(nullptr, model_->node(current)->absolutePath());
        if (nodeInspector) {
            nodeInspector->setTextFormat(Qt::RichText);
            nodeInspector->setText(attributedInspectorStringForFSNode(*node));
        } else {
            attributedInspectorStringForFSNode(*node);
        }
        if (nodeIconWell)
            nodeIconWell->setPixmap(model_->node(current)->iconImageOfSize(QSize(128, 128)).pixmap(128));
        return;
    }
    if (nodeInspector)
        nodeInspector->setText(selected > 1 ? QStringLiteral("Multiple Selection") : QStringLiteral("No Selection"));
    if (nodeIconWell)
        nodeIconWell->clear();
}

bool AppControllerB::runsCode(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    if (info.isDir())
        return false;
    return info.isExecutable() || info.suffix() == QLatin1String("desktop");
}

void AppControllerB::browserDoubleClick()
{
    if (!fsBrowser || !model_ || !fsBrowser->currentIndex().isValid())
        return;
    const std::string path = model_->node(fsBrowser->currentIndex())->absolutePath();
    browserSingleClick();
    if (runsCode(path)) {
        const auto answer = QMessageBox::question(
            window_, QStringLiteral("Open"),
            QStringLiteral("\"%1\" is a program or launcher. Run it?").arg(QString::fromStdString(path)));
        if (answer != QMessageBox::Yes)
            return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void AppControllerB::listingPass(const std::string& folder)
{
    const std::vector<std::string> entries = visibleEntries(folder);
    soundNameArrayX = entries;
    soundNameArrayS.clear();
    for (const std::string& p : entries)
        soundNameArrayS.push_back(lastComponentOrRoot(p));
    RowsCount = static_cast<int>(entries.size());
    std::printf("RowsCount: %d \n", RowsCount);
}

void AppControllerB::OpenAll()
{
    if (progressBar) {
        progressBar->show();
        progressBar->setValue(1);
        progressBar->repaint();
    }
    isWorking = true;
    setOpenAll();
    if (progressBar)
        progressBar->hide();
}

void AppControllerB::setOpenAll()
{
    bool ok = false;
    std::atomic<int>& count = editedCount();
    if (MaxField) {
        const int v = MaxField->text().toInt(&ok);
        if (ok)
            count = v;
    }
    maxImageN = std::clamp(maxImageN.load(), 0, kMaxImages);
    maxImageNX = std::clamp(maxImageNX.load(), 0, kMaxImages);
    if (displayHereMax)
        displayHereMax->setText(QString::number(count.load()));
    if (CurrentField) {
        const int v = CurrentField->text().toInt(&ok);
        // Capped as the Max value: the sprite tables hold 1000 slots.
        if (ok)
            count = std::clamp(v, 0, kMaxImages);
    }
    if (displayHereCurrent)
        displayHereCurrent->setText(QString::number(count.load()));

    const bool folder = selectDirectory == 1;
    std::string name;
    if (folder) {
        listingPass(outCHAR);
        LastRowsCount = RowsCount;
        if (!soundNameArrayS.empty())
            name = soundNameArrayS.front();
    } else {
        name = outCHARs;
    }
    // A folder without visible entries opens nothing.
    if (!name.empty()) {
        const std::string ext = extensionOf(name);
        if (listed(kImageExtensions, ext)) {
            folder ? setMXTextureX() : setSTextureX();
        } else if (listed(kSoundExtensions, ext)) {
            folder ? setOpenSoundXZ() : setOpenSoundX();
        } else if (listed(kMovieExtensions, ext)) {
            if (!folder)
                setOpenMovieX(); // what a folder of movies opens is not settled: nothing
        } else if (listed(kBrainDataExtensions, ext) && !folder) {
            openOldFileToBuffer(outCHAR);
        }
    }
    refreshReadouts();
}

QWidget* AppControllerB::loadTarget(const char* nib, const char* failure)
{
    QWidget* w = openWindowNib(QString::fromLatin1(nib), this, false);
    if (!w) {
        std::printf("%s\n", failure);
        std::fflush(stdout);
        ak::beep();
    }
    return w;
}

void AppControllerB::setMXTextureX()
{
    listingPass(outCHAR);
    LastRowsCount = RowsCount;
    if (LastRowsCount > kOutCHARMRows)
        std::printf("Only the first %d images of the folder are loaded.\n", kOutCHARMRows);
    const int rows = fillOutCHARM(soundNameArrayX.data(), soundNameArrayX.size());
    maxImageNX = rows;
    maxImageN = rows;
    const bool tunnel = LoadTextuerF.load() == 0;
    QWidget* target = tunnel ? loadTarget("NQnewave", "Failed to load NQnewwave.nib")
                             : loadTarget("NQ3DSpectrum", "Failed to load NQ3DSpectrum.nib");
    if (!target)
        return;
    if (!tunnel && window_)
        window_->close();
    {
        CurrentGL gl(target);
        if (tunnel)
            NQnewaveGLView::sharedNQnewaveGLView().setDisplaydX(4); // textured
        tunnel ? textureInitX() : textureInitXAX();
        for (int i = 0; i < rows; ++i) {
            if (progressBar) {
                progressBar->setValue(10);
                progressBar->hide();
            }
            tunnel ? ImageInitMX(i) : ImageInitMXAX(i);
        }
        tunnel ? setRender(0) : setRenderAX(0);
    }
    LoadTextuerF = 0;
    refreshReadouts();
}

void AppControllerB::setSTextureX()
{
    maxImageNX = 1;
    maxImageN = 1;
    const bool tunnel = LoadTextuerF.load() == 0;
    QWidget* target = tunnel ? loadTarget("NQnewave", "Failed to load NQnewwave.nib")
                             : loadTarget("NQ3DSpectrum", "Failed to load NQ3DSpectrum.nib");
    if (!target)
        return;
    if (tunnel)
        MaxTextureDN = 0;
    else if (window_)
        window_->close();
    {
        CurrentGL gl(target);
        if (tunnel)
            NQnewaveGLView::sharedNQnewaveGLView().setDisplaydX(4);
        else
            NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().setDisplaynX(4); // textured
        tunnel ? textureInitReadS() : textureInitReadSAX();
    }
    LoadTextuerF = 0;
    refreshReadouts();
}

void AppControllerB::setOpenMovieX()
{
    const QModelIndex keep = fsBrowser ? fsBrowser->currentIndex() : QModelIndex();
    if (!loadTarget("NQDrawerMovie", "Failed to load NQDrawerMovie.nib"))
        return;
    if (fsBrowser && keep.isValid()) {
        fsBrowser->setCurrentIndex(keep);
        fsBrowser->scrollTo(keep);
    }
}

void AppControllerB::openNextSound()
{
    if (openSound < 0 || openSound > 9)
        return;
    if (openSound == 0)
        std::printf("openSound=1\n");
    else if (openSound == 1)
        std::printf("openSound=2\n");
    openNextSoundWindow();
}

void AppControllerB::setOpenSoundX()
{
    selectedColumnXZ = browserSelectedColumn();
    const QModelIndex keep = fsBrowser ? fsBrowser->currentIndex() : QModelIndex();
    openFromSFolder = 0;
    LastRowsCount = 0;
    openNextSound();
    if (fsBrowser && keep.isValid()) {
        fsBrowser->setCurrentIndex(keep);
        fsBrowser->scrollTo(keep);
    }
    openFromSFolder = 0;
}

void AppControllerB::setOpenSoundXZ()
{
    listingPass(outCHAR);
    // The sound windows' lists hold 128 rows.
    LastRowsCount = std::min(RowsCount, kSoundPaths);
    selectedColumnXZ = browserSelectedColumn() + 1;
    const QModelIndex keep = fsBrowser ? fsBrowser->currentIndex() : QModelIndex();
    openFromSFolder = 1;
    openNextSound();
    if (fsBrowser && keep.isValid()) {
        fsBrowser->setCurrentIndex(keep);
        fsBrowser->scrollTo(keep);
    }
}

} // namespace studio
