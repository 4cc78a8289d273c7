#include "NQSketch/BrainNoteWiring.h"

#include "NQSketch/BrainNoteFiles.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSketch/SetPreSet.h"
#include "NQSketch/SetPreSetView.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQDrawerSound/SoundWindows.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/VELM4BrainSwitchBoxes.h"
#include "NQSketch/VELM4DrawWindowController.h"
#include "NQSketch/VELM4GraphicView.h"
#include "NQSketch/VELM4GridPanelController.h"
#include "NQSketch/VELM4InspectorController.h"
#include "NQSketch/VELM4ToolPaletteController.h"
#include "studio/mixer/BezierView.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/WindowOpeners.h"
#include "platform/appkit/Alert.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SafeWrite.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <QEvent>
#include <QMainWindow>

namespace studio {

namespace {

// Asks before the window of unsaved work closes.
class CloseGuard : public QObject {
public:
    CloseGuard(VELM4DrawDocument* d, QObject* parent) : QObject(parent), document_(d) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Close && !brainNoteDocuments().shouldCloseDocument(document_)) {
            e->ignore();
            return true;
        }
        return false;
    }

private:
    VELM4DrawDocument* document_;
};

QWidget* windowOf(VELM4DrawDocument* d)
{
    for (const VELM4DrawDocumentWindow* w : d->windowControllers())
        if (w->window())
            return w->window();
    return nullptr;
}

QWidget* openBrainNote(platform::appkit::NibObject*)
{
    auto* d = static_cast<VELM4DrawDocument*>(brainNoteDocuments().newDocument());
    return d ? windowOf(d) : nullptr;
}

// Saves the front Brain Note (a new, empty one when none is open).
bool saveFrontBrainNoteAs(const QString& path, QString* error)
{
    auto& docs = brainNoteDocuments();
    void* document = docs.currentDocument();
    if (!document)
        document = docs.newDocument();
    return document && docs.saveDocumentTo(document, path, error);
}

bool openBrainNoteAt(const QString& path, QString* error)
{
    if (!brainNoteDocuments().openDocumentWithContentsOfFile(path, error))
        return false;
    std::printf("Brain Note opened: %s\n", path.toLocal8Bit().constData());
    std::fflush(stdout);
    return true;
}

void saveFrontBrainNote() { brainNoteDocuments().saveDocumentAs(brainNoteDocuments().currentDocument()); }

// Says where the recording went: on standard output and on the note's window.
void reportRecordingSaved(void* document)
{
    auto& docs = brainNoteDocuments();
    const long samples = std::max(0L, recordedEnd() - ploopStart.load());
    const QString text = QStringLiteral("%1 samples per channel saved to %2").arg(samples).arg(docs.fileOf(document));
    std::printf("Recording saved: %s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
    QWidget* window = docs.type().window ? docs.type().window(document) : nullptr;
    platform::appkit::showAlertSheet(window, QStringLiteral("Recording saved"), text);
}

void saveRecordingAsBrainNote()
{
    auto& docs = brainNoteDocuments();
    void* document = docs.currentDocument();
    if (!document)
        document = docs.newDocument();
    if (!document)
        return;
    docs.saveDocumentAsThen(document, [document](bool saved) {
        if (saved) // else cancelled, or the failure was shown
            reportRecordingSaved(document);
    });
}

// The end of a video recording saves without asking: the recording with the
// front Brain Note (a new one when none is open) as NAME in the documents
// folder. Anything at that name that is not this note's own file, a link
// even when it leads nowhere, is kept: the new one gets a number, and is
// made as a new file, never through a link.
bool saveRecordingNamed(const QString& name)
{
    auto& docs = brainNoteDocuments();
    void* document = docs.currentDocument();
    if (!document)
        document = docs.newDocument();
    if (!document)
        return false;
    const QString dir = QString::fromStdString(platform::foundation::documentsDir());
    const QString suffix = QLatin1String(kBrainNoteSuffix);
    const QString own = docs.fileOf(document);
    // The note's own file is taken too when it opened with parts left out.
    const bool ownIsWhole = docs.leftOutOf(document).isEmpty();
    const auto taken = [&](const QString& p) {
        return (p != own || !ownIsWhole) && platform::foundation::pathTaken(QFile::encodeName(p).toStdString());
    };
    QString path = dir + name + suffix;
    for (int n = 2; taken(path) && n < 10000; ++n)
        path = dir + name + QStringLiteral(" %1").arg(n) + suffix;
    QString error;
    const bool ownFile = path == own && ownIsWhole && !QFileInfo(path).isSymLink();
    if (!docs.saveDocumentTo(document, path, &error, !ownFile)) {
        docs.showFailure(error);
        return false;
    }
    reportRecordingSaved(document);
    return true;
}

void openBrainNoteFile() { brainNoteDocuments().openDocument(); }

} // namespace

