// An element of a Brain Note drawing: a rectangle of canvas space (flipped: y
// grows downward) with fill and stroke, drawn with QPainter, hit, resized by
// eight knobs, created by a drag and stored as a property list. Setters are
// undoable through the document's undo manager and do nothing when the value
// is unchanged. Graphics live in std::shared_ptr (undo steps keep them).
#pragma once

#include "NQSketch/DocumentModel/KeptValues.h"
#include "platform/foundation/PropertyList.h"

#include <QColor>
#include <QCursor>
#include <QPainterPath>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextEdit;
class QWidget;

namespace platform::appkit {
class UndoManager;
}

namespace studio {

class VELM4DrawDocument;
class VELM4Graphic;
using GraphicPtr = std::shared_ptr<VELM4Graphic>;

// What a graphic asks of the view that shows it (the canvas). The off-screen
// pictures pass no view.
class VELM4GraphicHost {
public:
    virtual ~VELM4GraphicHost() = default;
    virtual bool snapsToGrid() const { return false; }
    virtual float gridSpacing() const { return 8; }
    virtual bool rulersVisible() const { return false; }
    virtual void beginEchoingMoveToRulers(const QRectF&) {}
    virtual void continueEchoingMoveToRulers(const QRectF&) {}
    virtual void stopEchoingMoveToRulers() {}
    virtual void setNeedsDisplayInRect(const QRectF&) {}
    // The rectangle aligned to device pixels.
    virtual QRectF centerScanRect(const QRectF& r) const;
    // In-place text editing.
    virtual VELM4Graphic* editingGraphic() const { return nullptr; }
    virtual VELM4Graphic* creatingGraphic() const { return nullptr; }
    virtual QTextEdit* editorView() const { return nullptr; }
    virtual void setEditingGraphic(VELM4Graphic*, QTextEdit*) {}
    virtual QWidget* hostWidget() { return nullptr; }
    // Where graphics can be seen, in their coordinates; empty: the painter's
    // device. A window's canvas answers its own rectangle, whatever surface
    // it is drawn into.
    virtual QRectF drawableArea() const { return {}; }
};

// Where an archived value of a property list could not be decoded (the key
// stays unset); the reader of a file reports it once. A graphic beyond the
// size limits is left out, with the reason.
struct GraphicLoadReport {
    int undecodedValues = 0;   // all kinds; the reader names each one kept unread
    int undecodedPictures = 0; // of them pictures
    int undecodedTexts = 0;    // and texts (the rest are colours)
    QStringList leftOut;
    // Values no decoder reads, kept as the file held them and saved back so.
    QStringList keptUnread;
    qint64 pictureBytes = 0; // decoded pictures kept so far
    int textCharacters = 0;  // characters of the texts kept so far
    long long runsLeftOut = 0; // formatting runs past their text's characters
    long long runsInFirstFormat = 0; // runs past the formats a text or note keeps
    long long fontNamesDropped = 0;  // family names longer than a font's
    QSet<QString> fontFamilies;      // the families the note's texts use
    std::size_t keptBytes = 0;       // values no reader reads, kept so far
    // Which read this is: what one read found of its graphics is not
    // taken for another's.
    std::uint64_t serial = nextSerial();
    static std::uint64_t nextSerial()
    {
        static std::atomic<std::uint64_t> count{0};
        return ++count;
    }
};
// What a note keeps of the values no reader reads, beside what it read.
inline constexpr std::size_t kMaxKeptValueBytes = std::size_t(64) << 20;

class VELM4Graphic : public std::enable_shared_from_this<VELM4Graphic> {
public:
    enum KnobPosition {
        NoKnob = 0, UpperLeftKnob, UpperMiddleKnob, UpperRightKnob, MiddleLeftKnob, MiddleRightKnob,
        LowerLeftKnob, LowerMiddleKnob, LowerRightKnob
    };
    static constexpr unsigned kAllKnobsMask = 0x1FE;

