/*
 * Holds what drawn shapes have in common: bounds, fill and stroke, with undo, saving, loading,
 * drawing, handles and mouse creation. A change passes through a setter, which registers its
 * inverse with the document's undo manager, counts the change and has the document redraw. While
 * bounds are being manipulated they change silently, and the end of the manipulation turns the
 * whole drag into one step. Loading applies values in an order that matters, because colour and
 * width setters also switch fill and stroke on or off. Values in a file that the reader does not
 * take up are kept aside and put back on saving. Several setters also feed shared variables that
 * steer the graph windows.
 */
#include "NQSketch/DocumentModel/VELM4Graphic.h"

#include "NQSketch/DocumentModel/GraphicValues.h"
#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "platform/appkit/UndoManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/graphs/NQ2DBarGraphController.h"
#include "studio/graphs/NQRawwaveGraphController.h"
#include "studio/shell/SetDisplay.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace studio {

using platform::foundation::NotificationCenter;
using platform::foundation::PropertyList;

// Rounds origin and size separately, so the size does not depend on the position: x 10.5 with
// width 6 becomes 11 with width 6.
QRectF VELM4GraphicHost::centerScanRect(const QRectF& r) const
{
    return QRectF(std::round(r.x()), std::round(r.y()), std::round(r.width()), std::round(r.height()));
}

std::atomic<std::uint64_t> VELM4Graphic::changes_{1};

VELM4Graphic::~VELM4Graphic() = default;

void VELM4Graphic::init()
{
    setBounds(QRectF(0, 0, 1, 1));
    setFillColor(QColor(Qt::white));
    // Has to follow the fill colour, since setting a valid colour switches the fill on. A new
    // graphic has white ready but is not filled.
    setDrawsFill(false);
    setStrokeColor(QColor(Qt::black));
    setDrawsStroke(true);
    setStrokeLineWidth(1.0f);
}

// Each draws flag is set after the colour and width that would override it: a valid colour
// switches its flag on, and so does a width of zero or more. Bounds are not handed over here.
void VELM4Graphic::copyAttributesTo(VELM4Graphic& g) const
{
    g.setFillColor(fillColor_);
    g.setDrawsFill(drawsFill_);
    g.setStrokeColor(strokeColor_);
    g.setStrokeLineWidth(lineWidth_);
    g.setDrawsStroke(drawsStroke_);
    g.notRead_ = notRead_;
}

// Answers null if no graphic can be made for this type, so callers have to check.
GraphicPtr VELM4Graphic::copy() const
{
    GraphicPtr g = graphicOfClass(graphicType());
    if (g)
        copyAttributesTo(*g);
    return g;
}

platform::appkit::UndoManager* VELM4Graphic::undoManager() const
{
    return document_ ? &document_->undoManager() : nullptr;
}

// Registers the inverse of a change that is about to be made. Without a document, or while no
// shared pointer owns the graphic yet, nothing is registered and the change simply goes ahead.
void VELM4Graphic::registerUndoFunction(std::function<void(VELM4Graphic&)> inverse, std::size_t bytes)
{
    auto* um = undoManager();
    if (!um)
        return;
    std::shared_ptr<VELM4Graphic> self = weak_from_this().lock();
    if (!self)
        return;
    // The step holds a strong reference, so a graphic removed from the document still exists when
    // the step is undone. The byte count tells the undo manager how much the step keeps alive.
    um->registerUndo([self, inverse] { inverse(*self); }, platform::appkit::UndoManager::kActionBytes + bytes);
}

void VELM4Graphic::didChange()
{
    didChangeUnseen(true);
}

// Counts and announces the change even when no redraw is asked for; the redraw also needs a
// document. ownChanges_ is compared later to tell whether kept file values are still up to date.
void VELM4Graphic::didChangeUnseen(bool redraw)
{
    ++ownChanges_;
    if (redraw && document_)
        document_->invalidateGraphic(this);
    NotificationCenter::defaultCenter().postNotificationName("VELM4GraphicDidChange");
    moveByX = 1;
}

// Equal bounds return at once, so setting the same place leaves no undo step. Undo calls this
// setter again with the old rectangle, which registers the way forward in turn.
void VELM4Graphic::setBounds(const QRectF& r)
{
    if (r == bounds_)
        return;
    countChange();
    ++ownChanges_;
    // During a drag the bounds follow the mouse without undo, redraw or notification;
    // stopBoundsManipulation() makes up for that at the end.
    if (manipulating_) {
        bounds_ = r;
        return;
    }
    const QRectF old = bounds_;
    registerUndo([old](VELM4Graphic& g) { g.setBounds(old); });
    // Called once with the old bounds still in place and once with the new ones, so that both the
    // area left and the area entered are redrawn.
    didChange();
    bounds_ = r;
    didChange();
}

