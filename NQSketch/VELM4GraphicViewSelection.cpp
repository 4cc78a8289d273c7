// Selection, hit tests, mouse tracking and keys of the canvas.
#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/StringTables.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/VELM4GraphicView.h"
#include "platform/foundation/NotificationCenter.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace studio {

namespace {

// Takes the smaller coordinate on each axis as the corner and the absolute difference as the size,
// so a band dragged up or left still has no negative side: (30, 40) and (10, 50) give x 10, y 40,
// 20 wide and 10 high.
QRectF rectFromPoints(QPointF a, QPointF b)
{
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
}

// Rounds v to the nearest multiple of s, halves upward because a half is added before the floor:
// with s = 8, 12 gives 16 and -12 gives -8. s must not be zero; drag() passes at least 1.
double snapped(double v, double s)
{
    return s * std::floor(v / s + 0.5);
}

} // namespace

// Asks the set and does not walk the ordered list, so selection_ and selectedSet_ must change
// together in every method that touches either.
bool VELM4GraphicView::graphicIsSelected(const VELM4Graphic* g) const
{
    return selectedSet_.count(g) != 0;
}

// Called last by the methods that change the selection, when list and set agree again, because
// observers of the notice may read the selection.
void VELM4GraphicView::selectionDidChange()
{
    resetCascade();
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName("VELM4GraphicViewSelectionDidChange");
    updateRulers();
}

// Null and a graphic already selected are ignored, so they leave no inverse and send no notice.
// The inverse is deselectGraphic(), which registers this method in its turn.
void VELM4GraphicView::selectGraphic(VELM4Graphic* g)
{
    if (!g || graphicIsSelected(g))
        return;
    // The undo action may run after the document has dropped the graphic, so it holds a share of
    // it and not the raw pointer.
    GraphicPtr keep = g->shared_from_this();
    if (document_) {
        // The action is kept by the document's undo manager, not by the view; the QPointer makes
        // it do nothing once the widget is gone.
        QPointer<QWidget> self(this);
        document_->undoManager().registerUndo([self, this, keep] {
            if (self)
                deselectGraphic(keep.get());
        });
        nameStep(QStringLiteral("Selection Change"));
    }
    selection_.push_back(keep);
    selectedSet_.insert(g);
    {
        // Selecting changes the knobs and not the drawing, so the redraw is asked for under this
        // guard. The braces end it before the observers are told.
        const KeepingPictureAsIs knobsOnly(this);
        invalidateGraphic(g);
    }
    selectionDidChange();
}

// Null and unselected graphics stop at the first test, since the set holds neither; past it the
// search of selection_ has to find g.
void VELM4GraphicView::deselectGraphic(VELM4Graphic* g)
{
    if (!graphicIsSelected(g))
        return;
    // From the end: undoing a selection deselects the last selected first.
    auto rit = std::find_if(selection_.rbegin(), selection_.rend(), [g](const GraphicPtr& s) { return s.get() == g; });
    // base() of a reverse iterator points one past its element: found at index 2, base() is index
    // 3 and the step back gives 2 again.
    auto it = std::prev(rit.base());
    // Taken before the erase, as selection_ may hold the last share of g, whose bounds are still
    // needed for the redraw.
    GraphicPtr keep = *it;
    if (document_) {
        QPointer<QWidget> self(this);
        document_->undoManager().registerUndo([self, this, keep] {
            if (self)
                selectGraphic(keep.get());
        });
        nameStep(QStringLiteral("Selection Change"));
    }
    selection_.erase(it);
    selectedSet_.erase(g);
    {
        const KeepingPictureAsIs knobsOnly(this);
        setNeedsDisplayInRect(g->drawingBounds());
    }
    selectionDidChange();
}