    virtual ~VELM4Graphic();

    // A new graphic of kind T with the defaults set through the setters.
    template <class T>
    static std::shared_ptr<T> make()
    {
        auto g = std::shared_ptr<T>(new T);
        g->init();
        return g;
    }
    // A copy of the kind with colours, flags, line width and the kind's own
    // state (not the bounds).
    virtual GraphicPtr copy() const;

    void setDocument(VELM4DrawDocument* d) { document_ = d; }
    VELM4DrawDocument* document() const { return document_; }
    platform::appkit::UndoManager* undoManager() const;

    // The class name ("VELM4Rectangle", ...).
    virtual QString graphicType() const = 0;

    void didChange();
    // The same, where the canvas shows no change (a text edited in place is
    // drawn by its editor): nothing is marked for redrawing.
    void didChangeUnseen(bool redraw = false);

    virtual void setBounds(const QRectF& r);
    // Reading the bounds during a drag posts "WaterfallBSupdate" while
    // AlwaysUpdateBSX is 0, so the BS mix waterfall follows the box.
    QRectF bounds() const;
    const QRectF& storedBounds() const { return bounds_; }

    void setDrawsFill(bool on);
    virtual bool drawsFill() const { return drawsFill_; }
    void setFillColor(const QColor& c); // invalid colour = none
    QColor fillColor() const { return fillColor_; }
    void setDrawsStroke(bool on);
    virtual bool drawsStroke() const { return drawsStroke_; }
    void setStrokeColor(const QColor& c);
    QColor strokeColor() const { return strokeColor_; }
    void setStrokeLineWidth(float w);
    float strokeLineWidth() const { return lineWidth_; }

    void startBoundsManipulation();
    void stopBoundsManipulation();
    bool isManipulatingBounds() const { return manipulating_; }
    void moveBy(QPointF d);
    // Moves them all by d as one change: one inverse, one notification and
    // one area to redraw for the many, as each moveBy would amount to.
    static void moveGraphicsBy(std::vector<GraphicPtr> graphics, QPointF d);
    // Sets each graphic's bounds (placed[i] for graphics[i]) as one change:
    // those a document holds that keep their size move together, with one
    // inverse, one notification and one area to redraw; any other is set
    // as it would be alone.
    static void placeGraphics(std::vector<GraphicPtr> graphics, const std::vector<QRectF>& placed);

    virtual void flipHorizontally() {}
    virtual void flipVertically() {}
    static int flipKnob(int knob, bool horizontal);
    virtual int resizeByMovingKnob(int knob, QPointF p);
    virtual void makeNaturalSize() {}

    virtual bool canDrawStroke() const { return true; }
    virtual bool canDrawFill() const { return true; }
    virtual bool hasNaturalSize() const { return true; }

    // Property lists: "Class", "Bounds", "DrawsFill", "FillColor",
    // "DrawsStroke", "StrokeColor", "StrokeLineWidth" and the kind's keys.
    virtual platform::foundation::PropertyList::Dictionary propertyListRepresentation() const;
    virtual void loadPropertyListRepresentation(const platform::foundation::PropertyList::Dictionary& d,
                                                GraphicLoadReport* report = nullptr);
    // Only the nine kinds are made ("Circle" or "VELM4Circle"); any other
    // class name, or a value that is no dictionary, gives null.
    static GraphicPtr graphicWithPropertyListRepresentation(const platform::foundation::PropertyList& plist,
                                                            GraphicLoadReport* report = nullptr);
    static GraphicPtr graphicOfClass(const QString& name);
    QString description() const;