// Not a plain getter: during a manipulation it may post a notification. Methods of this class that
// just need the rectangle read bounds_ directly.
QRectF VELM4Graphic::bounds() const
{
    if (manipulating_ && AlwaysUpdateBSX == 0)
        NotificationCenter::defaultCenter().postNotificationName("WaterfallBSupdate");
    return bounds_;
}

void VELM4Graphic::setDrawsFill(bool on)
{
    if (on == drawsFill_)
        return;
    registerUndo([old = drawsFill_](VELM4Graphic& g) { g.setDrawsFill(old); });
    drawsFill_ = on;
    didChange();
}

void VELM4Graphic::setFillColor(const QColor& c)
{
    if (c != fillColor_ || c.isValid() != fillColor_.isValid()) {
        registerUndo([old = fillColor_](VELM4Graphic& g) { g.setFillColor(old); });
        fillColor_ = c;
        // Colour and window can be set in either order. If no window is addressed yet, this mark
        // and windowColor leave the colour for elements() to pick up; if one is, the switch below
        // passes it on at once.
        fillColorChanged = 1;
        windowColor = c;
        if (graphicWindowClassActive) {
            auto& links = sketchWindowLinks();
            switch (graphicWindowClass) {
            case 1: NQRawwaveGraphController::sharedNQRawwaveGraphController().setWindowColorValue(c); break;
            case 2: NQ2DBarGraphController::sharedNQ2DBarGraphController().setWindowColorValue(c); break;
            case 3:
            case 4:
                if (links.setWaterfallWindowColorValue)
                    links.setWaterfallWindowColorValue(graphicWindowClass, c);
                break;
            }
            // One address serves for one colour; the next colour goes to a window when one has
            // been addressed again.
            graphicWindowClassActive = 0;
        }
        didChange();
    }
    // Outside the comparison on purpose of effect: giving the colour a graphic already has still
    // switches its fill on, and an invalid colour switches it off.
    setDrawsFill(fillColor_.isValid());
}

void VELM4Graphic::setDrawsStroke(bool on)
{
    if (on == drawsStroke_)
        return;
    registerUndo([old = drawsStroke_](VELM4Graphic& g) { g.setDrawsStroke(old); });
    countChange();
    drawsStroke_ = on;
    didChange();
}

void VELM4Graphic::setStrokeColor(const QColor& c)
{
    if (c != strokeColor_ || c.isValid() != strokeColor_.isValid()) {
        registerUndo([old = strokeColor_](VELM4Graphic& g) { g.setStrokeColor(old); });
        strokeColor_ = c;
        didChange();
    }
    // As with the fill, the validity of the colour decides the flag, whether or not the colour
    // changed. A caller wanting a colour without a stroke must clear the flag afterwards.
    setDrawsStroke(strokeColor_.isValid());
}

void VELM4Graphic::setStrokeLineWidth(float w)
{
    // A negative width means no stroke and is stored as 0; a width of 0 is a hairline that is
    // drawn. Not-a-number fails the comparison and counts as negative. Anything above the maximum
    // is cut down to it.
    const bool on = w >= 0;
    const float stored = on ? std::min(w, float(kMaxStrokeLineWidth)) : 0.0f;
    if (stored != lineWidth_) {
        registerUndo([old = lineWidth_](VELM4Graphic& g) { g.setStrokeLineWidth(old); });
        countChange();
        lineWidth_ = stored;
        didChange();
    }
    setDrawsStroke(on);
}

void VELM4Graphic::startBoundsManipulation()
{
    manipulating_ = true;
    // Kept so that the end of the drag can register one undo step back to where it began.
    origBounds_ = bounds_;
    moveByX = 1;
}

void VELM4Graphic::stopBoundsManipulation()
{
    if (!manipulating_)
        return;
    // Has to be cleared before setBounds() is called below, which would otherwise take the silent
    // path.
    manipulating_ = false;
    if (bounds_ != origBounds_) {
        const QRectF final = bounds_;
        countChange();
        // Puts the starting bounds back without telling anyone, then sets the final ones the
        // normal way. The undo step thus leads from the end of the drag straight to its start, and
        // both areas are redrawn.
        bounds_ = origBounds_;
        setBounds(final);
    }
}

void VELM4Graphic::moveBy(QPointF d)
{
    setBounds(bounds_.translated(d));
    moveByX = 1;
}

void VELM4Graphic::moveGraphicsBy(std::vector<GraphicPtr> graphics, QPointF d)
{
    std::vector<QRectF> placed;
    placed.reserve(graphics.size());
    // A null graphic gets an empty rectangle to keep the two lists in step; placeGraphics() skips
    // it.
    for (const GraphicPtr& g : graphics)
        placed.push_back(g ? g->bounds_.translated(d) : QRectF());
    placeGraphics(std::move(graphics), placed);
}