void VELM4GraphicView::clearSelection()
{
    if (selection_.empty())
        return;
    // Its undo selects them again from the last one up, as one inverse a
    // graphic would.
    auto old = std::make_shared<std::vector<GraphicPtr>>(selection_.rbegin(), selection_.rend());
    if (document_) {
        QPointer<QWidget> self(this);
        document_->undoManager().registerUndo(
            [self, this, old] {
                if (self)
                    selectGraphics(*old);
            },
            listBytes(*old));
        nameStep(QStringLiteral("Selection Change"));
    }
    selection_.clear();
    selectedSet_.clear();
    {
        const KeepingPictureAsIs knobsOnly(this);
        // selection_ is empty by now, so the areas to redraw come from the saved list.
        invalidateAll(*old);
    }
    selectionDidChange();
}

// Tells the undo manager what an action that captures a list weighs: a fixed cost plus the
// pointers reserved, not the graphics behind them. It counts capacity and not size, which is why
// lists grown by push_back are shrunk before they are captured.
std::size_t VELM4GraphicView::listBytes(const std::vector<GraphicPtr>& list)
{
    return platform::appkit::UndoManager::kActionBytes + list.capacity() * sizeof(GraphicPtr);
}

// Up to 16 graphics are redrawn in a rectangle each; from 17 on one rectangle around them all is
// used.
void VELM4GraphicView::invalidateAll(const std::vector<GraphicPtr>& list)
{
    // Many graphics are redrawn in one rectangle: a region of thousands costs
    // more to build than the drawing it spares.
    constexpr std::size_t kSeparateAreas = 16;
    if (list.size() <= kSeparateAreas) {
        for (const GraphicPtr& g : list)
            setNeedsDisplayInRect(g->drawingBounds());
        return;
    }
    // Starts as a null rectangle, which a union ignores, so the canvas origin is not drawn into
    // the area.
    QRectF area;
    for (const GraphicPtr& g : list)
        area |= g->drawingBounds();
    setNeedsDisplayInRect(area);
}

void VELM4GraphicView::selectGraphics(const std::vector<GraphicPtr>& list)
{
    // What the document does not hold is not selected (one at a time, it
    // would go from the selection as it came).
    auto added = std::make_shared<std::vector<GraphicPtr>>();
    // The insert stands last in the condition, so it runs just for a graphic that may be selected.
    // Its result also drops duplicates, both within the list and against the present selection.
    for (const GraphicPtr& g : list)
        if (g && (!document_ || document_->containsGraphic(g.get())) && selectedSet_.insert(g.get()).second) {
            selection_.push_back(g);
            added->push_back(g);
        }
    if (added->empty())
        return;
    added->shrink_to_fit();
    if (document_) {
        QPointer<QWidget> self(this);
        // The inverse drops only what was added here; graphics selected before this call stay
        // selected.
        document_->undoManager().registerUndo(
            [self, this, added] {
                if (self)
                    deselectGraphics(*added);
            },
            listBytes(*added));
        nameStep(QStringLiteral("Selection Change"));
    }
    {
        const KeepingPictureAsIs knobsOnly(this);
        invalidateAll(*added);
    }
    selectionDidChange();
}

void VELM4GraphicView::deselectGraphics(const std::vector<GraphicPtr>& list)
{
    std::unordered_set<const VELM4Graphic*> dropped;
    auto removed = std::make_shared<std::vector<GraphicPtr>>();
    // A successful erase from the set is the test for membership, so a graphic that is not
    // selected, or is listed a second time, is passed over.
    for (const GraphicPtr& g : list)
        if (g && selectedSet_.erase(g.get()) != 0 && dropped.insert(g.get()).second)
            removed->push_back(g);
    if (removed->empty())
        return;
    removed->shrink_to_fit();
    // One pass closes all the gaps, where an erase for each graphic would shift the rest of the
    // list every time.
    selection_.erase(std::remove_if(selection_.begin(), selection_.end(),
                                    [&](const GraphicPtr& g) { return dropped.count(g.get()) != 0; }),
                     selection_.end());
    if (document_) {
        QPointer<QWidget> self(this);
        // The undo appends the graphics at the end of selection_, not where they stood: with A, B,
        // C selected, dropping A and undoing gives B, C, A. What the document no longer holds by
        // then stays unselected.
        document_->undoManager().registerUndo(
            [self, this, removed] {
                if (self)
                    selectGraphics(*removed);
            },
            listBytes(*removed));
        nameStep(QStringLiteral("Selection Change"));
    }
    {
        const KeepingPictureAsIs knobsOnly(this);
        invalidateAll(*removed);
    }
    selectionDidChange();
}

