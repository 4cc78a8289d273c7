// Frames and opening of the graph windows that scripted boxes stand for.
#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/WindowOpeners.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace studio {

namespace {

// The window kinds are those keyInfo() assigns to the live-window keys. Null for 0 and for
// anything outside 1 to 4 tells callers that no window is addressed.
const char* graphWindowNib(int windowClass)
{
    static const char* const nibs[5] = {nullptr, "NQRawwaveGraph", "NQ2DBarGraph", "NQ2DSpectrum", "NQ3DSpectrum"};
    return windowClass >= 1 && windowClass <= 4 ? nibs[windowClass] : nullptr;
}

} // namespace

// Applies the frame collected by the scripted position and size setters to the addressed graph
// window.
void VELM4DrawDocument::doWindowSetup()
{
    // Each of the four setters adds one to the count, so 4, 8 or 12 means one, two or three full
    // rounds. At any other count the call returns and leaves the count to grow.
    if (windowSetupActive != 4 && windowSetupActive != 8 && windowSetupActive != 12)
        return;
    // A window is at least 50 wide and 50 high, however small the scripted box is.
    const platform::appkit::Rect frame{setXPositionX, setYPositionX, std::max(setWidthX, 50.0f),
                                       std::max(setHeightX, 50.0f)};
    if (const char* nib = graphWindowNib(graphicWindowClass)) {
        // A window without a frame setter takes the frame when it opens.
        if (setWindowFrameFor(QString::fromLatin1(nib), frame))
            pendingFrame_.reset();
        else
            pendingFrame_ = frame;
        // The address is used up, so a later frame does not move this window by accident.
        graphicWindowClass = 0;
    }
    windowSetupActive = 0;
}

// Opens the addressed window with the scripted frame. The kind is copied first because
// doWindowSetup() clears it.
void VELM4DrawDocument::openGraphWindow()
{
    const int windowClass = graphicWindowClass;
    if (const char* nib = graphWindowNib(windowClass)) {
        // Drops a frame left from an earlier setup, which would otherwise be put on this window.
        pendingFrame_.reset();
        graphicWindowClass = windowClass;
        // Runs before the window is shown. If no frame setter takes the frame, it is left in
        // pendingFrame_ for the step after opening.
        doWindowSetup();
        auto& app = NQAppController::sharedNQAppController();
        bool opened = false;
        switch (windowClass) {
        case 1: opened = app.showWindowAction("showNQRawwaveGraph"); break;
        case 2: opened = app.showWindowAction("showNQ2DBarGarph"); break;
        case 3: opened = app.showWindowAction("showNQ2DSpectrum"); break;
        case 4: opened = app.showWindowAction("showFFTPanel"); break;
        }
        if (opened && pendingFrame_) {
            // The newest shown window loaded from that nib.
            QWidget* newest = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->property("nibName").toString() == QLatin1String(nib))
                    newest = w;
            if (newest)
                platform::appkit::setFrame(newest, *pendingFrame_);
        }
        pendingFrame_.reset();
        graphicWindowClass = 0;
    }
    // Cleared even when no window was addressed, so a partly filled count does not carry over into
    // the next setup.
    windowSetupActive = 0;
}

} // namespace studio
