/*
 * Keeps the ordered graphics of a drawing and makes changes to that list undoable. A change drops
 * the shared snapshot through listChanged() before it edits graphics_, registers its inverse and
 * tells the windows what to redraw. Inverses call these same methods, so running one registers the
 * step back again. Repaints can read graphicsSnapshot() and the cached drawing bounds, both
 * rebuilt on demand.
 */
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include "platform/foundation/NotificationCenter.h"

#include <QPageSize>

#include <algorithm>
#include <cstdio>

namespace studio {

namespace {

QPageLayout defaultPrintInfo()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(72, 90, 72, 90),
                       QPageLayout::Point);
}

} // namespace

VELM4DrawDocument::VELM4DrawDocument() : printInfo_(defaultPrintInfo())
{
    undo_.setBytesLimit(kUndoBytesLimit);
}

VELM4DrawDocument::~VELM4DrawDocument()
{
    platform::foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
    // A text being edited hands its contents back while it still exists.
    for (auto* w : std::vector(windows_))
        w->endEditing();
    // Undo steps may keep graphics alive: none may reach a gone document.
    undo_.removeAllActions();
    // Others may still hold these graphics once the document is gone, so each must forget its
    // address.
    for (auto& g : graphics_) {
        g->setDocument(nullptr);
        if (g->heldBy_ == this) {
            g->heldBy_ = nullptr;
            g->heldTimes_ = 0;
        }
    }
}

VELM4DrawDocument& VELM4DrawDocument::sharedVELM4DrawDocument()
{
    static auto* shared = new VELM4DrawDocument;
    return *shared;
}

void VELM4DrawDocument::addWindowController(VELM4DrawDocumentWindow* w)
{
    if (w && std::find(windows_.begin(), windows_.end(), w) == windows_.end())
        windows_.push_back(w);
}

// The document does not own its windows: one must be taken out before it is destroyed, since
// redraws call through the stored pointer.
void VELM4DrawDocument::removeWindowController(VELM4DrawDocumentWindow* w)
{
    windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
}

QWidget* VELM4DrawDocument::appropriateWindowForDocModalOperations() const
{
    for (auto* w : windows_)
        if (QWidget* window = w->window())
            return window;
    return nullptr;
}

// Done and undone cancel out: two changes and two undos give 0, which isDocumentEdited() reads as
// unedited.
void VELM4DrawDocument::updateChangeCount(ChangeKind kind)
{
    switch (kind) {
    case ChangeDone: ++changeCount_; break;
    case ChangeUndone: --changeCount_; break;
    case ChangeCleared:
        changeCount_ = 0;
        undo_.removeAllActions();
        break;
    }
}

void VELM4DrawDocument::setPrintInfo(const QPageLayout& layout)
{
    printInfo_ = layout;
    for (auto* w : windows_)
        w->setUpGraphicView();
}

QSizeF VELM4DrawDocument::documentSize() const
{
    const QSizeF paper = printInfo_.pageSize().size(QPageSize::Point);
    const QMarginsF m = printInfo_.margins(QPageLayout::Point);
    // The paper size ignores the orientation, so landscape swaps it before the margins come off:
    // Letter with the default margins gives 648 by 432 points.
    const QSizeF oriented = printInfo_.orientation() == QPageLayout::Landscape ? paper.transposed() : paper;
    return {oriented.width() - m.left() - m.right(), oriented.height() - m.top() - m.bottom()};
}

QSizeF VELM4DrawDocument::defaultDocumentSize()
{
    const QPageLayout l = defaultPrintInfo();
    const QSizeF paper = l.pageSize().size(QPageSize::Point);
    const QMarginsF m = l.margins(QPageLayout::Point);
    return {paper.width() - m.left() - m.right(), paper.height() - m.top() - m.bottom()};
}