// Gives the selection in the document's list order and not in the order of the clicks: C then A
// selected from the list A, B, C comes out as A, C.
std::vector<GraphicPtr> VELM4GraphicView::orderedSelectedGraphics() const
{
    if (!document_)
        return selection_;
    // In one walk of the list: those the list lacks first, in selection order.
    std::vector<GraphicPtr> out;
    out.reserve(selection_.size());
    for (const GraphicPtr& g : selection_)
        if (!document_->containsGraphic(g.get()))
            out.push_back(g);
    // Keeps a graphic that stands twice in the document's list from being returned twice.
    std::unordered_set<const VELM4Graphic*> taken;
    for (const GraphicPtr& g : document_->graphics())
        if (graphicIsSelected(g.get()) && taken.insert(g.get()).second)
            out.push_back(g);
    return out;
}

void VELM4GraphicView::selectAll()
{
    // Front-most first, as one change: one inverse, one redraw, one notice.
    selectGraphics(std::vector<GraphicPtr>(graphics()));
}

// The first hit in list order wins, which is the graphic in front where several overlap. The
// bounds test spares most calls of hitTest() and also means nothing outside the drawing bounds can
// be hit. Null tells press() that the canvas itself was pressed.
GraphicPtr VELM4GraphicView::graphicUnderPoint(QPointF p) const
{
    for (const GraphicPtr& g : graphics())
        if (g->drawingBounds().contains(p) && g->hitTest(p, graphicIsSelected(g.get())))
            return g;
    return nullptr;
}

// Compares the drawing bounds, not the outlines, so a band that touches the box around a shape
// takes it. A rectangle without width or height intersects nothing, so a band dragged exactly
// sideways stays empty.
std::vector<GraphicPtr> VELM4GraphicView::graphicsIntersectingRect(const QRectF& r) const
{
    std::vector<GraphicPtr> out;
    for (const GraphicPtr& g : graphics())
        if (g->drawingBounds().intersects(r))
            out.push_back(g);
    return out;
}

// Records the pair that endEditing() later closes; a null graphic means that no edit is open.
void VELM4GraphicView::setEditingGraphic(VELM4Graphic* g, QTextEdit* e)
{
    editing_ = g;
    editor_ = e;
}

// click is the point of a double click, or null when the edit opens on a graphic just created.
void VELM4GraphicView::startEditingGraphic(VELM4Graphic* g, const QPointF* click)
{
    if (g)
        g->startEditingInView(this, click);
}

void VELM4GraphicView::endEditing()
{
    if (editing_) {
        // A local copy, since editing_ is cleared before the redraw is asked for.
        VELM4Graphic* g = editing_;
        g->endEditingInView(this);
        editing_ = nullptr;
        editor_ = nullptr;
        invalidateGraphic(g);
    }
}

// ---- mouse ----

void VELM4GraphicView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    press(e->position(), e->modifiers(), 1);
}

// Qt sends this event in place of the second press, so tracking has to start here too or the
// second release would have nothing to end.
void VELM4GraphicView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    press(e->position(), e->modifiers(), 2);
}

void VELM4GraphicView::mouseMoveEvent(QMouseEvent* e)
{
    // In a move event button() is always NoButton; the buttons held down are in buttons().
    if (e->buttons() & Qt::LeftButton)
        drag(e->position());
}

void VELM4GraphicView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        release(e->position());
}

