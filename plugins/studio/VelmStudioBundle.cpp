// The bundle's one exported entry point, and the wiring of the libraries the
// patch's own library cannot link (they link it).
#include "NQSerialFFT/PortSettings.h"
#include "platform/qc/QCBundle.h"
#include "studio/graphs/NQ2DBarGraphController.h"
#include "studio/graphs/NQ2DBarGraphView.h"
#include "studio/graphs/NQRawwaveGraphController.h"
#include "studio/graphs/NQRawwaveGraphView.h"
#include "studio/mixer/BezierView.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

namespace {

// At load, before any patch starts the port pane (its hooks must be set
// before PortSettings::init).
const bool wired = [] {
    studio::setMixerWindowOpener([](platform::appkit::NibObject* owner) {
        studio::registerMixerNibClasses();
        return studio::BezierView::openMixerWindow(owner);
    });
    studio::VELM4DrawAppDelegate::graphDisplaysInit() = [] {
        studio::NQ2DBarGraphView::sharedNQ2DBarGraphView().initDisplay();
        studio::NQRawwaveGraphView::sharedNQRawwaveGraphView().initDisplay();
    };
    // The graph windows: their nib classes, and the transparency the display
    // pane leaves with their shared controllers.
    studio::registerGraphNibClasses();
    studio::windowAlphaLinks().bargraph = [](float a) {
        studio::NQ2DBarGraphController::sharedNQ2DBarGraphController().setWindowAlphaValue(a);
    };
    studio::windowAlphaLinks().rawwave = [](float a) {
        studio::NQRawwaveGraphController::sharedNQRawwaveGraphController().setWindowAlphaValue(a);
    };
    auto& ports = studio::PortSettings::sharedPortSettings();
    if (!ports.tploopHook)
        ports.tploopHook = [](int s) { studio::tploop = s; };
    return true;
}();

} // namespace

VELM4_BUNDLE("velmstudio", studio::VelmStudioPlugIn)
