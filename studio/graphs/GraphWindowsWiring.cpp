/*
 * Connects the graph windows to the shell and to the movement commands through registrations,
 * named flags and stored callbacks. Nib classes and sound monitors come first, then the scene
 * hooks, the window flags, the frame setters and the transparency links. The callbacks fetch the
 * shared controllers and views when they run, so wiring does not itself ask for those objects.
 */
#include "studio/graphs/GraphWindowsWiring.h"

#include "studio/graphs/GraphWindowState.h"
#include "studio/graphs/NQ2DBarGraphController.h"
#include "studio/graphs/NQ2DBarGraphView.h"
#include "studio/graphs/NQRawwaveGraphController.h"
#include "studio/graphs/NQRawwaveGraphView.h"
#include "studio/graphs/NQRoundController.h"
#include "studio/graphs/NQnewaveAppController.h"
#include "studio/graphs/NQtobellogoAppController.h"
#include "studio/graphs/NQunderwaterGLView.h"
#include "studio/graphs/SoundMonitors.h"
#include "studio/graphs/UnderwaterWaveMesh.h"
#include "studio/outputs/MovementCommands.h"
#include "studio/outputs/NQunderwaterAppController.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/WindowOpeners.h"

namespace studio {

void wireGraphWindows()
{
    registerGraphNibClasses();
    wireSoundMonitors();
    registerRoundOverlayNibClasses();
    registerLogoNibClasses();
    registerCubicTunnelNibClasses();
    // The underwater scene, which the movement window's nib shows.
    registerUnderwaterNibClasses();
    registerUnderwaterControllerNibClass();
    // The movement commands reset and restart the scene's wave.
    auto& moves = MovementCommands::shared();
    // A hook that is already set is kept, unlike the transparency links below, which are assigned
    // whatever they held before.
    if (!moves.resetSceneHook)
        moves.resetSceneHook = [](int shape) { resetdW(shape); };
    if (!moves.startSceneHook)
        moves.startSceneHook = [] { godW(); };
    // The shell sets and reads these flags by name.
    bindWindowFlag("showNQ2DBarGarphFront", showNQ2DBarGarphFront);
    // The strings are lookup keys and must keep their exact spelling, odd as some are; renaming a
    // variable does not change its key.
    bindWindowFlag("showNQRawwaveGraphFront", showNQRawwaveGraphFront);
    bindWindowFlag("ShowWindowBargraph", ShowWindowBargraph);
    bindWindowFlag("ShowWindowRawwave", ShowWindowRawwave);
    bindWindowFlag("Open2DBarGraph", Open2DBarGraph);
    bindWindowFlag("OpenRawwave", OpenRawwave);
    // The frame setter is found by this window name, and the rectangle goes straight to the
    // controller, which decides what to do with it.
    registerWindowFrameSetter(QStringLiteral("NQ2DBarGraph"), [](const platform::appkit::Rect& r) {
        NQ2DBarGraphController::sharedNQ2DBarGraphController().setWframe(r);
    });
    registerWindowFrameSetter(QStringLiteral("NQRawwaveGraph"), [](const platform::appkit::Rect& r) {
        NQRawwaveGraphController::sharedNQRawwaveGraphController().setWframe(r);
    });
    windowAlphaLinks().bargraph = [](float a) {
        NQ2DBarGraphController::sharedNQ2DBarGraphController().setWindowAlphaValue(a);
    };
    windowAlphaLinks().rawwave = [](float a) {
        NQRawwaveGraphController::sharedNQRawwaveGraphController().setWindowAlphaValue(a);
    };
    windowAlphaLinks().cubicTunnel = [](float a) {
        NQnewaveAppController::sharedNQnewaveAppController().setWindowAlphaValue(a);
    };
    // Stored for the application delegate to run later; the bar view is initialised before the
    // raw-wave view.
    VELM4DrawAppDelegate::graphDisplaysInit() = [] {
        NQ2DBarGraphView::sharedNQ2DBarGraphView().initDisplay();
        NQRawwaveGraphView::sharedNQRawwaveGraphView().initDisplay();
    };
}

} // namespace studio