// The order of the tests decides what a press starts: an edit on a double click, then a creation
// if a graphic class is chosen, then a change of selection with a knob drag, a move or a rubber
// band. Every path leaves tracking_ on something other than None, which release() needs in order
// to close the undo group.
void VELM4GraphicView::press(QPointF p, Qt::KeyboardModifiers mods, int clicks)
{
    // A press while another is still tracked, as after a lost release, finishes that one first, so
    // its undo group is closed before a new one opens.
    if (tracking_ != Tracking::None)
        release(p);
    mouseDownX = 1;
    // The edit a press ends is a step of its own, before the press's.
    if (editing_)
        endEditing();
    // One undo group from press to release, as one user action.
    if (document_)
        document_->undoManager().beginUndoGrouping();
    // The state for paths that return without starting a drag: release() then skips its last drag
    // step and just closes the group.
    tracking_ = Tracking::SwallowUntilUp;
    auto& links = canvasLinks();
    const QString cls = links.currentGraphicClass ? links.currentGraphicClass() : QString();
    if (clicks > 1) {
        GraphicPtr g = graphicUnderPoint(p);
        if (g && g->isEditable()) {
            startEditingGraphic(g.get(), &p);
            return;
        }
    }
    if (!cls.isEmpty()) {
        // With a graphic class chosen the press never selects, even if no graphic could be made
        // for that class.
        clearSelection();
        creating_ = VELM4Graphic::graphicOfClass(cls);
        if (creating_) {
            creating_->beginCreation(p, this);
            tracking_ = Tracking::Creating;
        }
        return;
    }
    // Select and track.
    const bool extending = mods & Qt::ShiftModifier;
    GraphicPtr g = graphicUnderPoint(p);
    const bool wasSelected = g && graphicIsSelected(g.get());
    std::printf("selectAndTrackMouseWithEvent = %d \n", int(wasSelected));
    // A plain press on a selected graphic keeps the whole selection, so several graphics can be
    // dragged by one of them.
    if (!extending && !wasSelected)
        clearSelection();
    if (!g) {
        // Alt is read at the press; letting go of it during the drag changes nothing.
        rubberbandIsDeselecting_ = mods & Qt::AltModifier;
        rubberOrigin_ = p;
        tracking_ = Tracking::Rubberband;
        return;
    }
    if (extending && wasSelected) {
        deselectGraphic(g.get());
        return;
    }
    if (!extending && wasSelected) {
        // Knobs are tried only on a graphic that was selected before this press. Zero means no
        // knob was hit, and the press goes on as a move.
        if (const int knob = g->knobUnderPoint(p)) {
            trackedGraphic_ = g;
            trackedKnob_ = knob;
            // Must be taken before the first resize, because release() goes back to it when the
            // note refuses the new size.
            trackedStart_ = g->storedBounds();
            g->startBoundsManipulation();
            if (rulersVisible())
                beginEchoingMoveToRulers(g->storedBounds());
            tracking_ = Tracking::Knob;
            return;
        }
    }
    selectGraphic(g.get());
    // Move the selection.
    std::printf("moveSelectedGraphicsWithEvent =%d\n", int(selection_.size()));
    const QRectF b = VELM4DrawDocument::boundsForGraphics(selection_);
    last_ = p;
    // The way from the selection's top left corner to the pointer. drag() subtracts it so that the
    // corner, and not the pointer, lands on the grid.
    offset_ = (snapsToGrid_ || rulersVisible()) ? p - b.topLeft() : QPointF();
    if (rulersVisible())
        beginEchoingMoveToRulers(b);
    moving_ = moved_ = false;
    tracking_ = Tracking::Move;
}

