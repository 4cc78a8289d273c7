// Scripting elements of the Brain Note document: the element lists, their
// list operations, specifier evaluation and the align command. Failures
// answer a script error and leave the document as it was.
#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/VELM4Circle.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4Image.h"
#include "NQSketch/DocumentModel/VELM4Line.h"
#include "NQSketch/DocumentModel/VELM4Rectangle.h"
#include "NQSketch/DocumentModel/VELM4RectangleScripting.h"
#include "NQSketch/DocumentModel/VELM4TextArea.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/graphs/NQ2DBarGraphController.h"
#include "studio/graphs/NQRawwaveGraphController.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"

#include <algorithm>
#include <cstdio>

namespace studio {

namespace {

// What the operations below need to know of a key: its scripting name, the message for an index
// that finds nothing, and the kind of graph window it addresses, with 0 for keys that address
// none.
struct KeyInfo {
    const char* name;
    const char* lookupMessage;
    int windowClass; // live-window keys: 1..4
};

KeyInfo keyInfo(ElementKey k)
{
    switch (k) {
    case ElementKey::Graphics: return {"graphics", "Could not find the given graphic in the graphics.", 0};
    case ElementKey::Rectangles: return {"rectangles", "Could not find the given rectangle in the graphics.", 0};
    case ElementKey::Circles: return {"circles", "Could not find the given circle in the graphics.", 0};
    case ElementKey::Lines: return {"lines", "Could not find the given line in the graphics.", 0};
    case ElementKey::TextAreas: return {"textAreas", "Could not find the given text area in the graphics.", 0};
    case ElementKey::Images: return {"images", "Could not find the given image in the graphics.", 0};
    case ElementKey::RawwaveWindows:
        return {"rawwaveWindows", "Could not find the given rawwave window in the graphics.", 1};
    case ElementKey::BargraphWindows:
        return {"bargraphWindows", "Could not find the given bargraph window in the graphics.", 2};
    case ElementKey::WaterfallWindows:
        return {"waterfallWindows", "Could not find the given waterfall window in the graphics.", 3};
    case ElementKey::WaterfallBSWindows:
        return {"waterfallBSWindows", "Could not find the given waterfall BS window in the graphics.", 4};
    case ElementKey::GraphicWindows: return {"graphicWindows", "Could not find the given graphic window.", 0};
    }
    // A key without a case gets empty texts rather than null pointers, so the callers can build
    // their messages without a check.
    return {"", "", 0};
}

void printLine(const char* text)
{
    std::printf("%s\n", text);
    // Without the flush a line could sit in the buffer when stdout goes to a pipe or a file.
    std::fflush(stdout);
}

// Gives the addressed kind of window the fill colour set last, and no other
// kind.
void refreshWindowColour(int windowClass)
{
    switch (windowClass) {
    case 1:
        NQRawwaveGraphController::sharedNQRawwaveGraphController().setWindowColorValue(windowColor);
        windowColorRawDidChanged = 1;
        break;
    case 2:
        NQ2DBarGraphController::sharedNQ2DBarGraphController().setWindowColorValue(windowColor);
        windowColorBarDidChanged = 1;
        break;
    case 3:
    case 4:
        // Both waterfall kinds share one hook, which may be unset; the colour is then not passed
        // on, but the changed flag below is raised all the same.
        if (auto& set = sketchWindowLinks().setWaterfallWindowColorValue)
            set(windowClass, windowColor);
        if (windowClass == 3)
            windowColor2DDidChanged = 1;
        else
            windowColor3DDidChanged = 1;
        break;
    }
}

// Compares by identity, not by value: two graphics with equal attributes are still different
// elements. Answers -1 for a graphic the list does not hold.
int position(const std::vector<GraphicPtr>& list, const VELM4Graphic* g)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == g)
            return int(i);
    return -1;
}

// The position in the graphics of the element at `index` of a key's list, or
// the script error for an index that names none.
ScriptReply graphicsPositionAt(const std::vector<GraphicPtr>& graphics, const std::vector<GraphicPtr>& list,
                               ElementKey key, int index, int& at)
{
    // The range check comes first because it guards the list access. With graphics rectangle A,
    // circle B, rectangle C, index 1 of the rectangles is C, and `at` becomes 2, its place in the
    // graphics.
    at = index >= 0 && index < int(list.size()) ? position(graphics, list[size_t(index)].get()) : -1;
    if (at < 0)
        return ScriptReply::error(kScriptInvalidIndex, QString::fromLatin1(keyInfo(key).lookupMessage));
    return {};
}