    // What the reader did not take of `read` (the dictionary it was just
    // loaded from) is kept: unknown keys and values that do not read as they
    // stand go back into storedRepresentation where nothing changed them.
    // What the note's kept values may cost in all is counted in the report:
    // a value beyond is named there as left out.
    void keepWhatWasNotRead(const platform::foundation::PropertyList::Dictionary& read,
                            GraphicLoadReport* report = nullptr);
    // The dictionary a note's file holds for it: propertyListRepresentation
    // with what was kept put back. A kept value a change replaced is named
    // in *lost.
    platform::foundation::PropertyList::Dictionary storedRepresentation(QStringList* lost = nullptr) const;
    // Each kept value, named as lost with the graphic itself.
    QStringList valuesNoReaderReads() const;
    bool keepsValuesNoReaderReads() const { return notRead_ != nullptr; }
    // storedRepresentation went into a file: what it lost is gone for good.
    void storedRepresentationWritten();

    QRectF drawingBounds() const;
    // Asks memory for what a walk over thousands of graphics reads of this
    // one (its document, place and stroke), some graphics ahead of the walk:
    // one at a time, each graphic was a wait of its own.
    static void prefetchForWalk(const VELM4Graphic* g) noexcept
    {
#if defined(__GNUC__)
        if (!g)
            return;
        __builtin_prefetch(g, 1);
        __builtin_prefetch(&g->bounds_, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(&g->bounds_ + 1) - 1, 1);
        __builtin_prefetch(&g->lineWidth_, 1);
#else
        (void)g;
#endif
    }
    static constexpr std::size_t kWalkAhead = 12;
    // Counts every change of any graphic's drawing bounds (bounds, stroke
    // width, stroke on or off): what is kept of them is as old as the count.
    static std::uint64_t changeCount() { return changes_.load(std::memory_order_relaxed); }
    static void countChange() { changes_.fetch_add(1, std::memory_order_relaxed); }
    // The outline, with the stroke width to draw it with; none for kinds
    // drawn otherwise.
    virtual std::optional<QPainterPath> bezierPath() const { return std::nullopt; }
    virtual void drawInView(QPainter& p, VELM4GraphicHost* view, bool isSelected);
    // True for kinds whose drawing (knobs included) never reaches past
    // their drawing bounds and leaves the painter's state as it found it:
    // the canvas then draws them without clipping each one.
    virtual bool drawsWithinDrawingBounds() const { return false; }
    // Why drawing this graphic would cost more than a file may ask for, or
    // empty.
    virtual QString beyondDrawingLimits() const;
    // Why a graphic of these bounds would, or empty.
    static QString beyondDrawingLimits(const QRectF& bounds);
    // Whether drawInView cuts the outline to what can be seen first (area:
    // where it can be seen), and (curved) whether the outline has curves,
    // which are then drawn as the cut makes them, wherever it lies.
    bool outlineIsCutTo(const QRectF& area, bool* curved = nullptr) const;
    // The outline's bounds with the stroke's reach, as that question asks
    // them; empty for kinds drawn otherwise.
    QRectF outlineReach(bool* curved = nullptr) const;
    // Whether an outline of those bounds is cut to the area.
    static bool outlineReachesPast(const QRectF& reach, const QRectF& area);
    // Drops what drawing keeps for the next time (the graphic is off screen).
    virtual void releaseDrawingCache() {}
    // False while drawing would first make what it keeps for the next time:
    // the canvas then draws it even where nothing of it shows, so that cost
    // falls on the redraw after it came, not on a later key.
    virtual bool keepsWhatItDraws() const { return true; }

    virtual unsigned knobMask() const { return kAllKnobsMask; }
    static QPointF knobPoint(const QRectF& b, int knob);
    void drawHandleAtPoint(QPainter& p, QPointF at, VELM4GraphicHost* view) const;
    void drawHandlesInView(QPainter& p, VELM4GraphicHost* view) const;
    // The knob squares as drawn (shadow, then knob, for each knob in order).
    std::vector<QRectF> handleRects(VELM4GraphicHost* view) const;
    int knobUnderPoint(QPointF p) const;
    virtual bool hitTest(QPointF p, bool isSelected) const;

