// The Brain Note canvas: a flipped QWidget that draws the white ground, the
// grid, the scale labels of the chosen brain-switch source and the document's
// graphics back to front, and edits them: selection with undo, creation with
// the palette's tool, moving, resizing by knobs, rubber band, in-place text,
// nudge keys and the drawing commands. Mouse tracking runs as press, move and
// release states.
#pragma once

#include "NQSketch/DocumentModel/VELM4Graphic.h"
#include "platform/appkit/Pasteboard.h"

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QMimeData;

#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace studio {

class VELM4DrawDocument;

// The clipboard type of drawings: the bytes of a Brain Note document.
inline constexpr const char* VELM4DrawDocumentType = "application/x-velm4-brain-note";

// What the canvas asks of the tool palette, the inspector and the Brain Note
// window. Their owners fill what is unset when they load; an unset link does
// nothing (the tool is the arrow).
struct VELM4CanvasLinks {
    std::function<QString()> currentGraphicClass;                      // empty: the arrow
    std::function<void(const QRectF&, int box, int source)> setBrainSWrect; // inspector
    std::function<void(int)> setBrainSWCH;                             // inspector
    std::function<void(int)> showSearchField;                          // window's switch field
    std::function<void()> updateGridPanel;
};
VELM4CanvasLinks& canvasLinks();

class VELM4GraphicView : public QWidget, public VELM4GraphicHost {
public:
    explicit VELM4GraphicView(QWidget* parent = nullptr);
    ~VELM4GraphicView() override;

    void setDrawDocument(VELM4DrawDocument* d) { document_ = d; }
    VELM4DrawDocument* drawDocument() const { return document_; }
    const std::vector<GraphicPtr>& graphics() const;

    // ---- drawing ----
    void drawRect(QPainter& p, const QRectF& r);
    // What the status timer redraws: the live spectrum and its labels when a
    // source is shown; nothing else of the canvas changes with time.
    void redrawLiveParts();
    static QRectF underlayArea();
    void setDemoNumber(int n);
    int demoNumber() const { return num_; }
    void setShowFrequencyTime(int n)
    {
        showFrequencyTimeSW_ = n;
        forgetKeptPicture();
    }
    void setShowFrequencyTimePeak(int n) { showFrequencyTimePeakSW_ = n; }
    void invalidateGraphic(VELM4Graphic* g);

    bool showsGrid() const { return showsGrid_; }
    void setShowsGrid(bool on);
    float gridSpacing() const override { return gridSpacing_; }
    void setGridSpacing(float s);
    QColor gridColor() const { return gridColor_.isValid() ? gridColor_ : QColor(Qt::lightGray); }
    void setGridColor(const QColor& c);
    bool snapsToGrid() const override { return snapsToGrid_; }
    void setSnapsToGrid(bool on) { snapsToGrid_ = on; }

    // ---- selection ----
    void selectGraphic(VELM4Graphic* g);
    void deselectGraphic(VELM4Graphic* g);
    void clearSelection();
    // Many at once, as selecting or deselecting each in turn would, as one
    // change: one inverse, one redraw, one notification.
    void selectGraphics(const std::vector<GraphicPtr>& list);
    void deselectGraphics(const std::vector<GraphicPtr>& list);
    bool graphicIsSelected(const VELM4Graphic* g) const;
    const std::vector<GraphicPtr>& selectedGraphics() const { return selection_; }
    std::vector<GraphicPtr> orderedSelectedGraphics() const;
    void selectAll();
    GraphicPtr graphicUnderPoint(QPointF p) const;
    std::vector<GraphicPtr> graphicsIntersectingRect(const QRectF& r) const;
    bool knobsHidden() const { return knobsHidden_; }
    QPointF pasteCascadeDelta() const { return pasteCascadeDelta_; }

    // ---- text editing (the text area reports itself) ----
    VELM4Graphic* editingGraphic() const override { return editing_; }
    VELM4Graphic* creatingGraphic() const override { return creating_.get(); }
    QTextEdit* editorView() const override { return editor_; }
    void setEditingGraphic(VELM4Graphic* g, QTextEdit* e) override;
    QWidget* hostWidget() override { return this; }
    void setNeedsDisplayInRect(const QRectF& r) override;
    QRectF drawableArea() const override { return QRectF(rect()); }
    // What the canvas keeps of its drawing is drawn again, all of it, at the
    // next repaint.
    void forgetKeptPicture();
    void startEditingGraphic(VELM4Graphic* g, const QPointF* click);
    void endEditing();

    // ---- rulers of the enclosing RulerScrollArea ----
    bool rulersVisible() const override;
    void updateRulers();
    void toggleRuler();
    void beginEchoingMoveToRulers(const QRectF& r) override;
    void continueEchoingMoveToRulers(const QRectF& r) override;
    void stopEchoingMoveToRulers() override;

