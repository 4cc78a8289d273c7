/*
 * Plugs the "NQ3DSpectrum" window into the shell by filling the shell's registries and callback
 * slots with small forwarding lambdas. Until it has run, opening that nib takes the plain load and
 * the two flags resolve to variables the shell keeps itself.
 */
#include "studio/shell/SetDisplay.h"
#include "studio/shell/TextFormattingView.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/shell/WindowOpeners.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

namespace studio {

void wireBSMixWindow()
{
    registerWindowOpener(QStringLiteral("NQ3DSpectrum"), [](platform::appkit::NibObject* owner) {
        return NQ3DSpectrumAppController::openWindow(owner);
    });
    // The shared controller is looked up when the lambda runs, not while wiring.
    registerWindowFrameSetter(QStringLiteral("NQ3DSpectrum"), [](const platform::appkit::Rect& r) {
        NQ3DSpectrumAppController::sharedNQ3DSpectrumAppController().setWframe(r);
    });
    // The shell stores the address, so both variables must outlive every later windowFlag()
    // lookup.
    bindWindowFlag("ShowWindow3DWaterFallBS", ShowWindow3DWaterFallBS);
    bindWindowFlag("showFFTPanelFront", showFFTPanelFront);
    velmStudioNeighbours().waven3DBSQC = [](int m) { NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().waven3DBSQC(m); };
    VELM4DrawAppDelegate::initDisplayBSMix() = [] { NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().initDisplay(); };
    TextFormattingView::ploopFieldBackground() = [](const QColor& c) {
        NQ3DSpectrumAppController::setPloopFieldBackground(c);
    };
    windowAlphaLinks().bsMix = [](float a) {
        NQ3DSpectrumAppController::sharedNQ3DSpectrumAppController().setWindowAlphaValue(a);
    };
}

} // namespace studio