void VELM4GraphicView::drag(QPointF p)
{
    // A grid spacing below 1 counts as 1, since snapped() divides by it.
    const double s = std::max(1.0, double(gridSpacing_));
    switch (tracking_) {
    case Tracking::Creating:
        if (creating_)
            creating_->continueCreation(p, this);
        break;
    case Tracking::Knob:
        // Asked for before and after the resize, so the area left behind is painted as well as the
        // new one.
        invalidateGraphic(trackedGraphic_.get());
        if (snapsToGrid_)
            p = QPointF(snapped(p.x(), s), snapped(p.y(), s));
        // The call returns the knob to go on with, which may not be the one passed in, so it is
        // kept for the next step.
        trackedKnob_ = trackedGraphic_->resizeByMovingKnob(trackedKnob_, p);
        invalidateGraphic(trackedGraphic_.get());
        if (rulersVisible())
            continueEchoingMoveToRulers(trackedGraphic_->storedBounds());
        break;
    case Tracking::Move: {
        if (!moving_) {
            // Until the pointer is 2 away on one axis the press is a mere click: from (100, 100),
            // going to (101, 101) does nothing and (102, 100) starts the move. last_ stays at the
            // press, so no distance is lost.
            if (std::abs(p.x() - last_.x()) < 2.0 && std::abs(p.y() - last_.y()) < 2.0)
                return;
            moving_ = true;
            isMovingObject = 1;
            // Runs parallel to selection_ by index, and release() restores by index, so the
            // selection must not change during a move.
            movedFrom_.clear();
            movedFrom_.reserve(selection_.size());
            for (auto& g : selection_) {
                movedFrom_.push_back(g->storedBounds());
                g->startBoundsManipulation();
            }
            knobsHidden_ = true;
        }
        // With a spacing of 8, an offset of 5 and the pointer at 30, the corner at 25 snaps to 24
        // and p becomes 29. As last_ starts unsnapped, the first step brings the corner onto the
        // grid.
        if (snapsToGrid_)
            p = QPointF(snapped(p.x() - offset_.x(), s) + offset_.x(), snapped(p.y() - offset_.y(), s) + offset_.y());
        if (p != last_) {
            const QPointF d = p - last_;
            const QRectF b = VELM4DrawDocument::boundsForGraphics(selection_);
            for (auto& g : selection_) {
                invalidateGraphic(g.get());
                g->moveBy(d);
                invalidateGraphic(g.get());
            }
            // The place comes from p - offset_; of b, taken before the move, only the size is
            // used.
            if (rulersVisible())
                continueEchoingMoveToRulers(QRectF(p - offset_, b.size()));
            moved_ = true;
            pasteCascadeDelta_ += d;
        }
        last_ = p;
        break;
    }
    case Tracking::Rubberband: {
        // Called with the old band before a change and with the new one after it, so graphics that
        // leave the band are redrawn too.
        auto invalidateBand = [this] {
            const KeepingPictureAsIs knobsOnly(this);
            if (!rubberbandRect_.isNull())
                setNeedsDisplayInRect(rubberbandRect_);
            for (auto& g : rubberbandGraphics_)
                setNeedsDisplayInRect(g->drawingBounds());
        };
        // Back at the starting point there is no band, and a release there selects nothing.
        if (p == rubberOrigin_) {
            invalidateBand();
            rubberbandRect_ = QRectF();
            rubberbandGraphics_.clear();
            break;
        }
        const QRectF r = rectFromPoints(rubberOrigin_, p);
        if (r != rubberbandRect_) {
            invalidateBand();
            rubberbandRect_ = r;
            rubberbandGraphics_ = graphicsIntersectingRect(r);
            invalidateBand();
        }
        break;
    }
    default:
        break;
    }
}

