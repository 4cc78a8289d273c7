// The bundle's one exported entry point, and the wiring of the libraries the
// patch's own library cannot link (they link it).
#include "NQSerialFFT/PortSettings.h"
#include "NQSketch/BrainNoteWiring.h"
#if VELM4_HAVE_SOUND
#include "NQDrawerSound/SoundWindows.h"
#endif
#include "platform/qc/QCBundle.h"
#include "studio/graphs/GraphWindowsWiring.h"
#include "studio/mixer/BezierView.h"
#include "studio/outputs/OutputsWiring.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

namespace {

// At load, before any patch starts the port pane (its hooks must be set
// before PortSettings::init).
const bool wired = [] {
    studio::setMixerWindowOpener([](platform::appkit::NibObject* owner) {
        studio::registerMixerNibClasses();
        return studio::BezierView::openMixerWindow(owner);
    });
    studio::wireBSMixWindow();
    studio::wireWaterfallWindow();
    studio::wireGraphWindows();
    auto& ports = studio::PortSettings::sharedPortSettings();
    if (!ports.tploopHook)
        ports.tploopHook = [](int s) { studio::tploop = s; };
    studio::wireOutputs();
    studio::wireBrainNoteWindows();
#if VELM4_HAVE_SOUND
    studio::wireMediaWindows();
#endif
    return true;
}();

} // namespace

VELM4_BUNDLE("velmstudio", studio::VelmStudioPlugIn)