void VELM4DrawDocument::setGraphics(const std::vector<GraphicPtr>& list)
{
    listChanged();
    // The list given may be our own: keep it while emptying.
    const std::vector<GraphicPtr> keep = list;
    // Going backwards shifts no entry, and undo, running the steps in reverse, puts index 0 back
    // first, so each later index is valid.
    for (int i = int(graphics_.size()) - 1; i >= 0; --i)
        removeGraphicAtIndex(i);
    // As inserting each at index 0 from the last one on (one undo removal at
    // index 0 each), without moving the list along for every graphic.
    graphics_.assign(keep.begin(), keep.end());
    for (int i = int(keep.size()) - 1; i >= 0; --i) {
        const GraphicPtr& g = keep[std::size_t(i)];
        if (!g)
            continue;
        undo_.registerUndo([this] { removeGraphicAtIndex(0); });
        addMember(g.get());
        g->setDocument(this);
        invalidateGraphic(g.get());
    }
    graphics_.erase(std::remove(graphics_.begin(), graphics_.end(), nullptr), graphics_.end());
}

std::shared_ptr<const std::vector<GraphicPtr>> VELM4DrawDocument::graphicsSnapshot() const
{
    // The shared list is never altered, so a holder keeps a consistent one; code that edits
    // graphics_ must call listChanged() or readers get the old list.
    if (!snapshot_)
        snapshot_ = std::make_shared<const std::vector<GraphicPtr>>(graphics_);
    return snapshot_;
}

std::shared_ptr<const std::vector<QRectF>> VELM4DrawDocument::drawingBoundsOfGraphics() const
{
    const auto list = graphicsSnapshot();
    // The bounds hold only for the same snapshot and change count. The weak pointer locks to null
    // once its list is gone, so a newer list cannot pass for it.
    if (!drawn_ || drawnOf_.lock() != list || drawnAt_ != VELM4Graphic::changeCount()) {
        // Made anew: one who still reads the old one keeps it as it was.
        auto drawn = std::make_shared<std::vector<QRectF>>();
        drawn->reserve(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (i + VELM4Graphic::kWalkAhead < list->size())
                VELM4Graphic::prefetchForWalk((*list)[i + VELM4Graphic::kWalkAhead].get());
            const VELM4Graphic* g = (*list)[i].get();
            drawn->push_back(g ? g->drawingBounds() : QRectF());
        }
        drawn_ = std::move(drawn);
        drawnOf_ = list;
        drawnAt_ = VELM4Graphic::changeCount();
    }
    return drawn_;
}

std::vector<QRectF>* VELM4DrawDocument::drawingBoundsToKeep(const std::vector<GraphicPtr>& moved)
{
    // Kept up to date only where the move goes over the list in its order,
    // each graphic once, and nobody reads them meanwhile.
    std::vector<QRectF>* kept = nullptr;
    // As many members as entries means no repeats: one graphic listed twice gives 1 member against
    // 2 entries. A use count above 1 means a reader still holds the bounds.
    if (drawn_ && drawn_.use_count() == 1 && snapshot_ && drawnOf_.lock() == snapshot_ && members_.size() == graphics_.size() &&
        drawnAt_ == VELM4Graphic::changeCount() && moved.size() == graphics_.size() && drawn_->size() == moved.size() &&
        moved == graphics_)
        kept = drawn_.get();
    else
        drawn_.reset();
    // Raised after the test, which needs the old count. Until drawingBoundsKept() stamps the
    // bounds they are stale, and asking for them meanwhile would replace the vector the caller
    // writes to.
    VELM4Graphic::countChange();
    return kept;
}

void VELM4DrawDocument::drawingBoundsKept(std::vector<QRectF>* kept)
{
    // The pointers differ when the bounds were dropped or rebuilt during the move.
    if (kept && drawn_.get() == kept)
        drawnAt_ = VELM4Graphic::changeCount();
    else
        drawn_.reset();
}

void VELM4DrawDocument::invalidateGraphic(VELM4Graphic* g)
{
    for (auto* w : windows_)
        w->invalidateGraphic(g);
}

void VELM4DrawDocument::invalidateRect(const QRectF& r)
{
    for (auto* w : windows_)
        w->invalidateRect(r);
}

void VELM4DrawDocument::insertGraphic(const GraphicPtr& g, int index)
{
    listChanged();
    if (!g)
        return;
    // Clamped before the undo step captures it: index 9 in a list of 3 becomes 3, and undo removes
    // there.
    index = std::clamp(index, 0, int(graphics_.size()));
    undo_.registerUndo([this, index] { removeGraphicAtIndex(index); });
    graphics_.insert(graphics_.begin() + index, g);
    addMember(g.get());
    g->setDocument(this);
    invalidateGraphic(g.get());
}