// Takes the release point as a last drag step, finishes what was tracked and closes the undo group
// that press() opened, also when the note refuses the result.
void VELM4GraphicView::release(QPointF p)
{
    // A release without a tracked press must not close an undo group it did not open.
    if (tracking_ == Tracking::None)
        return;
    if (tracking_ != Tracking::SwallowUntilUp)
        drag(p);
    switch (tracking_) {
    case Tracking::Creating: {
        GraphicPtr g = std::move(creating_);
        creating_.reset();
        // A graphic is dropped when endCreation() declines it or when there is no document to hold
        // it.
        if (g && g->endCreation(this) && document_) {
            // Made only when the note opens it again whole.
            if (const QString why = whyNoteCannotHold(*g); !why.isEmpty()) {
                invalidateGraphic(g.get());
                showNotMade(QStringLiteral("The graphic was not made."), why);
                break;
            }
            // Index 0 is the front of the list, where graphicUnderPoint() looks first.
            document_->insertGraphic(g, 0);
            selectGraphic(g.get());
            if (g->isEditable())
                startEditingGraphic(g.get(), nullptr);
            // Named after selectGraphic(), which gives the step a name of its own.
            nameStep(localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Create %@"))
                         .replace(QLatin1String("%@"),
                                  localizedString(QStringLiteral("GraphicClassNames"), g->graphicType())));
        }
        break;
    }
    case Tracking::Knob: {
        if (rulersVisible())
            stopEchoingMoveToRulers();
        // A size the note would not open whole goes back to where it began.
        const QString why = whyNoteCannotHold(*trackedGraphic_);
        if (!why.isEmpty()) {
            invalidateGraphic(trackedGraphic_.get());
            // Restored before the manipulation is stopped, so that it ends on the original bounds.
            trackedGraphic_->setBounds(trackedStart_);
            invalidateGraphic(trackedGraphic_.get());
        }
        trackedGraphic_->stopBoundsManipulation();
        if (why.isEmpty())
            nameStep(QStringLiteral("Resize"));
        else
            showNotMade(QStringLiteral("The graphic was not resized."), why);
        trackedGraphic_.reset();
        break;
    }
    case Tracking::Move:
        if (rulersVisible())
            stopEchoingMoveToRulers();
        // False for a press that never became a move; then there is nothing to check, restore or
        // stop.
        if (moving_) {
            // A place the note would not open whole goes back to where the
            // drag began, with no step.
            std::vector<const VELM4Graphic*> changed;
            changed.reserve(selection_.size());
            for (auto& g : selection_)
                changed.push_back(g.get());
            // A drag that never shifted anything needs no check; an empty reason means the result
            // stands.
            const QString why = moved_ ? whyNoteCannotHold(changed) : QString();
            if (!why.isEmpty())
                for (std::size_t i = 0; i < selection_.size() && i < movedFrom_.size(); ++i) {
                    invalidateGraphic(selection_[i].get());
                    selection_[i]->setBounds(movedFrom_[i]);
                }
            for (auto& g : selection_)
                g->stopBoundsManipulation();
            knobsHidden_ = false;
            for (auto& g : selection_)
                invalidateGraphic(g.get());
            if (!why.isEmpty())
                showNotMade(QStringLiteral("The graphics were not moved."), why);
            else if (moved_)
                nameStep(QStringLiteral("Move"));
            movedFrom_.clear();
        }
        // Every drag ends with the flag down, also one that came back to
        // where it began, so the announcements go on.
        isMovingObject = 0;
        break;
    case Tracking::Rubberband: {
        // A copy, since each selection sends its notice while the loop runs. All the changes fall
        // in one undo group, so a single undo takes back the whole band.
        const auto touched = rubberbandGraphics_;
        for (auto& g : touched) {
            if (rubberbandIsDeselecting_)
                deselectGraphic(g.get());
            else
                selectGraphic(g.get());
        }
        if (!rubberbandRect_.isNull())
            setNeedsDisplayInRect(rubberbandRect_);
        rubberbandRect_ = QRectF();
        rubberbandGraphics_.clear();
        break;
    }
    default:
        break;
    }
    tracking_ = Tracking::None;
    // The level is tested because press() opens a group only with a document, and a group closed
    // in the meantime must not be ended twice.
    if (document_ && document_->undoManager().groupingLevel() > 0)
        document_->undoManager().endUndoGrouping();
    mouseDownX = 0;
}

// ---- keys ----

void VELM4GraphicView::keyPressEvent(QKeyEvent* e)
{
    if (standardKey(e)) {
        e->accept();
        return;
    }
    // Shift moves by the grid spacing, plain arrows by 1. y grows downward, so Up with a spacing
    // of 8 gives (0, -8).
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const double s = gridSpacing_;
    switch (e->key()) {
    case Qt::Key_Up: moveSelectedGraphicsByPoint({0, shift ? -s : -1.0}); break;
    case Qt::Key_Down: moveSelectedGraphicsByPoint({0, shift ? s : 1.0}); break;
    case Qt::Key_Left: moveSelectedGraphicsByPoint({shift ? -s : -1.0, 0}); break;
    case Qt::Key_Right: moveSelectedGraphicsByPoint({shift ? s : 1.0, 0}); break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: deleteSelection(); break;
    default: QWidget::keyPressEvent(e); return; // typed text is ignored
    }
    e->accept();
}

