// Undo steps of moves of many graphics: a step keeps the list it moved
// (shared by the next steps that move the same graphics) and the offset, not
// a place per graphic, so that a long history of nudges of thousands holds
// next to nothing and each undo walks the list once, as the nudge did.
#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "platform/foundation/NotificationCenter.h"


namespace studio {

void VELM4DrawDocument::registerMoveBack(const MovedList& list, QPointF by, std::vector<ExactPlace> exact,
                                         const QRectF& drawn)
{
    exact.shrink_to_fit();
    const std::size_t own = platform::appkit::UndoManager::kActionBytes + exact.capacity() * sizeof(ExactPlace);
    const std::size_t shared = sizeof(*list) + list->capacity() * sizeof(GraphicPtr);
    undo_.registerUndo([this, list, by, exact = std::move(exact), drawn] { moveListBy(list, -by, exact, drawn); },
                       own, list, shared);
}

void VELM4DrawDocument::moveListBy(const MovedList& list, QPointF by, const std::vector<ExactPlace>& exact,
                                   const QRectF& drawn)
{
    const std::vector<GraphicPtr>& moved = *list;
    // One walk, each moved as it is checked (thousands of graphics are a
    // cache miss each); where they draw the step knows.
    std::vector<ExactPlace> back;
    auto next = exact.begin();
    std::size_t i = 0;
    std::vector<QRectF>* kept = drawingBoundsToKeep(moved);
    for (; i < moved.size(); ++i) {
        if (i + VELM4Graphic::kWalkAhead < moved.size())
            VELM4Graphic::prefetchForWalk(moved[i + VELM4Graphic::kWalkAhead].get());
        VELM4Graphic* g = moved[i].get();
        // As the step left them: each held here and not under a drag.
        if (!g || g->document_ != this || g->manipulating_ || !containsGraphic(g))
            break;
        const QRectF at = g->bounds_;
        QRectF to = at.translated(by);
        if (next != exact.end() && next->index == i)
            to.moveTopLeft((next++)->at);
        g->bounds_ = to;
        ++g->ownChanges_;
        if (kept)
            (*kept)[i] = g->drawingBounds();
        if (to.x() - by.x() != at.x() || to.y() - by.y() != at.y())
            back.push_back({i, at.topLeft()});
    }
    drawingBoundsKept(i < moved.size() ? nullptr : kept);
    if (i < moved.size()) {
        // Changed meanwhile without a step of its own: those moved go back,
        // and each is set as it would be alone.
        auto undone = back.begin();
        for (std::size_t k = 0; k < i; ++k) {
            VELM4Graphic& g = *moved[k];
            if (undone != back.end() && undone->index == k)
                g.bounds_.moveTopLeft((undone++)->at);
            else
                g.bounds_.translate(-by);
            ++g.ownChanges_;
        }
        std::vector<QRectF> placed;
        placed.reserve(moved.size());
        for (const GraphicPtr& g : moved)
            placed.push_back(g ? g->bounds_.translated(by) : QRectF());
        for (const ExactPlace& e : exact)
            if (e.index < placed.size())
                placed[e.index].moveTopLeft(e.at);
        VELM4Graphic::placeGraphics(moved, placed);
        return;
    }
    registerMoveBack(list, by, std::move(back), drawn.translated(by));
    announceMove(drawn | drawn.translated(by), by, moved.size() == graphics_.size());
}

void VELM4DrawDocument::announceMove(const QRectF& area, QPointF by, bool everything)
{
    for (VELM4DrawDocumentWindow* w : windows_)
        w->graphicsMovedBy(area, by, everything);
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName("VELM4GraphicDidChange");
    moveByX = 1;
}

} // namespace studio