// The same for the key's list as the document gives it; a key without a list
// answers the error elements() gave.
ScriptReply elementPosition(VELM4DrawDocument& d, ElementKey key, int index, int& at)
{
    ScriptReply reply;
    // Asking for the list of a live-window key also marks that window kind as addressed, so this
    // lookup is not free of side effects.
    const std::vector<GraphicPtr> list = d.elements(key, &reply);
    if (!reply.ok())
        return reply;
    return graphicsPositionAt(d.graphics(), list, key, index, at);
}

// The keys a specifier may use, either for what it asks or for its ends and base. The live-window
// keys are refused, which also keeps specifier evaluation by range or relation from addressing a
// window.
bool acceptedBySpecifiers(ElementKey k)
{
    switch (k) {
    case ElementKey::Graphics:
    case ElementKey::GraphicWindows:
    case ElementKey::Rectangles:
    case ElementKey::Circles:
    case ElementKey::Lines:
    case ElementKey::TextAreas:
    case ElementKey::Images: return true;
    default: return false;
    }
}

} // namespace

// Answers the elements of a key as a list of its own, so a caller can change the graphics while
// still holding it. For a live-window key the call also does work: it records the window kind for
// later window setup and hands over a waiting fill colour. The reply is optional and is cleared
// first, so an earlier error does not linger.
std::vector<GraphicPtr> VELM4DrawDocument::elements(ElementKey key, ScriptReply* reply)
{
    if (reply)
        *reply = {};
    const KeyInfo info = keyInfo(key);
    switch (key) {
    case ElementKey::Graphics: return graphics_;
    case ElementKey::Rectangles: return graphicsWithClass<VELM4Rectangle>();
    case ElementKey::Circles: printLine("circles class"); return graphicsWithClass<VELM4Circle>();
    case ElementKey::Lines: printLine("lines class"); return graphicsWithClass<VELM4Line>();
    case ElementKey::TextAreas: printLine("textAreas class"); return graphicsWithClass<VELM4TextArea>();
    case ElementKey::Images: printLine("images class"); return graphicsWithClass<VELM4Image>();
    // An empty list without an error, unlike a live-window key on an empty document, which answers
    // the lookup message.
    case ElementKey::GraphicWindows: return {};
    default: break;
    }
    // A live-window handle: the first graphic.
    if (graphics_.empty()) {
        if (reply)
            *reply = ScriptReply::error(kScriptInvalidIndex, QString::fromLatin1(info.lookupMessage));
        return {};
    }
    // The kind is read later by doWindowSetup() and openGraphWindow(). The active mark lets the
    // next change of a graphic's fill colour go straight to that window.
    graphicWindowClass = info.windowClass;
    graphicWindowClassActive = 1;
    // Covers a colour set before the window was addressed. Clearing the mark keeps the same colour
    // from being applied again at the next lookup.
    if (fillColorChanged) {
        refreshWindowColour(info.windowClass);
        fillColorChanged = 0;
    }
    return {graphics_.front()};
}

ScriptReply VELM4DrawDocument::setElements(ElementKey key, const std::vector<GraphicPtr>& list)
{
    // The lists for the other keys are picked out of the graphics by class, so there is nothing
    // separate to replace; the graphics as a whole can be set.
    if (key != ElementKey::Graphics)
        return ScriptReply::error(kScriptAccessNotAllowed,
                                  QStringLiteral("Setting '%1' key is not supported.")
                                      .arg(QString::fromLatin1(keyInfo(key).name)));
    setGraphics(list);
    return {};
}

ScriptReply VELM4DrawDocument::addInElements(ElementKey, const GraphicPtr& g)
{
    if (!g)
        return ScriptReply::error(kScriptUnknownCode);
    // The key plays no part: whatever list the graphic was added to, it goes to the end of the
    // graphics.
    insertGraphic(g, int(graphics_.size()));
    return {};
}

// Inserts before the element now at `index` of the key's list, by finding where that element
// stands in the graphics. The list is taken before the insertion, so the index refers to the state
// the script saw.
ScriptReply VELM4DrawDocument::insertInElements(ElementKey key, const GraphicPtr& g, int index)
{
    if (!g)
        return ScriptReply::error(kScriptUnknownCode);
    ScriptReply reply;
    const std::vector<GraphicPtr> list = elements(key, &reply);
    if (!reply.ok())
        return reply;
    // The elements() call above has just stored this key's window kind, which openGraphWindow()
    // reads; the two must stay in this order.
    if (keyInfo(key).windowClass) {
        printLine("insertInGraphicWindows");
        openGraphWindow();
    }
    // One past the end means append, and that is to the end of all graphics. With two rectangles
    // among five graphics, rectangle index 2 puts the new one at position 5, not right behind the
    // second rectangle.
    if (index == int(list.size()))
        return addInElements(key, g);
    int at = -1;
    reply = graphicsPositionAt(graphics_, list, key, index, at);
    if (!reply.ok())
        return reply;
    insertGraphic(g, at);
    return {};
}