    // ---- keys ----
    void moveSelectedGraphicsByPoint(QPointF d);
    // Graphics of the document moved by d as one change (a nudge, its undo
    // or redo), within area before and after; everything: the whole drawing,
    // whose kept picture then moves with it, the knobs hidden as by a nudge.
    void drawingMoved(const QRectF& area, QPointF d, bool everything);
    void hideKnobsMomentarily();
    // Redraws where the selected graphics are.
    void invalidateSelection();

    // ---- commands ----
    // Why the note could not hold these graphics as they now are beside the
    // rest of the drawing (their bounds, their count, how often they cover
    // the page: what a file is read with); empty when it can.
    QString whyNoteCannotHold(const std::vector<const VELM4Graphic*>& changed) const;
    // The document's check (VELM4DrawDocument::changeWithinNote); without a
    // document the change is made.
    bool changeWithinNote(const std::vector<GraphicPtr>& graphics, const QString& title,
                          const std::function<void()>& change);
    void deleteSelection();
    void bringToFront();
    void sendToBack();
    enum class Align { LeftEdges, RightEdges, TopEdges, BottomEdges, HorizontalCenters, VerticalCenters, SameWidth, SameHeight };
    void align(Align how);
    void makeNaturalSize();
    void gridSelectedGraphics();
    void changeColor(const QColor& c);
    void snapsToGridMenuAction();
    // Names the current undo step with the "UndoStrings" text of key.
    void nameStep(const QString& key);
    void showsGridMenuAction();

    // ---- pictures from files, the clipboard and drops ----
    // Pasted pictures without a place of their own land here.
    static constexpr QPointF kDefaultImagePosition{50.0, 250.0};
    // A readable image file (by its extension and contents) at p.
    bool makeNewImageFromContentsOfFile(const QString& path, QPointF p);
    // The image among the data, its lower-left corner at p.
    bool makeNewImageFromMimeData(const QMimeData* data, QPointF p);