// Moves many graphics with one undo step and one notification instead of one for each. The two
// lists are matched by position, and entries beyond the shorter one are ignored.
void VELM4Graphic::placeGraphics(std::vector<GraphicPtr> graphics, const std::vector<QRectF>& placed)
{
    // Graphics of one document that it holds move together; any other (being
    // dragged, of another document or none) moves as it would alone.
    VELM4DrawDocument* doc = nullptr;
    std::vector<char> together(graphics.size(), 0);
    std::size_t count = 0;
    std::vector<QRectF> was;
    was.reserve(graphics.size());
    // A few far apart are redrawn each where it is; many, in one rectangle.
    constexpr std::size_t kSeparateAreas = 16;
    std::vector<QRectF> areas;
    QRectF area;
    for (std::size_t i = 0; i < graphics.size() && i < placed.size(); ++i) {
        VELM4Graphic* g = graphics[i].get();
        if (!g || placed[i] == g->bounds_)
            continue;
        // The first graphic that really moves decides which document the common step belongs to.
        if (!doc)
            doc = g->document_;
        // The common path is for pure moves. A changed size, a drag in progress, or a graphic the
        // document does not hold goes through setBounds() with its own bookkeeping.
        if (g->manipulating_ || !doc || g->document_ != doc || placed[i].size() != g->bounds_.size() ||
            !doc->containsGraphic(g)) {
            g->setBounds(placed[i]);
            continue;
        }
        const QRectF before = g->drawingBounds();
        countChange();
        ++g->ownChanges_;
        was.push_back(g->bounds_);
        g->bounds_ = placed[i];
        const QRectF after = g->drawingBounds();
        // Three moved graphics give six areas, old and new for each. Past sixteen graphics the
        // single areas are no longer added, and the union, which is kept up throughout, is used
        // instead.
        if (count < kSeparateAreas) {
            areas.push_back(before);
            areas.push_back(after);
        }
        area |= before;
        area |= after;
        together[i] = 1;
        ++count;
    }
    if (count == 0)
        return;
    // The undo step keeps the graphics it moves; when that is all of them,
    // the very list given (thousands of references not copied again).
    std::vector<GraphicPtr> moved;
    if (count == graphics.size()) {
        moved = std::move(graphics);
    } else {
        moved.reserve(count);
        for (std::size_t i = 0; i < graphics.size(); ++i)
            if (together[i])
                moved.push_back(graphics[i]);
    }
    // Measured before the lists are moved into the undo step, as afterwards their capacity would
    // say nothing.
    const std::size_t bytes = platform::appkit::UndoManager::kActionBytes + moved.capacity() * sizeof(GraphicPtr) +
                              was.capacity() * sizeof(QRectF);
    // `was` holds the old rectangles in the order of `moved`. Undoing calls placeGraphics() with
    // them, which registers the opposite move, so redo works the same way.
    doc->undoManager().registerUndo(
        [moved = std::move(moved), was = std::move(was)] { placeGraphics(moved, was); }, bytes);
    if (count <= kSeparateAreas) {
        for (const QRectF& r : areas)
            doc->invalidateRect(r);
    } else {
        doc->invalidateRect(area);
    }
    NotificationCenter::defaultCenter().postNotificationName("VELM4GraphicDidChange");
    moveByX = 1;
}

// Mirrors a knob number. Horizontally 1 and 3, 4 and 5, 6 and 8 trade places; vertically 1 and 6,
// 2 and 7, 3 and 8. The middle knobs of the mirrored direction map to themselves, and numbers
// outside 0 to 8 come back unchanged.
int VELM4Graphic::flipKnob(int knob, bool horizontal)
{
    static const int horiz[9] = {0, 3, 2, 1, 5, 4, 8, 7, 6};
    static const int vert[9] = {0, 6, 7, 8, 4, 5, 1, 2, 3};
    if (knob < 0 || knob > 8)
        return knob;
    return horizontal ? horiz[knob] : vert[knob];
}

// Moves the edges that belong to the knob and answers the knob now under the mouse. That can be
// another one once an edge is dragged across its opposite, so the caller has to pass the answer to
// the next call.
int VELM4Graphic::resizeByMovingKnob(int knob, QPointF p)
{
    moveByX = 1;
    double x = bounds_.x(), y = bounds_.y(), w = bounds_.width(), h = bounds_.height();
    if (knob == UpperLeftKnob || knob == MiddleLeftKnob || knob == LowerLeftKnob) {
        w = x + w - p.x();
        x = p.x();
    } else if (knob == UpperRightKnob || knob == MiddleRightKnob || knob == LowerRightKnob) {
        w = p.x() - x;
    }
    // Keeps the width positive. With x 10 and width 20, a right knob dragged to 4 gives width -6;
    // it becomes a left knob, with width 6 and x 10 - 6 = 4, and the shape itself is mirrored.
    if (w < 0) {
        knob = flipKnob(knob, true);
        w = -w;
        x -= w;
        flipHorizontally();
    }
    // The knob may have been swapped above, but a horizontal swap keeps it in its row, so testing
    // the new one is right.
    if (knob == UpperLeftKnob || knob == UpperMiddleKnob || knob == UpperRightKnob) {
        h = y + h - p.y();
        y = p.y();
    } else if (knob == LowerLeftKnob || knob == LowerMiddleKnob || knob == LowerRightKnob) {
        h = p.y() - y;
    }
    if (h < 0) {
        knob = flipKnob(knob, false);
        h = -h;
        y -= h;
        flipVertically();
    }
    // A single call for both directions, so outside a manipulation the resize makes one undo step.
    setBounds(QRectF(x, y, w, h));
    return knob;
}