ScriptReply VELM4DrawDocument::removeFromElementsAtIndex(ElementKey key, int index)
{
    int at = -1;
    // The index counts within the key's list while removal counts within all graphics, so it has
    // to be translated first.
    if (ScriptReply reply = elementPosition(*this, key, index, at); !reply.ok())
        return reply;
    removeGraphicAtIndex(at);
    return {};
}

ScriptReply VELM4DrawDocument::replaceInElements(ElementKey key, const GraphicPtr& g, int index)
{
    if (!g)
        return ScriptReply::error(kScriptUnknownCode);
    int at = -1;
    if (ScriptReply reply = elementPosition(*this, key, index, at); !reply.ok())
        return reply;
    // The position stays usable after the removal: if the last graphic was taken out, `at` equals
    // the new size and the insertion appends.
    removeGraphicAtIndex(at);
    insertGraphic(g, at);
    return {};
}

// No value means the specifier could not be evaluated; an empty list means it could and named
// nothing. Range and relative specifiers go through the index method below, which calls back here
// for their ends or base, so nested specifiers are resolved from the inside out.
std::optional<std::vector<GraphicPtr>> VELM4DrawDocument::evaluateSpecifier(const ScriptSpecifier& s)
{
    if (s.kind == ScriptSpecifier::Index) {
        ScriptReply reply;
        const std::vector<GraphicPtr> list = elements(s.key, &reply);
        if (!reply.ok() || s.index < 0 || s.index >= int(list.size()))
            return std::nullopt;
        return std::vector<GraphicPtr>{list[size_t(s.index)]};
    }
    // These indices count within the list of the specifier's key, not within the graphics, so they
    // are looked up in that same list.
    const auto indices = indicesOfObjectsByEvaluatingObjectSpecifier(s);
    if (!indices)
        return std::nullopt;
    const std::vector<GraphicPtr> list = elements(s.key);
    std::vector<GraphicPtr> out;
    for (int i : *indices)
        if (i >= 0 && i < int(list.size()))
            out.push_back(list[size_t(i)]);
    return out;
}

// Works in positions of the graphics, where elements of different classes can be compared, and
// turns the result back into indices of the key's own list. That is how a range of rectangles can
// run from a circle to a line.
std::optional<std::vector<int>> VELM4DrawDocument::indicesOfObjectsByEvaluatingObjectSpecifier(const ScriptSpecifier& s)
{
    // An index specifier is resolved by evaluateSpecifier() itself; having no value here tells the
    // caller so.
    if (s.kind == ScriptSpecifier::Index)
        return std::nullopt;
    // Any kind that is neither an index nor a range is handled as a relative specifier.
    const bool range = s.kind == ScriptSpecifier::Range;
    printLine(range ? "indicesOfObjectsByEvaluatingRangeSpecifier" : "indicesOfObjectsByEvaluatingRelativeSpecifier");
    if (!acceptedBySpecifiers(s.key) || s.key == ElementKey::GraphicWindows)
        return std::nullopt;
    const std::vector<GraphicPtr> keyList = elements(s.key);
    // Answers -1 where the graphic at that position is not of the asked class; the loops below use
    // this to skip it.
    auto keyPosition = [&](int graphicsPosition) { return position(keyList, graphics_[size_t(graphicsPosition)].get()); };
    // The graphics position of the first or last graphic a specifier names.
    auto graphicsPositionOf = [&](const ScriptSpecifier& part, bool last) -> std::optional<int> {
        if (!acceptedBySpecifiers(part.key))
            return std::nullopt;
        const auto found = evaluateSpecifier(part);
        if (!found || found->empty())
            return std::nullopt;
        // A part may name several graphics. Taking the first or the last of them makes a range
        // include the whole of its end part and a search start outside its base.
        const int p = position(graphics_, (last ? found->back() : found->front()).get());
        return p < 0 ? std::nullopt : std::optional<int>(p);
    };

    if (range) {
        // One missing end is allowed and stands for the first or last graphic; with both missing
        // there is no range to speak of.
        if (!s.start && !s.end)
            return std::nullopt;
        // Must come before the ends are evaluated: in an empty document they would find nothing
        // and turn this empty answer into a failure.
        if (graphics_.empty())
            return std::vector<int>{};
        if ((s.start && !acceptedBySpecifiers(s.start->key)) || (s.end && !acceptedBySpecifiers(s.end->key)))
            return std::nullopt;
        int from = 0, to = int(graphics_.size()) - 1;
        if (s.start) {
            const auto p = graphicsPositionOf(*s.start, false);
            if (!p)
                return std::nullopt;
            from = *p;
        }
        if (s.end) {
            const auto p = graphicsPositionOf(*s.end, true);
            if (!p)
                return std::nullopt;
            to = *p;
        }
        // Ends given back to front name the same range.
        if (from > to)
            std::swap(from, to);
        std::vector<int> out;
        // Take graphics rectangle A, circle B, rectangle C, line D, and the rectangles from the
        // circle to the line. Positions 1 to 3 are walked, B and D are skipped, and C gives index
        // 1, its place among the rectangles.
        for (int p = from; p <= to; ++p) {
            if (s.key == ElementKey::Graphics)
                out.push_back(p);
            else if (const int k = keyPosition(p); k >= 0)
                out.push_back(k);
        }
        return out;
    }

    if (!s.base || !acceptedBySpecifiers(s.base->key))
        return std::nullopt;
    if (graphics_.empty())
        return std::vector<int>{};
    // A search after the base starts from the last graphic it names, a search before it from the
    // first. A position other than After counts as before.
    const bool after = s.position == ScriptSpecifier::After;
    const auto basePosition = graphicsPositionOf(*s.base, after);
    if (!basePosition)
        return std::nullopt;
    const int step = after ? 1 : -1;
    // Walks away from the base and stops at the nearest element of the asked class. Among
    // rectangle A, circle B, rectangle C, line D, the rectangle before D is C, found at once; the
    // one before C is A, found after skipping B.
    for (int p = *basePosition + step; p >= 0 && p < int(graphics_.size()); p += step) {
        if (s.key == ElementKey::Graphics)
            return std::vector<int>{p};
        if (const int k = keyPosition(p); k >= 0)
            return std::vector<int>{k};
    }
    // Running off the end is a valid search that found nothing, so it answers an empty list, not a
    // failure.
    return std::vector<int>{};
}

