// The bundle's one exported entry point, and the wiring of the libraries the
// patch's own library cannot link (they link it).
#include "NQSerialFFT/PortSettings.h"
#include "platform/qc/QCBundle.h"
#include "studio/mixer/BezierView.h"
#include "studio/shell/VelmStudioPlugIn.h"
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
    auto& ports = studio::PortSettings::sharedPortSettings();
    if (!ports.tploopHook)
        ports.tploopHook = [](int s) { studio::tploop = s; };
    return true;
}();

} // namespace

VELM4_BUNDLE("velmstudio", studio::VelmStudioPlugIn)
