#include "platform/appkit/MainThread.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/shell/WindowOpeners.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"

namespace studio {

namespace {

// The model lives on the main thread: a clear asked for elsewhere goes there.
void clearWaterfallHistory()
{
    platform::appkit::runOnMainThread([] { NQ2DSpectrum::sharedNQ2DSpectrum().initPositionZ(); });
}

} // namespace

void wireWaterfallWindow()
{
    registerWindowOpener(QStringLiteral("NQ2DSpectrum"), [](platform::appkit::NibObject* owner) {
        return NQ2DSpectrumAppController::openWindow(owner);
    });
    registerWindowFrameSetter(QStringLiteral("NQ2DSpectrum"), [](const platform::appkit::Rect& r) {
        NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController().setWframe(r);
    });
    bindWindowFlag("Open3DWaterFall", Open3DWaterFall);
    bindWindowFlag("ShowWindow3DWaterFall", ShowWindow3DWaterFall);
    bindWindowFlag("showNQ2DSpectrumFront", showNQ2DSpectrumFront);
    // The menu's clear and the transport's going to the beginning reach it
    // through the shell.
    velmStudioNeighbours().clear3DWaterFall = clearWaterfallHistory;
    VELM4DrawAppDelegate::initDisplay3DWaterfall() = [] { NQ2DSpectrumGLView::initDisplay(); };
    windowAlphaLinks().waterfall3D = [](float a) {
        NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController().setWindowAlphaValue(a);
    };
}

} // namespace studio
