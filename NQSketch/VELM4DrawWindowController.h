// One Brain Note window: the scrolled canvas with rulers, a toolbar, the
// status fields refreshed every 0.3 s and the source pop-up that turns the
// canvas from a free drawing ("Note") into the brain-switch boxes of one
// data source.
#pragma once

#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QCheckBox;

namespace platform::appkit {
class RulerScrollArea;
}

namespace studio {

class VELM4GraphicView;

// Process-wide state of the Brain Note windows (main thread only).
extern int firstTimeRunAplication; // cleared by the first controller
extern int firsttimeBrainNote[8];
extern int openFromBrainNote;      // a Brain Note file is being opened
extern int BSnumberFieldX;         // switch last announced by a canvas

class VELM4DrawWindowController : public VELM4DrawDocumentWindow {
public:
    // The document's window controller; the document keeps the graphics.
    explicit VELM4DrawWindowController(VELM4DrawDocument* document);
    ~VELM4DrawWindowController() override;

    // The instance that never loads a window.
    static VELM4DrawWindowController& sharedVELM4DrawWindowController();
    // The controllers of the windows shown now, oldest first.
    static const std::vector<VELM4DrawWindowController*>& windowControllers();
    // The controller of a Brain Note window, or null.
    static VELM4DrawWindowController* controllerOfWindow(const QWidget* w);

    // The canvas of a Brain Note window, or null.
    static VELM4GraphicView* canvasOfWindow(const QWidget* w);
    // Calls fn with the new main window (null: none) whenever the active
    // window changes to one that is not a floating panel, while context lives.
    static void observeMainWindow(QObject* context, std::function<void(QWidget*)> fn);
    // The main window now: the active window unless it is a floating panel,
    // else the Brain Note window shown last.
    static QWidget* mainWindow();

    // Builds the window (the "DrawWindow" layout) and shows nothing yet.
    QMainWindow* loadWindow();
    QWidget* window() const override;
    VELM4DrawDocument* document() const { return document_; }
    VELM4GraphicView* graphicView() const;

    void invalidateGraphic(VELM4Graphic* g) override;
    void invalidateRect(const QRectF& r) override;
    void graphicsMovedBy(const QRectF& area, QPointF by, bool everything) override;
    void setUpGraphicView() override;
    void endEditing() override;
    QSizeF documentSize() const;

    // The source pop-up's items for a device configuration.
    static QStringList sourceItems(int deviceConfig);
    void select(int index);
    int kk() const { return kk_; }
    void ShowFrequencyTime(int on);
    void ShowsearchFieldOutlet(int n) { BSnumberFieldX = n; }
    void selectedToolDidChange();

    // "HH:MM:SS.mmm" of a sample count at the current sampling rate.
    static QString timeStampText(int samples, int sampleSpeed);
    void timerStamp(int t, int m);
    void timerUpdate();
    void timerUpdateX();

    // The value fields (the small "script" form hides the canvas).
    QLabel* ploopField() const { return displayHereploop_; }
    QLabel* FPSField() const { return displayHereFPS_; }
    QLabel* FezField() const { return displayHereFez_; }
    QLabel* FFTpointField() const { return displayHereFFTpoint_; }
    QLabel* SampleSpeedField() const { return displayHereSampleSpeed_; }
    QLineEdit* searchFieldOutlet() const { return searchFieldOutlet_; }
    QComboBox* popup() const { return popup_; }

private:
    void post(const char* name);
    void setupToolbar();
    // The window's Save: in place, or Save As while the note has no file.
    void saveDocument();

    VELM4DrawDocument* document_ = nullptr;
    QPointer<QMainWindow> window_;
    QPointer<VELM4GraphicView> graphicView_;
    platform::appkit::RulerScrollArea* scroll_ = nullptr;
    QComboBox* popup_ = nullptr;
    QCheckBox* showFrequencyTime_ = nullptr;
    QLineEdit* searchFieldOutlet_ = nullptr;
    QLabel* displayHereploop_ = nullptr;
    QLabel* displayHereFPS_ = nullptr;
    QLabel* displayHereFez_ = nullptr;
    QLabel* displayHereFFTpoint_ = nullptr;
    QLabel* displayHereSampleSpeed_ = nullptr;
    QTimer timer_, timerX_;
    // Pop-up index that last put boxes on this canvas (0: the free drawing).
    // Per window, so another window's pop-up never clears this drawing.
    int kk_ = 0;
};

} // namespace studio