// Keeps apart a missing key and one that says no, which callers need in order to leave a default
// alone. Only the exact text "YES" is true.
bool VELM4Graphic::yes(const PropertyList::Dictionary& d, const char* key, bool* present)
{
    auto it = d.find(key);
    *present = it != d.end();
    return *present && it->second.text() && *it->second.text() == "YES";
}

PropertyList::Dictionary VELM4Graphic::propertyListRepresentation() const
{
    PropertyList::Dictionary d;
    QString cls = graphicType();
    // The stored class name goes without the prefix, so a type "VELM4Circle" would be written as
    // "Circle".
    if (cls.startsWith(QLatin1String("VELM4")))
        cls = cls.mid(5);
    d["Class"] = PropertyList(cls.toStdString());
    d["Bounds"] = PropertyList(rectText(bounds_));
    d["DrawsFill"] = PropertyList(drawsFill() ? "YES" : "NO");
    // An invalid colour is expressed by leaving the key out.
    if (fillColor_.isValid())
        d["FillColor"] = colorValue(fillColor_);
    d["DrawsStroke"] = PropertyList(drawsStroke() ? "YES" : "NO");
    if (strokeColor_.isValid())
        d["StrokeColor"] = colorValue(strokeColor_);
    d["StrokeLineWidth"] = PropertyList(numberText(lineWidth_, 2));
    return d;
}

namespace {

// Whether two dictionaries hold the same but for one key.
bool sameBut(const PropertyList::Dictionary& a, const PropertyList::Dictionary& b, const std::string& key)
{
    return sameDictionaryBut(a, b, [&key](const std::string& k) { return k == key; });
}

} // namespace

// Compares what was read with what this graphic would write, and keeps the difference for the next
// save. Two shortcuts save work and memory on large notes: a repeat of the previous graphic reuses
// its result, and an equal result is shared.
void VELM4Graphic::keepWhatWasNotRead(const PropertyList::Dictionary& read, GraphicLoadReport* report)
{
    // The graphics of a note are often alike but for their place: a graphic
    // of the kind just kept, read from the same values but its bounds (read
    // back as they stand, both), keeps what that one kept, found without
    // making and comparing what the writer makes of it.
    struct LastKept {
        std::uint64_t report = 0;
        QString kind;
        PropertyList::Dictionary read;
        std::shared_ptr<const KeptValues> kept;
    };
    // One memory per thread. The serial of the report is part of the match, so a result from one
    // load is not reused in another.
    thread_local LastKept lastKept;
    static const std::string kBounds = "Bounds";
    // Bounds are the one key the shortcut ignores, so it has to be certain that they were read
    // exactly as they would be written; otherwise their difference would be lost.
    const auto boundsReadBack = [&] {
        const auto b = read.find(kBounds);
        return b != read.end() && b->second.text() && *b->second.text() == rectText(bounds_);
    };
    const bool alike = report && !keyReadWhole() && boundsReadBack();
    // Remembers the state the kept values belong to; storedRepresentationWritten() compares
    // against it.
    keptAt_ = ownChanges_;
    if (alike && lastKept.report == report->serial && lastKept.kind == graphicType() && sameBut(read, lastKept.read, kBounds)) {
        notRead_ = lastKept.kept;
        return;
    }
    // What is left of the budget for the whole load. The inner minimum keeps the subtraction from
    // wrapping below zero once the budget is used up.
    std::size_t room = kMaxKeptValueBytes - std::min(kMaxKeptValueBytes, report ? report->keptBytes : 0);
    const std::size_t before = room;
    QStringList tooLarge;
    const PropertyList::Dictionary written = representationToCompare();
    notRead_ = KeptValues::between(read, written, keyReadWhole(), &room, &tooLarge, keyReadAsWritten(read, written));
    // Graphics of one note often keep the same (a writer's own number
    // format): they share what they keep, which then costs nothing more.
    static std::shared_ptr<const KeptValues> last;
    if (notRead_ && last && *notRead_ == *last) {
        notRead_ = last;
        // Sharing an existing set takes no further memory, so the room is given back and nothing
        // is charged to the report.
        room = before;
    } else if (notRead_) {
        last = notRead_;
    }
    // A result is remembered only if it would hold for the next graphic too: nothing was dropped
    // for size, and the bounds, which may differ there, are not among the kept values. Otherwise
    // the memory is cleared.
    if (alike && tooLarge.isEmpty() && (!notRead_ || !notRead_->keeps(kBounds)))
        lastKept = {report->serial, graphicType(), read, notRead_};
    else
        lastKept = {};
    if (report) {
        for (qsizetype i = 0; i < tooLarge.size(); ++i)
            report->leftOut << QStringLiteral("a value of %1 beyond the %2 MB a note keeps of what no reader reads")
                                   .arg(keptWhere())
                                   .arg(kMaxKeptValueBytes >> 20);
        // Charges what this graphic used up; zero when the set was shared.
        report->keptBytes += before - room;
    }
}