// Collects what the specifiers name and, given an edge, lines it up. The collected graphics are
// answered in each case, moved or not, even when the edge code is unknown and the reply holds an
// error.
std::vector<GraphicPtr> VELM4DrawDocument::alignGraphics(
    const std::vector<std::shared_ptr<ScriptSpecifier>>& directParameter, std::optional<uint32_t> toEdge,
    ScriptReply* reply)
{
    if (reply)
        *reply = {};
    std::vector<GraphicPtr> collected;
    // A null specifier or one that cannot be evaluated is passed over and the rest still count. A
    // graphic named twice is collected twice, which does no harm: its target is worked out before
    // anything moves, so both entries carry the same rectangle.
    for (const auto& s : directParameter)
        if (s)
            if (const auto found = evaluateSpecifier(*s))
                collected.insert(collected.end(), found->begin(), found->end());
    if (!toEdge)
        return collected;
    const uint32_t edge = *toEdge;
    // The codes have four characters, hence the space in "top ". Checking them here lets the last
    // branch below stand for "verc" without a test.
    if (edge != fourCC("left") && edge != fourCC("righ") && edge != fourCC("top ") && edge != fourCC("bott") &&
        edge != fourCC("horc") && edge != fourCC("verc")) {
        if (reply)
            *reply = ScriptReply::error(kScriptUnknownCode);
        return collected;
    }
    // Against the graphics' own common bounds, so nothing leaves the canvas.
    const QRectF r = boundsForGraphics(collected);
    std::vector<GraphicPtr> moved;
    std::vector<QRectF> to;
    for (const GraphicPtr& g : collected) {
        // With common bounds from x 10 to 110 and a graphic 20 wide, "left" gives x 10, "righ" 110
        // - 20 = 90 and "horc" 10 + 50 - 10 = 50. One coordinate changes at most; the size is
        // kept.
        const QRectF b = g->bounds();
        double x = b.x(), y = b.y();
        if (edge == fourCC("left"))
            x = r.x();
        else if (edge == fourCC("righ"))
            x = r.x() + r.width() - b.width();
        else if (edge == fourCC("top "))
            y = r.y();
        else if (edge == fourCC("bott"))
            y = r.y() + r.height() - b.height();
        else if (edge == fourCC("horc"))
            x = r.x() + r.width() * 0.5 - b.width() * 0.5;
        else
            y = r.y() + r.height() * 0.5 - b.height() * 0.5;
        // Graphics already in place are left out, so aligning what is aligned makes no change at
        // all.
        if (x != b.x() || y != b.y()) {
            moved.push_back(g);
            to.push_back(QRectF(x, y, b.width(), b.height()));
        }
    }
    // The moves run inside a single changeWithinNote() call, as one change to the note rather than
    // one per graphic.
    if (!moved.empty())
        changeWithinNote(moved, QStringLiteral("The graphics were not aligned."), [&] {
            for (std::size_t i = 0; i < moved.size(); ++i)
                moved[i]->setBounds(to[i]);
        });
    return collected;
}

} // namespace studio