QWidget* showBrainNote(VELM4DrawDocument* document)
{
    QMainWindow* w = document->makeWindowControllers();
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    w->installEventFilter(new CloseGuard(document, w));
    auto* controller = VELM4DrawWindowController::controllerOfWindow(w);
    QObject::connect(w, &QObject::destroyed, [controller, document] {
        numX = 0;
        brainNoteDocuments().documentClosed(document);
        delete controller;
        delete document;
    });
    w->show();
    w->activateWindow();
    auto& inspector = VELM4InspectorController::sharedInspectorController();
    if (inspector.window()->isVisible())
        inspector.setMainWindow(w);
    auto& grid = VELM4GridPanelController::sharedGridPanelController();
    if (grid.window()->isVisible())
        grid.setMainWindow(w);
    return w;
}

platform::appkit::DocumentController& brainNoteDocuments()
{
    static platform::appkit::DocumentController controller([] {
        platform::appkit::DocumentController::Type t;
        t.name = QStringLiteral("Brain Note");
        t.suffix = QLatin1String(kBrainNoteSuffix);
        t.make = []() -> void* { return new VELM4DrawDocument; };
        t.show = [](void* d) { showBrainNote(static_cast<VELM4DrawDocument*>(d)); };
        t.read = [](void* d, std::string&& bytes, QString* error) {
            DocumentError e;
            if (static_cast<VELM4DrawDocument*>(d)->readFromBytes(std::move(bytes), &e))
                return true;
            if (error)
                *error = e.description + QLatin1Char(' ') + e.failureReason;
            return false;
        };
        t.maxBytes = &VELM4DrawDocument::maxFileBytes;
        t.write = [](void* d) {
            auto* doc = static_cast<VELM4DrawDocument*>(d);
            return doc->drawDocumentDataForGraphics(doc->graphics());
        };
        t.ownerOnly = [](void*) { return VELM4DrawDocument::savesInternetRecord(); };
        t.edited = [](void* d) { return static_cast<VELM4DrawDocument*>(d)->isDocumentEdited(); };
        t.saved = [](void* d, const QString& path) {
            auto* doc = static_cast<VELM4DrawDocument*>(d);
            doc->setFilePath(path);
            doc->updateChangeCount(VELM4DrawDocument::ChangeCleared);
            doc->keptValuesSaved();
            if (QWidget* w = windowOf(doc))
                w->setWindowTitle(doc->displayName());
        };
        t.window = [](void* d) { return windowOf(static_cast<VELM4DrawDocument*>(d)); };
        t.leftOut = [](void* d) { return static_cast<VELM4DrawDocument*>(d)->leftOutWhenOpened(); };
        t.lostBySave = [](void* d) { return static_cast<VELM4DrawDocument*>(d)->lostBySave(); };
        t.print = [](void* d) { return static_cast<VELM4DrawDocument*>(d)->printShowingPrintPanel(true); };
        t.close = [](void* d) {
            auto* doc = static_cast<VELM4DrawDocument*>(d);
            if (QWidget* w = windowOf(doc))
                w->close(); // deletes the document with it
            else
                delete doc;
        };
        return t;
    }());
    return controller;
}