PropertyList::Dictionary VELM4Graphic::representationToCompare() const
{
    comparingWithRead_ = true;
    PropertyList::Dictionary d = propertyListRepresentation();
    comparingWithRead_ = false;
    return d;
}

QString VELM4Graphic::keptWhere() const
{
    QString kind = graphicType();
    if (kind.startsWith(QLatin1String("VELM4")))
        kind = kind.mid(5);
    return QStringLiteral("a %1").arg(kind);
}

// The form that goes into the file: the current values first, then the kept ones restored into
// them. `lost` may be null if the caller does not want to hear of values that could not be put
// back.
PropertyList::Dictionary VELM4Graphic::storedRepresentation(QStringList* lost) const
{
    PropertyList::Dictionary d = propertyListRepresentation();
    if (notRead_)
        notRead_->restoreInto(d, lost, keptWhere());
    return d;
}

QStringList VELM4Graphic::valuesNoReaderReads() const
{
    QStringList out;
    if (notRead_)
        notRead_->nameAll(out, QStringLiteral("a deleted %1").arg(keptWhere().mid(2)));
    return out;
}

// Brings the kept values into line with what has just been saved, after the graphic was changed.
void VELM4Graphic::storedRepresentationWritten()
{
    // Unchanged since it was found, what it keeps is what the file holds
    // now: found again, it would come out the same.
    if (!notRead_ || keptAt_ == ownChanges_)
        return;
    keptAt_ = ownChanges_;
    // Repeats on the current values what loading did: the saved form is rebuilt with the kept
    // values in it and compared with the plain one. What still differs is kept from here on.
    const PropertyList::Dictionary now = representationToCompare();
    PropertyList::Dictionary stored = now;
    notRead_->restoreInto(stored, nullptr, QString());
    notRead_ = KeptValues::between(stored, now, keyReadWhole(), nullptr, nullptr, keyReadAsWritten(stored, now));
}

// Applies a stored dictionary through the normal setters. Colours and width come before the flags
// they would override. A colour that cannot be read is counted and the old one stays; bounds that
// cannot be read, or a line too wide, end the loading early with an entry in the report.
void VELM4Graphic::loadPropertyListRepresentation(const PropertyList::Dictionary& d, GraphicLoadReport* report)
{
    auto text = [&](const char* key) -> const std::string* {
        auto it = d.find(key);
        return it == d.end() ? nullptr : it->second.text();
    };
    auto undecoded = [&] {
        if (report)
            ++report->undecodedValues;
    };
    // Bounds that do not read would be saved at the default place, losing
    // what the file said: such a graphic is left out. None given: the default.
    if (auto it = d.find("Bounds"); it != d.end()) {
        const std::optional<QRectF> bounds = it->second.text() ? rectFromText(*it->second.text()) : std::nullopt;
        if (!bounds) {
            if (report)
                report->leftOut << QStringLiteral("a graphic whose bounds could not be read");
            return;
        }
        setBounds(*bounds);
    }
    if (auto it = d.find("FillColor"); it != d.end()) {
        if (auto c = colorFromValue(it->second))
            setFillColor(*c);
        else
            undecoded();
    }
    bool present = false;
    const bool fill = yes(d, "DrawsFill", &present);
    // Without the key, the flag stays as the fill colour above left it: on after a valid colour,
    // unchanged if none was read.
    if (present)
        setDrawsFill(fill);
    if (auto it = d.find("StrokeColor"); it != d.end()) {
        if (auto c = colorFromValue(it->second))
            setStrokeColor(*c);
        else
            undecoded();
    }
    if (const std::string* w = text("StrokeLineWidth"))
        if (auto v = finiteNumber(*w)) {
            // setStrokeLineWidth() would cut the width down without a word, and the next save
            // would then store the smaller one; such a graphic is reported and loading stops
            // instead.
            if (*v > kMaxStrokeLineWidth) {
                if (report)
                    report->leftOut << QStringLiteral("a graphic with a line %1 points wide").arg(double(*v), 0, 'f', 0);
                return;
            }
            setStrokeLineWidth(*v);
        }
    // Read last because a width of zero or more switches the stroke on. A graphic stored with
    // width 2 and "NO" would otherwise come back with a visible line.
    const bool stroke = yes(d, "DrawsStroke", &present);
    if (present)
        setDrawsStroke(stroke);
}

QString VELM4Graphic::description() const
{
    return QString::fromStdString(platform::foundation::propertyListText(PropertyList(propertyListRepresentation())));
}