// Outside a drag the document checks and moves in one call. During a drag, without a document or
// for a zero step, the graphics are moved directly, after a separate check if there is a document.
void VELM4GraphicView::moveSelectedGraphicsByPoint(QPointF d)
{
    if (selection_.empty())
        return;
    if (document_ && !d.isNull() && tracking_ == Tracking::None) {
        // The move redraws where they were and where they go, knobs
        // included: hiding the knobs needs no walk of its own over thousands.
        // A move of the whole drawing moves the picture kept of it.
        const bool asMany = selection_.size() == document_->graphics().size();
        bool whole = false;
        const QString why = document_->moveGraphicsWithinNote(selection_, d, &whole);
        if (!why.isEmpty()) {
            showNotMade(QStringLiteral("The graphics were not moved."), why);
            return;
        }
        if (asMany && !whole)
            forgetKeptPicture(); // moved as many, not found to be all
        hideKnobsWithoutRedraw();
        nameStep(QStringLiteral("Nudge"));
        return;
    }
    // A copy: a graphic the document no longer holds is deselected as it moves.
    std::vector<GraphicPtr> moved(selection_);
    if (document_)
        if (const QString why = document_->whyCannotHoldMoved(moved, d); !why.isEmpty()) {
            showNotMade(QStringLiteral("The graphics were not moved."), why);
            return;
        }
    hideKnobsMomentarily();
    VELM4Graphic::moveGraphicsBy(std::move(moved), d);
    nameStep(QStringLiteral("Nudge"));
}

// When everything moved by the same d, the kept picture is scrolled and not drawn anew. The area
// is still marked for repainting, but under the guard, which ends before scrollKept() shifts the
// picture.
void VELM4GraphicView::drawingMoved(const QRectF& area, QPointF d, bool everything)
{
    if (!everything) {
        setNeedsDisplayInRect(area);
        return;
    }
    {
        const KeepingPictureAsIs scrolled(this);
        setNeedsDisplayInRect(area);
    }
    scrollKept(d);
    // Shown from the kept picture, which has no knobs: an undo of a nudge
    // shows as quickly as the nudge did.
    hideKnobsWithoutRedraw();
}

void VELM4GraphicView::hideKnobsMomentarily()
{
    hideKnobsWithoutRedraw();
    invalidateSelection();
}

// Asks for no redraw itself: the caller must cause one, as hideKnobsMomentarily() does through
// invalidateSelection().
void VELM4GraphicView::hideKnobsWithoutRedraw()
{
    unhideKnobsTimer_.start(); // restarts a pending one
    knobsHidden_ = true;
}

void VELM4GraphicView::invalidateSelection()
{
    const KeepingPictureAsIs knobsOnly(this);
    invalidateAll(selection_);
}

// Gives the reason as text for the user, or an empty string when the graphics fit. Without a
// document each graphic is held against the drawing limits and the first reason found is returned.
QString VELM4GraphicView::whyNoteCannotHold(const std::vector<const VELM4Graphic*>& changed) const
{
    if (document_)
        return document_->whyCannotHold(changed);
    for (const VELM4Graphic* g : changed)
        if (const QString why = g->beyondDrawingLimits(); !why.isEmpty())
            return why;
    return {};
}

// True means the change was made, and callers name the undo step only then. Without a document the
// change runs unchecked; an empty list changes nothing and gives false.
bool VELM4GraphicView::changeWithinNote(const std::vector<GraphicPtr>& graphics, const QString& title,
                                        const std::function<void()>& change)
{
    if (graphics.empty())
        return false;
    if (document_)
        return document_->changeWithinNote(graphics, title, change);
    change();
    return true;
}

} // namespace studio
