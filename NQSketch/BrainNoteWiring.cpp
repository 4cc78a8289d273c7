#include "NQSketch/BrainNoteWiring.h"

#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/VELM4BrainSwitchBoxes.h"
#include "NQSketch/VELM4DrawWindowController.h"
#include "NQSketch/VELM4GraphicView.h"
#include "NQSketch/VELM4GridPanelController.h"
#include "NQSketch/VELM4InspectorController.h"
#include "NQSketch/VELM4ToolPaletteController.h"
#include "studio/mixer/BezierView.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/WindowOpeners.h"

#include <QMainWindow>

namespace studio {

namespace {

// A new document with its window; both go when the window closes.
QWidget* openBrainNote(platform::appkit::NibObject*)
{
    auto* document = new VELM4DrawDocument;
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

    // A scripted box's fill colour for the BS mix waterfall (class 4): the
    // controller takes the shared window colour the graphic has just set.
    // The 3D waterfall window (class 3) has no colour setting yet.
    auto& windows = sketchWindowLinks();
    if (!windows.setWaterfallWindowColorValue)
        windows.setWaterfallWindowColorValue = [](int windowClass, const QColor&) {
            if (windowClass == 4)
                NQ3DSpectrumAppController::sharedNQ3DSpectrumAppController().setWindowColorValue();
        };

    registerWindowOpener(QStringLiteral("DrawWindow"), openBrainNote);
}

} // namespace studio