QRectF VELM4Graphic::drawingBounds() const
{
    const double d = (drawsStroke() ? std::max(lineWidth_ * 0.5 + 1.0, 3.0) : 3.0) + 1.0;
    return bounds_.adjusted(-d, -d, d, d);
}

QString VELM4Graphic::beyondDrawingLimits() const
{
    return beyondDrawingLimits(storedBounds());
}

QString VELM4Graphic::beyondDrawingLimits(const QRectF& b)
{
    // Written as a negated "within" so that not-a-number, which fails any comparison, counts as
    // beyond the limit.
    const auto beyond = [](double v) { return !(std::abs(v) <= kMaxGraphicCoordinate); };
    if (beyond(b.x()) || beyond(b.y()) || beyond(b.width()) || beyond(b.height()))
        return QStringLiteral("a graphic with bounds of %1 x %2 points at %3, %4")
            .arg(b.width(), 0, 'g', 7)
            .arg(b.height(), 0, 'g', 7)
            .arg(b.x(), 0, 'g', 7)
            .arg(b.y(), 0, 'g', 7);
    return {};
}

namespace {

// The part of the view, or else of the painter's device, it can draw on, in
// its own coordinates. A widget's painter may be redirected into its window's
// backing store: that offset is no part of the widget's own coordinates, so
// it is left out.
QRectF drawableArea(const QPainter& p, const VELM4GraphicHost* view)
{
    QRectF area = view ? view->drawableArea() : QRectF();
    if (area.isNull())
        if (const QPaintDevice* d = p.device())
            area = p.combinedTransform().inverted().mapRect(QRectF(0, 0, d->width(), d->height()));
    // Clipping narrows the area further, so an outline is cut to what this painting can touch.
    if (p.hasClipping())
        area = area.intersected(p.clipBoundingRect());
    return area;
}

// Rasterizing costs what the whole outline spans, seen or not: an outline
// reaching past what can be drawn is cut to it first.
bool outlineIsCut(const QPainterPath& path, double reach, const QRectF& area)
{
    return VELM4Graphic::outlineReachesPast(path.boundingRect().adjusted(-reach, -reach, reach, reach), area);
}

} // namespace

bool VELM4Graphic::outlineReachesPast(const QRectF& reach, const QRectF& area)
{
    // The margin of 2 matches the rectangle drawInView() cuts to, so the edge made by cutting lies
    // outside the visible area.
    return !area.adjusted(-2, -2, 2, 2).contains(reach);
}

QRectF VELM4Graphic::outlineReach(bool* curved) const
{
    const auto path = bezierPath();
    // Reports whether the outline has any curve, stopping at the first one. Without a path the
    // answer is false.
    if (curved) {
        *curved = false;
        for (int i = 0; path && i < path->elementCount() && !*curved; ++i)
            *curved = path->elementAt(i).type == QPainterPath::CurveToElement;
    }
    if (!path)
        return {};
    // The whole line width is added on each side, more than the half that a straight edge covers,
    // which leaves some room at the corners. An undrawn stroke adds nothing.
    const double reach = drawsStroke() && strokeColor_.isValid() ? lineWidth_ : 0.0;
    return path->boundingRect().adjusted(-reach, -reach, reach, reach);
}

bool VELM4Graphic::outlineIsCutTo(const QRectF& area, bool* curved) const
{
    const QRectF reach = outlineReach(curved);
    // A graphic without a path has a null reach and counts as not cut.
    return !reach.isNull() && outlineReachesPast(reach, area);
}

// Paints the fill, then the stroke over it, since half of the line lies inside the shape, and the
// handles on top. An outline that fits the area is painted as it is; a larger one is cut first.
void VELM4Graphic::drawInView(QPainter& p, VELM4GraphicHost* view, bool isSelected)
{
    if (auto path = bezierPath()) {
        const bool fill = drawsFill() && fillColor_.isValid();
        const bool stroke = drawsStroke() && strokeColor_.isValid();
        QPen pen(strokeColor_, lineWidth_);
        // The line width scales with the view like the shape itself.
        pen.setCosmetic(false);
        const QRectF area = drawableArea(p, view);
        const bool inside = !outlineIsCut(*path, stroke ? lineWidth_ : 0.0, area);
        QPainterPath cut;
        if (!inside)
            cut.addRect(area.adjusted(-2, -2, 2, 2));
        if (fill)
            p.fillPath(inside ? *path : path->intersected(cut), fillColor_);
        // A wide line that reaches too far is turned into the shape it covers, cut to the area and
        // filled with the stroke colour. Cutting the path first would draw lines along the cut.
        if (stroke) {
            if (inside || lineWidth_ <= 0) // a hairline is cut to the device as it is drawn
                p.strokePath(*path, pen);
            else
                p.fillPath(QPainterPathStroker(pen).createStroke(*path).intersected(cut), strokeColor_);
        }
    }
    if (isSelected)
        drawHandlesInView(p, view);
}