    virtual bool isEditable() const { return false; }
    virtual void startEditingInView(VELM4GraphicHost*, const QPointF* click = nullptr) { (void)click; }
    virtual void endEditingInView(VELM4GraphicHost*) {}

    // Creation by a drag, in three steps driven by the canvas's press, moves
    // and release; endCreation answers whether the graphic is not empty.
    static QCursor creationCursor();
    void beginCreation(QPointF p, VELM4GraphicHost* view);
    void continueCreation(QPointF p, VELM4GraphicHost* view);
    bool endCreation(VELM4GraphicHost* view);

    // Scripted position and size (also counted for the window set-up).
    float xPosition() const { return static_cast<float>(bounds_.x()); }
    float yPosition() const { return static_cast<float>(bounds_.y()); }
    float width() const { return static_cast<float>(bounds_.width()); }
    float height() const { return static_cast<float>(bounds_.height()); }
    void setXPosition(float v);
    void setYPosition(float v);
    void setWidth(float v);
    void setHeight(float v);

protected:
    VELM4Graphic() = default;
    virtual void init();
    // A key whose value a kind takes whole when it reads at all (a decoded
    // picture): kept values leave it alone. None by default.
    virtual const char* keyReadWhole() const { return nullptr; }
    // A key whose value as read means what the writer wrote of it, only
    // spelled otherwise; none by default.
    virtual const char* keyReadAsWritten(const platform::foundation::PropertyList::Dictionary& /*read*/,
                                         const platform::foundation::PropertyList::Dictionary& /*written*/) const
    {
        return nullptr;
    }
    // True while the representation is made only to be compared with what
    // was read: the key read whole may be left out of it (not encoded).
    bool comparingWithRead() const { return comparingWithRead_; }
    // Copies the base attributes into a new graphic of the same kind.
    void copyAttributesTo(VELM4Graphic& g) const;
    // Registers an inverse on the document's undo manager (none without one),
    // with what it holds when that is more than a few values.
    template <class F>
    void registerUndo(F inverse, std::size_t bytes = 0)
    {
        registerUndoFunction([inverse](VELM4Graphic& g) { inverse(g); }, bytes);
    }
    void registerUndoFunction(std::function<void(VELM4Graphic&)> inverse, std::size_t bytes = 0);
    static void snapToGrid(QPointF& p, VELM4GraphicHost* view);
    // Scripted bounds are held to what the note opens, as every other change.
    void setScriptedBounds(const QRectF& r, const QString& title);
    static bool yes(const platform::foundation::PropertyList::Dictionary& d, const char* key, bool* present);

private:
    friend class VELM4DrawDocument;
    VELM4DrawDocument* document_ = nullptr;
    // Which document's list holds it and how often, kept by that document
    // beside the bounds a move reads anyway (a nudge of everything asks it
    // of each graphic); heldBy_ is kHeldByMany once a second document took
    // it, and that document's own count answers.
    const VELM4DrawDocument* heldBy_ = nullptr;
    int heldTimes_ = 0;
    bool manipulating_ = false; // beside what a move reads
    // Counts its own changes (beside what a move writes); keptAt_: the
    // count when what it keeps of its file was last found.
    std::uint32_t ownChanges_ = 0;
    std::uint32_t keptAt_ = 0;
    QRectF bounds_;
    QRectF origBounds_;
    float lineWidth_ = 0;
    QColor fillColor_, strokeColor_;
    bool drawsFill_ = false, drawsStroke_ = false;
    int creationKnob_ = NoKnob;
    static std::atomic<std::uint64_t> changes_;
    std::shared_ptr<const KeptValues> notRead_;
    mutable bool comparingWithRead_ = false;
    platform::foundation::PropertyList::Dictionary representationToCompare() const;
    QString keptWhere() const;
};

// Square of the smaller side, origin kept: the natural size of boxes, circles
// and the live-window boxes.
void makeSquareOfSmallerSide(VELM4Graphic& g);

} // namespace studio
