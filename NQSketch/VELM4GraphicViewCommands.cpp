// The canvas's drawing commands: delete, order, align, sizes, grid fitting,
// fill colour and the grid menu items, reached by the standard keys and the
// canvas's context menu.
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/VELM4GraphicView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace studio {

// Carries out the editing commands on the current selection and offers them through the standard
// keys and a context menu. An editing command first returns if it has nothing to act on, then
// changes the graphics or their place in the document, and last names the step with nameStep.
// Changes of position or size go through changeWithinNote, and when that returns false the command
// ends without naming a step. The two grid items at the end of the menu change settings of the
// canvas, not the drawing.
void VELM4GraphicView::deleteSelection()
{
    if (selection_.empty() || !document_)
        return;
    // The loop runs over a copy, so it does not depend on selection_ staying unchanged while
    // graphics are removed.
    const auto doomed = selection_;
    for (auto& g : doomed)
        document_->removeGraphic(g.get());
    nameStep(QStringLiteral("Delete"));
}

void VELM4GraphicView::bringToFront()
{
    const auto ordered = orderedSelectedGraphics();
    if (ordered.empty() || !document_)
        return;
    // Each move puts a graphic at index 0, ahead of the one moved before it, so the loop runs
    // backwards to keep their order. For A, B, C the moves are C, B, A, and the list then begins
    // A, B, C.
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
        document_->moveGraphic(it->get(), 0);
    nameStep(QStringLiteral("Bring To Front"));
}

void VELM4GraphicView::sendToBack()
{
    const auto ordered = orderedSelectedGraphics();
    if (ordered.empty() || !document_)
        return;
    // Here the loop runs forwards, because each graphic goes behind the one moved before it: A, B,
    // C end up last in the list, still as A, B, C.
    for (auto& g : ordered)
        document_->moveGraphic(g.get(), int(document_->graphics().size()));
    nameStep(QStringLiteral("Send To Back"));
}

void VELM4GraphicView::align(Align how)
{
    // The first graphic is only the reference, so it takes a second one for there to be anything
    // to change.
    if (selection_.size() < 2)
        return;
    // The reference is the first selected graphic, which stays where it is.
    const QRectF ref = selection_.front()->storedBounds();
    // Indexed by int(how) for the step name, so the order here must follow the values of Align.
    static const char* const names[] = {"Align Left Edges",       "Align Right Edges",      "Align Top Edges",
                                        "Align Bottom Edges",     "Align Horizontal Centers", "Align Vertical Centers",
                                        "Make Same Width",        "Make Same Height"};
    // moved and to run in parallel: to[i] is the new bounds of moved[i]. All targets are worked
    // out before any graphic changes.
    std::vector<GraphicPtr> moved;
    std::vector<QRectF> to;
    for (std::size_t i = 1; i < selection_.size(); ++i) {
        VELM4Graphic& g = *selection_[i];
        QRectF b = g.storedBounds();
        const QRectF before = b;
        switch (how) {
        case Align::LeftEdges: b.moveLeft(ref.left()); break;
        // The left edge is placed so that the right edges meet: with the reference's right at 100
        // and a width of 30, it goes to 70.
        case Align::RightEdges: b.moveLeft(ref.right() - b.width()); break;
        case Align::TopEdges: b.moveTop(ref.top()); break;
        case Align::BottomEdges: b.moveTop(ref.bottom() - b.height()); break;
        // Half the graphic's own width is taken off the reference's centre: centre 50 and width 20
        // give a left edge of 40.
        case Align::HorizontalCenters: b.moveLeft(ref.center().x() - 0.5 * b.width()); break;
        case Align::VerticalCenters: b.moveTop(ref.center().y() - 0.5 * b.height()); break;
        // The two size cases keep the left and top edges and move only the right or bottom one.
        case Align::SameWidth: b.setWidth(ref.width()); break;
        case Align::SameHeight: b.setHeight(ref.height()); break;
        }
        // Graphics already in place are left out, so changeWithinNote gets only those that will
        // change.
        if (b != before) {
            moved.push_back(selection_[i]);
            to.push_back(b);
        }
    }
    const bool sizes = how == Align::SameWidth || how == Align::SameHeight;
    if (!moved.empty() &&
        !changeWithinNote(moved, sizes ? QStringLiteral("The graphics were not resized.")
                                       : QStringLiteral("The graphics were not aligned."),
                          [&] {
                              for (std::size_t i = 0; i < moved.size(); ++i)
                                  moved[i]->setBounds(to[i]);
                          }))
        return;
    nameStep(QString::fromLatin1(names[int(how)]));
}

void VELM4GraphicView::makeNaturalSize()
{
    // One graphic with a natural size is enough to go on; makeNaturalSize is then called on the
    // whole selection.
    if (std::none_of(selection_.begin(), selection_.end(), [](const GraphicPtr& g) { return g->hasNaturalSize(); }))
        return;
    const auto all = selection_;
    if (!changeWithinNote(all, QStringLiteral("The graphics were not resized."), [&] {
            for (auto& g : all)
                g->makeNaturalSize();
        }))
        return;
    nameStep(QStringLiteral("Make Natural Size"));
}

void VELM4GraphicView::gridSelectedGraphics()
{
    if (selection_.empty())
        return;
    // A spacing below 1 would divide by zero.
    const double s = std::max(1.0, double(gridSpacing_));
    // Rounds to the nearest multiple of s, with halves going up: for s = 10, 14 gives 10, 15 gives
    // 20 and -15 gives -10.
    auto snap = [s](double v) { return s * std::floor(v / s + 0.5); };
    const auto all = selection_;
    if (!changeWithinNote(all, QStringLiteral("The graphics were not fitted to the grid."), [&] {
            for (auto& g : all) {
                const QRectF b = g->storedBounds();
                // Both edges are snapped and the size is their difference, so the far edges land
                // on the grid too. With s = 10, x = 14 and width 17, the edges 14 and 31 become 10
                // and 30, a width of 20.
                const double x = snap(b.x()), y = snap(b.y());
                g->setBounds(QRectF(x, y, snap(b.x() + b.width()) - x, snap(b.y() + b.height()) - y));
            }
        }))
        return;
    nameStep(QStringLiteral("Grid Selected Graphics"));
}

void VELM4GraphicView::changeColor(const QColor& c)
{
    if (selection_.empty())
        return;
    for (auto& g : selection_) {
        g->setFillColor(c);
        // Turns the fill on so that the colour shows, unlike a dropped colour, which leaves this
        // setting as it was.
        g->setDrawsFill(true);
    }
    nameStep(QStringLiteral("Set Fill Color"));
}

void VELM4GraphicView::snapsToGridMenuAction()
{
    setSnapsToGrid(!snapsToGrid_);
    // The link is optional, and is called after the setter so that the panel is updated from the
    // new state.
    if (canvasLinks().updateGridPanel)
        canvasLinks().updateGridPanel();
}

void VELM4GraphicView::showsGridMenuAction()
{
    setShowsGrid(!showsGrid_);
    if (canvasLinks().updateGridPanel)
        canvasLinks().updateGridPanel();
}

// Returns true once a key matches, even if the command then finds nothing to do. Undo and redo
// without a document count as not handled.
bool VELM4GraphicView::standardKey(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy))
        copy();
    else if (e->matches(QKeySequence::Cut))
        cut();
    else if (e->matches(QKeySequence::Paste))
        paste();
    else if (e->matches(QKeySequence::SelectAll))
        selectAll();
    else if (e->matches(QKeySequence::Undo) && document_)
        document_->undoManager().undo();
    else if (e->matches(QKeySequence::Redo) && document_)
        document_->undoManager().redo();
    else
        return false;
    return true;
}