    // ---- the clipboard and the private board "ufo" ----
    // Drawings go on the clipboard as a Brain Note, TIFF and PDF. Repeated
    // pastes of one copy cascade by the last move's offset.
    void copy();
    void cut();
    // A drawing, one local image file or an image from the clipboard.
    void paste();
    // The same on this canvas's own board, which keeps the user's drawing
    // while the window shows the boxes of a brain-switch source: never
    // offset, unreadable data ignored silently.
    void copyX();
    void cutX();
    void cutX2(); // deletes only
    void pasteX();
    void selectAllX() { selectAll(); }
    // A Brain Note without a drawing on the clipboard, once per reload.
    void copyBrainData();
    void closeForReLoad();
    // Answers the exchange notifications of this window controller only.
    void observeExchangesOf(const void* windowController);
    platform::appkit::Pasteboard& privatePasteboard() { return ufo_; }
    int pasteCascadeNumber() const { return pasteCascadeNumber_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    enum class Tracking { None, Creating, Knob, Move, Rubberband, SwallowUntilUp };
    void press(QPointF p, Qt::KeyboardModifiers mods, int clicks);
    void drag(QPointF p);
    void release(QPointF p);
    void resetCascade() { pasteCascadeDelta_ = {10, 10}; }
    void selectionDidChange();
    bool drawnAsSelected(const VELM4Graphic* g) const;
    Qt::DropAction dropActionFor(const QMimeData* data, QPointF p) const;
    void insertNewImage(const QImage& image, QPointF topLeft);
    // The Brain Note, TIFF and PDF of the ordered selection (empty: none).
    std::vector<std::pair<QString, QByteArray>> copyContents() const;
    void noteCopied(const void* board, long changeCount);
    // Every cut: copyFirst (when given), then the selection deleted as one "Cut" step.
    void cutAfter(void (VELM4GraphicView::*copyFirst)());
    void pasteFrom(const QMimeData* data, const void* board, long changeCount, bool privateBoard);
    // Tells (alert sheet and standard output) what a paste left out, each reason once.
    void showNotPasted(const QStringList& reasons);
    // Tells (alert sheet and standard output) what a drag did not make.
    void showNotMade(const QString& title, const QString& why);
    bool standardKey(QKeyEvent* e);
    void hideKnobsWithoutRedraw();
    // Redraws where they are: each, or for many one rectangle around them.
    void invalidateAll(const std::vector<GraphicPtr>& list);
    // What an undo step keeping the list holds.
    static std::size_t listBytes(const std::vector<GraphicPtr>& list);
    // The one local file the data names, else an empty text.
    static QString singleLocalFile(const QMimeData* data);
    // By position in the list it was made for: 0 where the graphic drew
    // nothing since it last let its drawn copy go.
    std::vector<char> mayKeepDrawn_;
    std::weak_ptr<const std::vector<GraphicPtr>> mayKeepDrawnOf_;
    // By position in list: graphics drawing nothing one would see in r.
    std::vector<bool> hiddenUnderKnobs(const QPainter& p, const std::vector<GraphicPtr>& list, const QRectF& r) const;
    void announce(VELM4Graphic* g, int k, bool selected);
    void drawBrainGraph(QPainter& p);
    // The repaint from the kept picture; false when it cannot serve (the
    // knobs show, a surface it does not know): drawRect draws then.
    bool paintFromKept(QPainter& p, const QRegion& exposed);
    struct KeptSurface {
        QImage* image; // the surface's own pixels
        QImage::Format format;
        QTransform deviceTransform;
        QRect deviceArea; // of the canvas on it
    };
    // The surface p paints, when a kept picture can serve it.
    std::optional<KeptSurface> keptSurfaceOf(QPainter& p) const;
    // The kept picture for that surface, its stale pixels (within those
    // given, else all) drawn again; false when no picture could be made.
    bool refreshKept(const KeptSurface& surface, const QRegion* within);
    bool keptServes() const;
    void keepForLater(QPainter& p);
    // The kept picture follows a move of the whole drawing by d.
    void scrollKept(QPointF d);
    void keepStale(const QRectF& r);
    void drawScale(QPainter& p, const QString& label, QPointF center, double radius);

    QPointer<QWidget> guard_;
    // The exposed region of the paint event under way (none: the whole rect).
    const QRegion* exposed_ = nullptr;
    VELM4DrawDocument* document_ = nullptr;
    std::vector<GraphicPtr> selection_;
    // The same graphics, for asking whether one is selected: every redraw asks
    // it of each graphic.
    std::unordered_set<const VELM4Graphic*> selectedSet_;
    GraphicPtr creating_;
    QRectF rubberbandRect_;
    std::vector<GraphicPtr> rubberbandGraphics_;
    VELM4Graphic* editing_ = nullptr;
    QTextEdit* editor_ = nullptr;
    QPointF pasteCascadeDelta_{10, 10};
    // The board and its change count seen at the last copy or paste.
    const void* pasteboard_ = nullptr;
    long pasteboardChangeCount_ = -1;
    int pasteCascadeNumber_ = 0;
    platform::appkit::Pasteboard ufo_{QStringLiteral("ufo")};
    float gridSpacing_ = 8;
    QColor gridColor_ = QColor(Qt::lightGray);
    QTimer unhideKnobsTimer_;
    bool rubberbandIsDeselecting_ = false, snapsToGrid_ = false, showsGrid_ = false, knobsHidden_ = false;
    bool initedRulers_ = false;
    QRectF horizontalRulerLineRect_, verticalRulerLineRect_;
    int num_ = 0;
    int showFrequencyTimeSW_ = 0, showFrequencyTimePeakSW_ = 0;

    // Mouse tracking between press and release.
    Tracking tracking_ = Tracking::None;
    GraphicPtr trackedGraphic_;
    int trackedKnob_ = 0;
    QRectF trackedStart_; // the tracked graphic's bounds when its knob was taken
    QString whyNoteCannotHold(const VELM4Graphic& g) const { return whyNoteCannotHold(std::vector<const VELM4Graphic*>{&g}); }
    QPointF last_, offset_, rubberOrigin_;
    std::vector<QRectF> movedFrom_; // the selection's bounds when a move drag began
    bool moving_ = false, moved_ = false;
    // The drawing with no knobs, as a repaint with the knobs hidden shows it,
    // in the pixels of the surface last painted on (deviceArea there): a
    // nudge of the whole drawing moves these pixels instead of drawing
    // thousands of graphics again. `stale` (its own pixels) is drawn again
    // before it is shown: what changed since, except by such a move.
    struct KeptPicture {
        QImage image;
        QTransform deviceTransform; // of the surface's painter
        QRect deviceArea;
        QRegion stale;
    };
    KeptPicture kept_;
    std::optional<KeptSurface> laterSurface_;
    QTimer keepLaterTimer_;
    // The graphics a move of the whole drawing by up to kEdgeBand may take
    // across the canvas's edge, each with its outline then (path bounds and
    // stroke reach; curved: its cut draws its curves its own way) and its
    // drawing: the rest of the drawing is not asked at each nudge. Known
    // until the drawing changes otherwise or moves further.
    struct NearEdge {
        GraphicPtr graphic;
        QRectF outline, drawn;
        bool curved = false;
    };
    static constexpr double kEdgeBand = 32;
    std::vector<NearEdge> nearEdge_;
    QPointF nearEdgeMoved_;
    bool nearEdgeKnown_ = false;
    // Set while what is redrawn leaves the kept picture as it is: knobs
    // shown or hidden, the whole drawing moved (the move scrolls it).
    bool keepPictureAsIs_ = false;
    struct KeepingPictureAsIs {
        explicit KeepingPictureAsIs(VELM4GraphicView* v) : view(v), was(v->keepPictureAsIs_) { v->keepPictureAsIs_ = true; }
        ~KeepingPictureAsIs() { view->keepPictureAsIs_ = was; }
        VELM4GraphicView* view;
        bool was;
    };
    // Announcement state of the drawing pass.
    int announceState_ = 0, announceLast_ = 0;
};

} // namespace studio