void VELM4DrawDocument::insertGraphics(const std::vector<GraphicPtr>& list, int index)
{
    listChanged();
    std::vector<GraphicPtr> added;
    added.reserve(list.size());
    for (const GraphicPtr& g : list)
        if (g)
            added.push_back(g);
    if (added.empty())
        return;
    index = std::clamp(index, 0, int(graphics_.size()));
    // Counted without the nulls, so undo removes just what went in: X, null, Y at index 1 gives
    // removeGraphicsAt(1, 2).
    const int count = int(added.size());
    undo_.registerUndo([this, index, count] { removeGraphicsAt(index, count); });
    graphics_.insert(graphics_.begin() + index, added.begin(), added.end());
    for (const GraphicPtr& g : added) {
        addMember(g.get());
        g->setDocument(this);
        invalidateGraphic(g.get());
    }
}

void VELM4DrawDocument::removeGraphicsAt(int index, int count)
{
    listChanged();
    index = std::clamp(index, 0, int(graphics_.size()));
    // Limited to what follows index: with 5 graphics, index 3 and count 4 remove 2.
    count = std::clamp(count, 0, int(graphics_.size()) - index);
    if (count == 0)
        return;
    const auto from = graphics_.begin() + index;
    std::vector<GraphicPtr> removed(from, from + count);
    graphics_.erase(from, from + count);
    for (const GraphicPtr& g : removed) {
        dropMember(g.get());
        invalidateGraphic(g.get());
    }
    // The graphics it keeps are counted at what an inverse is taken to hold.
    const std::size_t bytes = (removed.capacity() + 1) * platform::appkit::UndoManager::kActionBytes;
    undo_.registerUndo([this, removed, index] { insertGraphics(removed, index); }, bytes);
}

void VELM4DrawDocument::removeGraphicAtIndex(int index)
{
    listChanged();
    if (index < 0 || index >= int(graphics_.size()))
        return;
    // Held because the list's reference may be the last; the undo step then keeps the graphic for
    // its return.
    GraphicPtr g = graphics_[std::size_t(index)];
    graphics_.erase(graphics_.begin() + index);
    dropMember(g.get());
    invalidateGraphic(g.get());
    undo_.registerUndo([this, g, index] { insertGraphic(g, index); });
}

int VELM4DrawDocument::indexOfGraphic(const VELM4Graphic* g) const
{
    for (std::size_t i = 0; i < graphics_.size(); ++i)
        if (graphics_[i].get() == g)
            return int(i);
    return -1;
}

void VELM4DrawDocument::removeGraphic(VELM4Graphic* g)
{
    const int i = indexOfGraphic(g);
    if (i >= 0)
        removeGraphicAtIndex(i);
}

void VELM4DrawDocument::moveGraphic(VELM4Graphic* graphic, int newIndex)
{
    listChanged();
    const int old = indexOfGraphic(graphic);
    if (old < 0 || old == newIndex)
        return;
    GraphicPtr g = graphics_[std::size_t(old)];
    // newIndex counts positions before the graphic is taken out. In A B C D, moving D from 3 to 1
    // gives A D B C; undo then asks for 4, which becomes 3 once D is out.
    const int back = old > newIndex ? old + 1 : old;
    undo_.registerUndo([this, g, back] { moveGraphic(g.get(), back); });
    // Removal shifts later entries down by one, so moving A from 0 to 3 inserts at 2: B C A D.
    if (old < newIndex)
        --newIndex;
    graphics_.erase(graphics_.begin() + old);
    newIndex = std::clamp(newIndex, 0, int(graphics_.size()));
    graphics_.insert(graphics_.begin() + newIndex, g);
    invalidateGraphic(g.get());
}

void VELM4DrawDocument::printNSString(const char* label, const std::string& text)
{
    // A null label prints as nothing, since %s needs a valid pointer; percent signs inside text
    // print as they are.
    std::printf("%s = %s\n", label ? label : "", text.c_str());
}

} // namespace studio