// Knobs 1 to 3 lie along y from left to right, 4 and 5 at the sides at half height, 6 to 8 along y
// + h. Any other number gives the origin. The tables in flipKnob() rely on this numbering.
QPointF VELM4Graphic::knobPoint(const QRectF& b, int knob)
{
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    switch (knob) {
    case 1: return {x, y};
    case 2: return {x + w * 0.5, y};
    case 3: return {x + w, y};
    case 4: return {x, y + h * 0.5};
    case 5: return {x + w, y + h * 0.5};
    case 6: return {x, y + h};
    case 7: return {x + w * 0.5, y + h};
    case 8: return {x + w, y + h};
    default: return {x, y};
    }
}

namespace {

// Runs from 2 before the point to 4 past it. The highlight is drawn one to the left and up, so the
// visible square goes from -3 to +3, centred on the knob. The view, if there is one, moves it onto
// whole pixels.
QRectF handleRect(QPointF at, VELM4GraphicHost* view)
{
    const QRectF r(at.x() - 2, at.y() - 2, 6, 6);
    return view ? view->centerScanRect(r) : r;
}

void drawHandle(QPainter& p, const QRectF& r, const QColor& shadow, const QColor& highlight)
{
    // The highlight covers the shadow but for a strip one wide at the right and the bottom.
    p.fillRect(r, shadow);
    p.fillRect(r.translated(-1, -1), highlight);
}

bool onWholePixels(const QRectF& r)
{
    return r.x() == std::floor(r.x()) && r.y() == std::floor(r.y()) && r.width() == std::floor(r.width()) &&
           r.height() == std::floor(r.height());
}

// Squares on whole pixels under a painter that moves by whole pixels cover
// each pixel wholly or not at all: filled without antialiasing they are the
// same pixels, many times faster.
bool pixelExact(const QPainter& p)
{
    // A scaled or rotated painter fails the test, as does a shift by part of a pixel.
    const QTransform t = p.deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

} // namespace

void VELM4Graphic::drawHandleAtPoint(QPainter& p, QPointF at, VELM4GraphicHost* view) const
{
    const QPalette pal = QGuiApplication::palette();
    drawHandle(p, handleRect(at, view), pal.color(QPalette::Shadow), pal.color(QPalette::Highlight));
}

void VELM4Graphic::drawHandlesInView(QPainter& p, VELM4GraphicHost* view) const
{
    // The palette once for all eight: with everything selected it is asked
    // for every knob of thousands.
    const QPalette pal = QGuiApplication::palette();
    const QColor shadow = pal.color(QPalette::Shadow), highlight = pal.color(QPalette::Highlight);
    // Bit k stands for knob k, so bit 0 is not used; handleRects() and knobUnderPoint() read the
    // mask the same way.
    const unsigned mask = knobMask();
    QRectF rects[8];
    int n = 0;
    // One square off the pixel grid is enough to leave antialiasing on for all of them.
    bool whole = pixelExact(p);
    for (int k = 1; k <= 8; ++k)
        if (mask & (1u << k)) {
            rects[n] = handleRect(knobPoint(bounds_, k), view);
            whole = whole && onWholePixels(rects[n]);
            ++n;
        }
    const bool antialiased = p.testRenderHint(QPainter::Antialiasing);
    if (whole && antialiased)
        p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < n; ++i)
        drawHandle(p, rects[i], shadow, highlight);
    // Restored just when it was switched off above, so the painter leaves as it came.
    if (whole && antialiased)
        p.setRenderHint(QPainter::Antialiasing, true);
}

// Two rectangles for each handle, the shadow and the highlight shifted as in drawHandle(), so the
// list covers what is really painted.
std::vector<QRectF> VELM4Graphic::handleRects(VELM4GraphicHost* view) const
{
    std::vector<QRectF> out;
    const unsigned mask = knobMask();
    for (int k = 1; k <= 8; ++k)
        if (mask & (1u << k)) {
            const QRectF r = handleRect(knobPoint(bounds_, k), view);
            out.push_back(r);
            out.push_back(r.translated(-1, -1));
        }
    return out;
}

// Tests a square of 6 around each knob, where the highlight is drawn. The right and bottom edges
// do not belong to it. On a small graphic the squares overlap, and the lowest knob number wins.
int VELM4Graphic::knobUnderPoint(QPointF p) const
{
    const unsigned mask = knobMask();
    for (int k = 1; k <= 8; ++k) {
        if (!(mask & (1u << k)))
            continue;
        const QPointF c = knobPoint(bounds_, k);
        const QRectF square(c.x() - 3, c.y() - 3, 6, 6);
        if (p.x() >= square.left() && p.x() < square.right() && p.y() >= square.top() && p.y() < square.bottom())
            return k;
    }
    return NoKnob;
}