void wireBrainNoteWindows()
{
    auto& links = canvasLinks();
    if (!links.currentGraphicClass)
        links.currentGraphicClass = [] {
            return VELM4ToolPaletteController::sharedVELM4ToolPaletteController().currentGraphicClass();
        };
    if (!links.setBrainSWrect)
        links.setBrainSWrect = [](const QRectF& r, int box, int source) {
            VELM4InspectorController::sharedInspectorController().setBrainSWrect(r, box, source);
        };
    if (!links.setBrainSWCH)
        links.setBrainSWCH = [](int n) { VELM4InspectorController::sharedInspectorController().setBrainSWCH(n); };
    if (!links.showSearchField)
        links.showSearchField = [](int n) {
            VELM4DrawWindowController::sharedVELM4DrawWindowController().ShowsearchFieldOutlet(n);
        };
    if (!links.updateGridPanel)
        links.updateGridPanel = [] { VELM4GridPanelController::sharedGridPanelController().updatePanel(); };

    // The mixer and the rhythm pane move boxes through this script.
    if (!setBSrectangleHandler())
        setBSrectangleHandler() = [](int n, float pl, float ph, float fl, float fh) {
            setBSrectangle(n, double(pl), double(ph), double(fl), double(fh));
        };

    auto& panels = VELM4DrawAppDelegate::panelActions();
    if (!panels.showToolPalette)
        panels.showToolPalette = [] { VELM4ToolPaletteController::sharedVELM4ToolPaletteController().showWindow(); };
    if (!panels.showInspectorPanel)
        panels.showInspectorPanel = [] { VELM4InspectorController::sharedInspectorController().showWindow(); };
    if (!panels.showGridPanel)
        panels.showGridPanel = [] { VELM4GridPanelController::sharedGridPanelController().showWindow(); };
    if (!panels.selectArrowTool)
        panels.selectArrowTool = [] {
            VELM4ToolPaletteController::sharedVELM4ToolPaletteController().selectArrowTool();
        };

    if (!panels.newBrainNote)
        panels.newBrainNote = [] { brainNoteDocuments().newDocument(); };
    if (!panels.saveBrainNoteInPlace)
        panels.saveBrainNoteInPlace = [] { brainNoteDocuments().saveDocument(brainNoteDocuments().currentDocument()); };
    if (!panels.printBrainNote)
        panels.printBrainNote = [] { brainNoteDocuments().printDocument(brainNoteDocuments().currentDocument()); };
    if (!panels.saveBrainNote)
        panels.saveBrainNote = saveFrontBrainNote;
    if (!panels.saveRecording)
        panels.saveRecording = saveRecordingAsBrainNote;
    if (!panels.saveRecordingNamed)
        panels.saveRecordingNamed = saveRecordingNamed;
    if (!panels.openBrainNote)
        panels.openBrainNote = openBrainNoteFile;
    if (!panels.brainNoteFiles.save)
        panels.brainNoteFiles.save = saveFrontBrainNoteAs;
    if (!panels.brainNoteFiles.open)
        panels.brainNoteFiles.open = openBrainNoteAt;

    // A scripted box's fill colour for the 3D waterfall (class 3) and the BS
    // mix waterfall (class 4): that kind of window alone takes it.
    auto& windows = sketchWindowLinks();
    if (!windows.setWaterfallWindowColorValue)
        windows.setWaterfallWindowColorValue = [](int windowClass, const QColor& c) {
            if (windowClass == 3)
                NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController().setWindowColorValue(c);
            else if (windowClass == 4)
                NQ3DSpectrumAppController::sharedNQ3DSpectrumAppController().setWindowColorValue(c);
        };

    registerWindowOpener(QStringLiteral("DrawWindow"), openBrainNote);

    // The preferences file: the patch's auto-load input and the menu's
    // port-on-and-load (through the menu controller's hook), and the preset
    // model's Load and Save.
    auto& neighbours = velmStudioNeighbours();
    if (!neighbours.openDataForAllPreference)
        neighbours.openDataForAllPreference = [](const std::string& path) {
            VELM4DrawDocument::sharedVELM4DrawDocument().openPreferenceFileAt(path);
        };
    if (!neighbours.autoLoadPreference)
        neighbours.autoLoadPreference = [](const std::string& path) {
            // Nothing saved yet: nothing to load, nothing to say.
            std::error_code ec;
            if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
                return;
            // The user's own file brings the device back as it was saved:
            // its kind and ports, and the ports that were open.
            // Its windows open after the start's frame, one per turn, so
            // that the frames and what is timed go on between them.
            setOpenPortRecordingActionX = 1;
            VELM4DrawDocument::setReopenInTurns(true);
            VELM4DrawDocument::sharedVELM4DrawDocument().openPreferenceFileAt(path);
            VELM4DrawDocument::setReopenInTurns(false);
            setOpenPortRecordingActionX = 0;
        };
    SetPreSet::sharedSetPreSet().init();
    registerSetPreSetNibClass();
}

} // namespace studio
