#include "NQSketch/BrainNoteWiring.h"

#include "NQSketch/BrainNoteFiles.h"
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

#include <QApplication>
#include <cstdio>
#include <QFileDialog>

#include <QMainWindow>

namespace studio {

namespace {

// A document with its window; both go when the window closes.
QWidget* showBrainNote(VELM4DrawDocument* document)
{
    auto* controller = new VELM4DrawWindowController(document);
    QMainWindow* w = controller->loadWindow();
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    QObject::connect(w, &QObject::destroyed, [controller, document] {
        numX = 0;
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

QWidget* openBrainNote(platform::appkit::NibObject*) { return showBrainNote(new VELM4DrawDocument); }

// The Brain Note of the active window, else the one shown last.
VELM4DrawDocument* frontBrainNote()
{
    VELM4DrawDocument* last = nullptr;
    for (VELM4DrawWindowController* c : VELM4DrawWindowController::windowControllers()) {
        if (!c->document())
            continue;
        last = c->document();
        if (c->window() && c->window()->isActiveWindow())
            return last;
    }
    return last;
}

void showFileFailure(const QString& message)
{
    std::printf("%s\n", message.toLocal8Bit().constData());
    std::fflush(stdout);
    platform::appkit::runAlertPanel(QStringLiteral("Brain Note"), message, QStringLiteral("OK"));
}

// Saves the front Brain Note (a new, empty one when none is open).
bool saveFrontBrainNoteAs(const QString& path, QString* error)
{
    VELM4DrawDocument* document = frontBrainNote();
    if (!document) {
        showBrainNote(new VELM4DrawDocument);
        document = frontBrainNote();
    }
    if (!document || !saveBrainNoteToFile(*document, path, error))
        return false;
    document->updateChangeCount(VELM4DrawDocument::ChangeCleared);
    std::printf("Brain Note saved: %s\n", path.toLocal8Bit().constData());
    std::fflush(stdout);
    return true;
}

bool openBrainNoteAt(const QString& path, QString* error)
{
    auto* document = new VELM4DrawDocument;
    if (!readBrainNoteFile(*document, path, error)) {
        delete document;
        return false;
    }
    showBrainNote(document);
    reopenSoundWindows(); // the players whose slots the note filled
    std::printf("Brain Note opened: %s\n", path.toLocal8Bit().constData());
    std::fflush(stdout);
    return true;
}

void saveFrontBrainNote()
{
    QString path = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save Brain Note"), QString(),
                                                QStringLiteral("Brain Note (*.brainnote)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(kBrainNoteSuffix)))
        path += QLatin1String(kBrainNoteSuffix);
    QString error;
    if (!saveFrontBrainNoteAs(path, &error))
        showFileFailure(error);
}

void openBrainNoteFile()
{
    const QString path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open Brain Note"), QString(),
                                                      QStringLiteral("Brain Note (*.brainnote)"));
    QString error;
    if (!path.isEmpty() && !openBrainNoteAt(path, &error))
        showFileFailure(error);
}

} // namespace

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

    if (!panels.saveBrainNote)
        panels.saveBrainNote = saveFrontBrainNote;
    if (!panels.openBrainNote)
        panels.openBrainNote = openBrainNoteFile;
    if (!panels.brainNoteFiles.save)
        panels.brainNoteFiles.save = saveFrontBrainNoteAs;
    if (!panels.brainNoteFiles.open)
        panels.brainNoteFiles.open = openBrainNoteAt;

    // A scripted box's fill colour for the 3D waterfall (class 3) and the BS
    // mix waterfall (class 4): the controller takes the shared window colour
    // the graphic has just set.
    auto& windows = sketchWindowLinks();
    if (!windows.setWaterfallWindowColorValue)
        windows.setWaterfallWindowColorValue = [](int windowClass, const QColor&) {
            if (windowClass == 3)
                NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController().setWindowColorValue();
            else if (windowClass == 4)
                NQ3DSpectrumAppController::sharedNQ3DSpectrumAppController().setWindowColorValue();
        };

    registerWindowOpener(QStringLiteral("DrawWindow"), openBrainNote);
}

} // namespace studio