void VELM4GraphicView::contextMenuEvent(QContextMenuEvent* e)
{
    // Worked out once, before the menu opens; two mirrors the minimum that align itself checks.
    const bool any = !selection_.empty(), two = selection_.size() >= 2;
    const bool natural =
        std::any_of(selection_.begin(), selection_.end(), [](const GraphicPtr& g) { return g->hasNaturalSize(); });
    // An entry with a null title stands for a separator, and its other fields are not used.
    struct Entry {
        const char* title;
        bool enabled;
        std::function<void()> run;
    };
    const Entry entries[] = {
        {"Cut", any, [this] { cut(); }},
        {"Copy", any, [this] { copy(); }},
        {"Paste", true, [this] { paste(); }},
        {"Delete", any, [this] { deleteSelection(); }},
        {"Select All", true, [this] { selectAll(); }},
        {nullptr, false, {}},
        {"Bring To Front", any, [this] { bringToFront(); }},
        {"Send To Back", any, [this] { sendToBack(); }},
        {nullptr, false, {}},
        {"Align Left Edges", two, [this] { align(Align::LeftEdges); }},
        {"Align Right Edges", two, [this] { align(Align::RightEdges); }},
        {"Align Top Edges", two, [this] { align(Align::TopEdges); }},
        {"Align Bottom Edges", two, [this] { align(Align::BottomEdges); }},
        {"Align Horizontal Centers", two, [this] { align(Align::HorizontalCenters); }},
        {"Align Vertical Centers", two, [this] { align(Align::VerticalCenters); }},
        {"Make Same Width", two, [this] { align(Align::SameWidth); }},
        {"Make Same Height", two, [this] { align(Align::SameHeight); }},
        {"Make Natural Size", natural, [this] { makeNaturalSize(); }},
        {"Grid Selected Graphics", any, [this] { gridSelectedGraphics(); }},
        {nullptr, false, {}},
    };
    QMenu menu(this);
    for (const Entry& entry : entries) {
        if (!entry.title) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(QString::fromLatin1(entry.title));
        a->setEnabled(entry.enabled);
        connect(a, &QAction::triggered, this, entry.run);
    }
    QAction* snap = menu.addAction(QStringLiteral("Snap to Grid"));
    snap->setCheckable(true);
    snap->setChecked(snapsToGrid_);
    // triggered comes from the user's choice and not from setChecked, so showing the current state
    // does not flip it.
    connect(snap, &QAction::triggered, this, [this] { snapsToGridMenuAction(); });
    QAction* grid = menu.addAction(QStringLiteral("Show Grid"));
    grid->setCheckable(true);
    grid->setChecked(showsGrid_);
    connect(grid, &QAction::triggered, this, [this] { showsGridMenuAction(); });
    // exec returns only after the menu has closed, so the menu and its actions can live on the
    // stack.
    menu.exec(e->globalPos());
}

} // namespace studio