bool VELM4Graphic::hitTest(QPointF p, bool isSelected) const
{
    // Handles stick out of the outline, so they are tested first, and just on a selected graphic,
    // where they are shown.
    if (isSelected && knobUnderPoint(p) != NoKnob)
        return true;
    if (auto path = bezierPath())
        return path->contains(p);
    return bounds_.contains(p);
}

QCursor VELM4Graphic::creationCursor()
{
    // Loaded once, at the first call. If the picture is missing, the system's cross takes its
    // place; otherwise the hot spot is the middle of the picture.
    static const QCursor cursor = [] {
        QPixmap cross(QStringLiteral(":/velmstudio/Cross.png"));
        if (cross.isNull())
            return QCursor(Qt::CrossCursor);
        return QCursor(cross, cross.width() / 2, cross.height() / 2);
    }();
    return cursor;
}

void VELM4Graphic::snapToGrid(QPointF& p, VELM4GraphicHost* view)
{
    if (!view || !view->snapsToGrid())
        return;
    // A spacing below 1 would divide by zero.
    const double s = std::max(1.0, double(view->gridSpacing()));
    // Goes to the nearest grid line, halves upward: with a spacing of 8, 13 gives floor(1.625 +
    // 0.5) * 8 = 16, 12 gives 16 too, and 11 gives 8.
    p = QPointF(std::floor(p.x() / s + 0.5) * s, std::floor(p.y() / s + 0.5) * s);
}

void VELM4Graphic::beginCreation(QPointF p, VELM4GraphicHost* view)
{
    // Comes before setBounds(), so the first rectangle and the ones during the drag leave no undo
    // steps.
    startBoundsManipulation();
    snapToGrid(p, view);
    setBounds(QRectF(p.x(), p.y(), 0, 0));
    if (view && view->rulersVisible())
        view->beginEchoingMoveToRulers(bounds_);
    // The start point stays put as the upper left corner and the mouse drags the one opposite.
    creationKnob_ = LowerRightKnob;
}

void VELM4Graphic::continueCreation(QPointF p, VELM4GraphicHost* view)
{
    snapToGrid(p, view);
    // Asked for before and after the resize, because setBounds() does not redraw during a
    // manipulation; the first call clears the old outline.
    if (view)
        view->setNeedsDisplayInRect(drawingBounds());
    // The knob changes when the drag crosses the start point, so the answer is kept for the next
    // move.
    creationKnob_ = resizeByMovingKnob(creationKnob_, p);
    if (view) {
        view->setNeedsDisplayInRect(drawingBounds());
        if (view->rulersVisible())
            view->continueEchoingMoveToRulers(bounds_);
    }
}

// Answers whether the drag made something: false for a plain click without extent, true as soon as
// one side is above zero, so a level line counts.
bool VELM4Graphic::endCreation(VELM4GraphicHost* view)
{
    if (view && view->rulersVisible())
        view->stopEchoingMoveToRulers();
    stopBoundsManipulation();
    creationKnob_ = NoKnob;
    return bounds_.width() > 0 || bounds_.height() > 0;
}

// A graphic its document holds is changed through changeWithinNote(), with the title for the case
// that it is refused. A loose one is set directly.
void VELM4Graphic::setScriptedBounds(const QRectF& r, const QString& title)
{
    if (document_ && document_->containsGraphic(this))
        document_->changeWithinNote({shared_from_this()}, title, [&] { setBounds(r); });
    else
        setBounds(r);
}

// Besides moving the graphic, each of these four setters stores its number for the graph window a
// scripted box may stand for and adds one to the count that doWindowSetup() checks. The four
// together complete a frame.
void VELM4Graphic::setXPosition(float v)
{
    setScriptedBounds(QRectF(v, bounds_.y(), bounds_.width(), bounds_.height()), QStringLiteral("The graphic was not moved."));
    setXPositionX = v;
    ++windowSetupActive;
}

void VELM4Graphic::setYPosition(float v)
{
    setScriptedBounds(QRectF(bounds_.x(), v, bounds_.width(), bounds_.height()), QStringLiteral("The graphic was not moved."));
    setYPositionX = v;
    ++windowSetupActive;
}

void VELM4Graphic::setWidth(float v)
{
    setScriptedBounds(QRectF(bounds_.x(), bounds_.y(), v, bounds_.height()), QStringLiteral("The graphic was not resized."));
    setWidthX = v;
    ++windowSetupActive;
}

void VELM4Graphic::setHeight(float v)
{
    setScriptedBounds(QRectF(bounds_.x(), bounds_.y(), bounds_.width(), v), QStringLiteral("The graphic was not resized."));
    setHeightX = v;
    ++windowSetupActive;
}

// The origin stays and the larger side shrinks: 30 by 20 at (5, 5) becomes 20 by 20 at (5, 5).
void makeSquareOfSmallerSide(VELM4Graphic& g)
{
    const QRectF b = g.storedBounds();
    const double side = std::min(b.width(), b.height());
    g.setBounds(QRectF(b.x(), b.y(), side, side));
}

} // namespace studio
