#include "NQSketch/DocumentModel/VELM4TextArea.h"

#include "NQSketch/DocumentModel/GraphicValues.h"
#include "NQSketch/DocumentModel/StringTables.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/UndoManager.h"

#include <QAbstractTextDocumentLayout>
#include <QDataStream>
#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QFontMetricsF>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QMimeData>
#include <QResizeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace studio {

using platform::foundation::PropertyList;

namespace {

// A text's pages: a text without a page height is laid out on pages some
// 8.4 million pixels tall, and one taller than that (6000 characters of size
// 1000 a line each) held the layout for minutes; on pages far taller than any
// box it takes seconds, and what a box shows is the same.
constexpr double kPageHeight = double(1 << 20);

// A paragraph longer than this is edited a slice at a time: laying out this
// many characters takes some 10 ms, a slice of some kSliceCharacters a few.
constexpr int kLongParagraph = 32768;
constexpr int kSliceCharacters = 8192;

} // namespace

// The in-place editor. A QTextEdit lays its text out on pages of no height,
// so it is given the page height the text is drawn with; a paste is asked
// about before it goes in, so one the note cannot hold changes nothing.
class TextAreaEditor : public QTextEdit {
public:
    VELM4TextArea* area = nullptr; // the text it edits
    void keepPageHeight()
    {
        QTextDocument* d = document();
        if (d && d->pageSize().height() < 0)
            d->setPageSize(QSizeF(d->pageSize().width(), kPageHeight));
    }

protected:
    void insertFromMimeData(const QMimeData* source) override
    {
        if (!area || area->mayPaste(source))
            QTextEdit::insertFromMimeData(source);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (area)
            area->beforeEditorKey(e);
        QTextEdit::keyPressEvent(e);
    }
    QPointF inText(QPointF at) const
    {
        return at + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (area)
            area->beforeEditorClick(inText(e->position()));
        QTextEdit::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (area)
            area->beforeEditorClick(inText(e->position()));
        QTextEdit::mouseDoubleClickEvent(e);
    }
    void paintEvent(QPaintEvent* e) override
    {
        if (area && area->editsSlice()) {
            QPainter p(viewport());
            const QPointF scrolled = inText(QPointF(0, 0));
            p.translate(-scrolled);
            area->drawAroundSlice(p, QRectF(e->rect()).translated(scrolled));
        }
        QTextEdit::paintEvent(e);
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QTextEdit::resizeEvent(e);
        keepPageHeight();
    }
};

namespace {

// The shared in-place editor and whether a text area holds it.
QPointer<TextAreaEditor>& sharedEditor()
{
    static QPointer<TextAreaEditor> editor;
    return editor;
}
bool sharedEditorInUse = false;

TextAreaEditor* newEditor()
{
    auto* e = new TextAreaEditor;
    e->setObjectName(QStringLiteral("textAreaEditor"));
    e->setFrameStyle(0);
    e->setAttribute(Qt::WA_TranslucentBackground);
    e->viewport()->setAutoFillBackground(false);
    e->setAutoFillBackground(false);
    e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    e->setUndoRedoEnabled(true);
    return e;
}

// Wrapping at word boundaries (else anywhere, Qt's default) scans the rest
// of a run without a break opportunity again for each line the run fills: L
// characters on lines of w cost some L * L / w (a million in a box 300
// points wide took minutes). Breaking anywhere is one pass. A text keeps
// word wrapping unless its runs would cost more than this many passes over
// it; then it breaks anywhere, as word wrapping does within such a run
// anyway. So layout stays linear in a note's characters, and a text of
// words, or with a long word or link among them, looks as it always did.
constexpr qint64 kWrapPassesPerCharacter = 64;

// Characters a line of `width` holds at least: the tallest font's height
// is wider than nearly every glyph of it (a wider one makes the estimate
// low, and the cost higher by as much, not unbounded).
qint64 charactersALineHolds(const QTextDocument& doc, double width)
{
    QFont font = doc.defaultFont();
    double points = font.pointSizeF(), pixels = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            points = std::max(points, f.fontPointSize());
            if (f.hasProperty(QTextFormat::FontPixelSize))
                pixels = std::max(pixels, double(f.intProperty(QTextFormat::FontPixelSize)));
        }
    if (points > 0)
        font.setPointSizeF(points);
    const double em = std::max({QFontMetricsF(font).height(), pixels * 1.5, 1.0});
    return std::max<qint64>(1, qint64(width / em));
}

// The cost of word wrapping a text's runs: a run of L characters on lines
// of `line` is scanned again for each line it fills. `breaks` hands each
// run of a paragraph between places a line may break; the sum stops once
// past `budget`.
using TakeRun = std::function<bool(qint64)>; // false: enough
qint64 wrapCost(const QTextDocument& doc, qint64 line, qint64 budget, void (*breaks)(const QString&, const TakeRun&))
{
    qint64 cost = 0;
    for (QTextBlock b = doc.begin(); b.isValid() && cost <= budget; b = b.next()) {
        const QString text = b.text();
        if (text.size() <= line) {
            cost += text.size();
            continue;
        }
        breaks(text, [&](qint64 run) {
            cost += run * ((run + line - 1) / line);
            return cost <= budget;
        });
    }
    return cost;
}

// Where a line surely may break: after spaces, before an ASCII letter or
// digit, unless the spaces follow an opening bracket or what is no ASCII
// (whose class is not looked up). Runs between are never shorter than
// those the layout finds, so their cost is never lower.
void sureBreaks(const QString& text, const TakeRun& take)
{
    qsizetype from = 0, lastOther = -1; // the last character that is no space
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u' ')
            continue;
        const bool alnum = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (alnum && i > 0 && text[i - 1] == u' ' && lastOther >= 0) {
            const char16_t before = text[lastOther].unicode();
            if (before < 0x80 && before != u'(' && before != u'[' && before != u'{') {
                if (!take(qint64(i - from)))
                    return;
                from = i;
            }
        }
        lastOther = i;
    }
    take(qint64(text.size() - from));
}

// Every place a line may break, as the layout finds them.
void allBreaks(const QString& text, const TakeRun& take)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    qint64 from = 0;
    for (qint64 at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (!take(at - from))
            return;
        from = at;
    }
}

QTextOption::WrapMode wrapModeAt(const QTextDocument& doc, double width)
{
    const qint64 n = doc.characterCount();
    const qint64 line = charactersALineHolds(doc, width);
    const qint64 budget = kWrapPassesPerCharacter * std::max<qint64>(n, 1);
    // Even one run of all the text costs no more; else the sure breaks
    // answer for most texts, and only a text they leave in doubt (no
    // spaces: a language written without them, or one long run) is asked
    // of the layout's own breaks.
    if (n <= kWrapPassesPerCharacter * line || wrapCost(doc, line, budget, sureBreaks) <= budget ||
        wrapCost(doc, line, budget, allBreaks) <= budget)
        return QTextOption::WrapAtWordBoundaryOrAnywhere;
    return QTextOption::WrapAnywhere;
}

constexpr const char* kWrapChosenAt = "velm4WrapChosenAt"; // the width the wrapping was chosen for
constexpr const char* kWrapChosen = "velm4WrapChosen";
constexpr const char* kWrapWatched = "velm4WrapWatched";

// A text without a page height is laid out on pages some 8.4 million pixels
// tall, and one taller than that (6000 characters of size 1000 a line each)
// held the layout for minutes; on pages far taller than any box it takes
// seconds, and what a box shows is the same.
void layOutAt(QTextDocument& doc, double width)
{
    const QSizeF page(width, width < 0 ? -1.0 : kPageHeight);
    const auto setPage = [&] {
        if (doc.pageSize() != page)
            doc.setPageSize(page);
    };
    // Chosen again when the text or the width changed, or an editor set the
    // wrapping of its own.
    QTextOption option = doc.defaultTextOption();
    const QVariant chosenAt = doc.property(kWrapChosenAt);
    if (width < 0 || (chosenAt.isValid() && chosenAt.toDouble() == width &&
                      option.wrapMode() == doc.property(kWrapChosen).toInt())) {
        setPage();
        return;
    }
    if (!doc.property(kWrapWatched).toBool()) {
        doc.setProperty(kWrapWatched, true);
        QObject::connect(&doc, &QTextDocument::contentsChange, &doc,
                         [d = &doc] { d->setProperty(kWrapChosenAt, QVariant()); });
    }
    const QTextOption::WrapMode mode = wrapModeAt(doc, width);
    // Each change lays the text out again: never word wrapping at a width
    // it was not chosen for.
    if (mode != QTextOption::WrapAnywhere)
        setPage();
    if (option.wrapMode() != mode) {
        option.setWrapMode(mode);
        doc.setDefaultTextOption(option);
    }
    setPage();
    doc.setProperty(kWrapChosen, int(mode));
    doc.setProperty(kWrapChosenAt, width);
}

// Lays the text out at a width and answers the used size; the width it had
// is restored, so measuring never disturbs drawing or editing.
QSizeF usedSize(QTextDocument& doc, double width)
{
    const QSizeF saved = doc.pageSize();
    const QTextOption::WrapMode savedWrap = doc.defaultTextOption().wrapMode();
    layOutAt(doc, width);
    const QSizeF used(doc.idealWidth(), doc.documentLayout()->documentSize().height());
    if (saved.width() < 0) {
        // Never laid out: it keeps this layout (laying it out again without
        // a width only to put that back cost as much as the measuring).
    } else if (saved.height() == double(1 << 20)) {
        layOutAt(doc, saved.width());
    } else {
        // An editor's width and wrapping.
        doc.setPageSize(saved);
        if (doc.defaultTextOption().wrapMode() != savedWrap) {
            QTextOption option = doc.defaultTextOption();
            option.setWrapMode(savedWrap);
            doc.setDefaultTextOption(option);
        }
    }
    return used;
}

// One document serves every text that is read or drawn from its kept form.
QTextDocument& scratchDocument()
{
    static QTextDocument* scratch = [] {
        auto* d = new QTextDocument;
        d->setDocumentMargin(0);
        d->setUndoRedoEnabled(false);
        return d;
    }();
    return *scratch;
}

using Pieces = std::vector<std::pair<QString, QTextCharFormat>>;

QByteArray keptPieces(const Pieces& pieces)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << quint32(pieces.size());
    for (const auto& [text, format] : pieces)
        s << text << format;
    return out;
}

// The texts of a note share a few formats, whose decoding was most of the
// reading of a kept text: a format stored in the bytes of one read lately is
// that one again (the same bytes read the same way), and is not decoded.
QTextCharFormat readFormat(QDataStream& s, const QByteArray& kept)
{
    struct Read {
        QByteArray bytes;
        QTextCharFormat format;
    };
    thread_local std::vector<Read> seen;
    const qint64 at = s.device()->pos();
    const QByteArrayView rest = QByteArrayView(kept).sliced(at);
    for (auto r = seen.rbegin(); r != seen.rend(); ++r)
        if (rest.startsWith(r->bytes)) {
            s.skipRawData(int(r->bytes.size()));
            return r->format;
        }
    QTextCharFormat format;
    s >> format;
    if (s.status() != QDataStream::Ok)
        return format;
    if (seen.size() >= 16)
        seen.erase(seen.begin());
    seen.push_back({kept.mid(at, s.device()->pos() - at), format});
    return format;
}

Pieces piecesOf(const QByteArray& kept)
{
    QDataStream s(kept);
    quint32 n = 0;
    s >> n;
    Pieces pieces;
    for (quint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        QString text;
        s >> text;
        pieces.emplace_back(std::move(text), readFormat(s, kept));
    }
    return pieces;
}

// Fills `into` with the kept pieces.
void fillFromKept(const QByteArray& kept, QTextDocument& into)
{
    fillTextPieces(into, piecesOf(kept));
}

// What a document filled with `text` would count: a line break of any kind
// (CR LF as one) becomes one paragraph break.
qint64 charactersOf(const QString& text)
{
    qint64 n = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'\r' && text[i + 1] == u'\n')
            --n;
    return n;
}

// Texts whose picture is larger than this keep their document instead.
constexpr qint64 kMaxKeptPictureBytes = 16 * 1024;

} // namespace

VELM4TextArea::VELM4TextArea() = default;

VELM4TextArea::~VELM4TextArea()
{
    if (editor_) {
        editor_->disconnect();
        static_cast<TextAreaEditor*>(editor_.data())->area = nullptr;
        editor_->setDocument(nullptr);
        if (editorIsShared_)
            sharedEditorInUse = false;
        else
            delete editor_;
    }
}

void VELM4TextArea::init()
{
    VELM4Graphic::init();
}

QTextDocument& VELM4TextArea::contents() const
{
    // Whoever asks for the text gets all of it, as edited.
    leaveSlice(true);
    if (!contents_) {
        auto* self = const_cast<VELM4TextArea*>(this);
        contents_ = std::make_unique<QTextDocument>();
        contents_->setDocumentMargin(0);
        // Changes are undone through the document's undo manager; the text
        // keeps its own undo history only while it is edited in place.
        contents_->setUndoRedoEnabled(false);
        if (!kept_.isEmpty())
            fillFromKept(kept_, *contents_);
        kept_ = QByteArray();
        self->drawn_ = QImage();
        self->countCharacters();
        QObject::connect(contents_.get(), &QTextDocument::contentsChanged, contents_.get(), [self] {
            self->countCharacters();
            // Edited in place, the editor shows the change.
            self->didChangeUnseen(!self->editor_);
        });
    }
    return *contents_;
}

bool VELM4TextArea::hasText() const
{
    if (slice_)
        return characterCount() > 0;
    return contents_ ? !contents_->isEmpty() : !kept_.isEmpty();
}

qint64 VELM4TextArea::characterCount() const
{
    if (contents_ && slice_)
        return std::max(0, contents_->characterCount() - 1 - (sliceTo_ - sliceFrom_) + slice_->characterCount() - 1);
    if (contents_)
        return std::max(0, contents_->characterCount() - 1);
    if (keptCharacters_ < 0) {
        qint64 n = 0;
        for (const auto& piece : piecesOf(kept_))
            n += charactersOf(piece.first);
        keptCharacters_ = n;
    }
    return keptCharacters_;
}

void VELM4TextArea::countCharacters()
{
    const qint64 now = characterCount();
    if (now != counted_ && document())
        document()->textCharactersChanged(this, now - counted_);
    counted_ = now;
}

void VELM4TextArea::setKept(QByteArray kept, qint64 characters)
{
    kept_ = std::move(kept);
    keptCharacters_ = characters;
    drawn_ = QImage();
    countCharacters();
}

void VELM4TextArea::addFontFamiliesTo(QSet<QString>& families) const
{
    const auto add = [&](const QTextCharFormat& format) {
        if (const QStringList f = format.fontFamilies().toStringList(); !f.isEmpty())
            families.insert(f.front());
    };
    if (!contents_) {
        for (const auto& piece : piecesOf(kept_))
            add(piece.second);
        return;
    }
    leaveSlice(true);
    for (QTextBlock b = contents_->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            add(it.fragment().charFormat());
}

GraphicPtr VELM4TextArea::copy() const
{
    auto g = VELM4Graphic::copy();
    auto& t = static_cast<VELM4TextArea&>(*g);
    if (contents_) {
        t.setContents(contents());
    } else {
        t.setKept(kept_, keptCharacters_);
    }
    return g;
}

void VELM4TextArea::replaceContents(const QTextDocument* text, const QString* plain)
{
    // Nothing to undo with: no copy of the old text.
    QTextDocument& contents = this->contents();
    if (undoManager()) {
        std::shared_ptr<QTextDocument> old(contents.clone());
        registerUndo([old](VELM4Graphic& g) { static_cast<VELM4TextArea&>(g).setContents(*old); });
    }
    QTextCursor cursor(&contents);
    cursor.select(QTextCursor::Document);
    // An empty fragment inserts nothing and leaves the selection: the old
    // text goes first, so an empty text empties it.
    cursor.removeSelectedText();
    if (text)
        cursor.insertFragment(QTextDocumentFragment(text));
    else
        cursor.insertText(*plain);
    didChange();
}

void VELM4TextArea::setContents(const QTextDocument& text)
{
    if (&text == contents_.get())
        return;
    replaceContents(&text, nullptr);
}

void VELM4TextArea::setContents(const QString& plain)
{
    replaceContents(nullptr, &plain);
}

QSizeF VELM4TextArea::maxSize() const
{
    const QSizeF doc = document() ? document()->documentSize() : VELM4DrawDocument::defaultDocumentSize();
    const QRectF b = storedBounds();
    return {doc.width() - b.x() - 36, doc.height() - b.y() - 36};
}

QSizeF VELM4TextArea::requiredSize(double maxWidth) const
{
    if (!hasText())
        return minSize();
    const QSizeF used = usedSize(contents(), std::max(1.0, std::min(maxWidth, maxSize().width())));
    return {std::max(used.width() + 1, 10.0), std::max(used.height(), 15.0)};
}

void VELM4TextArea::setBounds(const QRectF& r)
{
    VELM4Graphic::setBounds(QRectF(r.x(), r.y(), std::max(r.width(), 10.0), std::max(r.height(), 15.0)));
}

int VELM4TextArea::resizeByMovingKnob(int knob, QPointF p)
{
    const QRectF b = storedBounds();
    if (knob == UpperLeftKnob || knob == MiddleLeftKnob || knob == LowerLeftKnob)
        p.setX(std::min(p.x(), b.x() + b.width() - 10));
    else if (knob == UpperRightKnob || knob == MiddleRightKnob || knob == LowerRightKnob)
        p.setX(std::max(p.x(), b.x() + 10));
    if (knob == UpperLeftKnob || knob == UpperMiddleKnob || knob == UpperRightKnob)
        p.setY(std::min(p.y(), b.y() + b.height() - 15));
    else if (knob == LowerLeftKnob || knob == LowerMiddleKnob || knob == LowerRightKnob)
        p.setY(std::max(p.y(), b.y() + 15));
    return VELM4Graphic::resizeByMovingKnob(knob, p);
}

void VELM4TextArea::makeNaturalSize()
{
    const QRectF b = storedBounds();
    setBounds(QRectF(b.topLeft(), requiredSize(1000000)));
}

void VELM4TextArea::drawInView(QPainter& p, VELM4GraphicHost* view, bool isSelected)
{
    const QRectF b = storedBounds();
    if (drawsFill() && fillColor().isValid())
        p.fillRect(b, fillColor());
    if (view && (view->editingGraphic() == this || view->creatingGraphic() == this)) {
        p.save();
        p.setPen(QPen(QApplication::palette().color(QPalette::Highlight), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(b.adjusted(-1, -1, 1, 1));
        p.restore();
    } else if (!contents_ && !kept_.isEmpty() &&
               drawKept(p, b, (p.device() && p.device()->devType() == QInternal::Widget) || (view && view->hostWidget()))) {
        // Drawn from what the text keeps.
    } else if ((contents_ || !kept_.isEmpty()) && !contents().isEmpty()) {
        // Kept at the drawn width, so a redraw does not lay the text out again.
        layOutAt(*contents_, b.width());
        p.save();
        p.translate(b.topLeft());
        contents_->drawContents(&p, QRectF(QPointF(0, 0), b.size()));
        p.restore();
    }
    VELM4Graphic::drawInView(p, view, isSelected);
}

bool VELM4TextArea::drawKept(QPainter& p, const QRectF& b, bool window)
{
    QTextDocument& scratch = scratchDocument();
    const auto fillScratch = [&] {
        fillFromKept(kept_, scratch);
        layOutAt(scratch, b.width());
    };
    // On a pixel device without rotation or scale the picture serves, made
    // at the text's place within the pixel; a printer or PDF gets the text.
    const QPaintDevice* device = p.device();
    const bool pixels = device && device->devicePixelRatioF() == 1.0 &&
                        (device->devType() == QInternal::Image || device->devType() == QInternal::Pixmap ||
                         device->devType() == QInternal::Widget);
    // In the painter's own coordinates: a widget's place in its window is
    // added below them, in whole pixels.
    const QTransform toDevice = p.worldTransform();
    const QPointF at = toDevice.map(b.topLeft());
    const QPointF origin(std::floor(at.x()), std::floor(at.y()));
    const QPointF within = at - origin;
    const QSize size(int(std::ceil(within.x() + b.width())), int(std::ceil(within.y() + b.height())));
    if (!pixels || toDevice.type() > QTransform::TxTranslate || p.deviceTransform().type() > QTransform::TxTranslate ||
        qint64(size.width()) * size.height() * 4 > kMaxKeptPictureBytes) {
        // A window repaints often: laying a large text out again each time
        // costs far more than keeping its document.
        if (window)
            return false;
        fillScratch();
        p.save();
        p.translate(b.topLeft());
        scratch.drawContents(&p, QRectF(QPointF(0, 0), b.size()));
        p.restore();
        return true;
    }
    if (drawn_.size() != size || drawnWithin_ != within) {
        // Texts of a note are often alike: a picture made lately of the same
        // pieces at the same size and place within the pixel is that one
        // (shared, not copied), and a text coming back into view after a
        // move finds it without laying itself out again.
        struct Made {
            QByteArray kept;
            QSizeF size;
            QPointF within;
            QPainter::RenderHints hints;
            QImage picture;
        };
        constexpr std::size_t kMade = 32;
        thread_local std::vector<Made> made;
        const auto same = [&](const Made& m) {
            return m.size == b.size() && m.within == within && m.hints == p.renderHints() && m.kept == kept_;
        };
        const auto found = std::find_if(made.rbegin(), made.rend(), same);
        if (found != made.rend()) {
            drawn_ = found->picture;
        } else {
            fillScratch();
            drawn_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
            drawn_.fill(Qt::transparent);
            QPainter into(&drawn_);
            into.setRenderHints(p.renderHints());
            into.translate(within);
            scratch.drawContents(&into, QRectF(QPointF(0, 0), b.size()));
            into.end();
            if (made.size() >= kMade)
                made.erase(made.begin());
            made.push_back({kept_, b.size(), within, p.renderHints(), drawn_});
        }
        drawnWithin_ = within;
    }
    p.save();
    p.resetTransform();
    p.drawImage(origin, drawn_);
    p.restore();
    return true;
}

void VELM4TextArea::startEditingInView(VELM4GraphicHost* view, const QPointF* click)
{
    if (!view || editor_)
        return;
    const QSizeF maxS = maxSize();
    const QRectF b = storedBounds();
    QPointer<TextAreaEditor>& shared = sharedEditor();
    if (!sharedEditorInUse) {
        if (!shared)
            shared = newEditor();
        editor_ = shared;
        editorIsShared_ = true;
        sharedEditorInUse = true;
    } else {
        editor_ = newEditor();
        editorIsShared_ = false;
    }
    auto* editor = static_cast<TextAreaEditor*>(editor_.data());
    editor->area = this;
    // The editor wraps as the text is drawn (its own rule is written into
    // the text it is given; the text's own comes back when the edit ends).
    editStartOption_ = contents().defaultTextOption();
    if (editStartOption_.wrapMode() != QTextOption::NoWrap)
        editor_->setWordWrapMode(editStartOption_.wrapMode());
    // Wider than the minimum: fixed width, the text wraps; else it grows.
    growsHorizontally_ = !(b.width() > minSize().width() + 1);
    editor_->setLineWrapMode(growsHorizontally_ ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    editor_->setMinimumSize(minSize().toSize());
    editor_->setMaximumSize(QSize(int(std::max(maxS.width(), 10.0)), int(std::max(maxS.height(), 15.0))));
    editStartText_.reset(contents().clone());
    editStartBounds_ = b;
    editChanged_ = false;
    editCut_ = editRefused_ = editRefusedRoom_ = 0;
    editAlert_ = 0;
    editor_->setDocument(&contents());
    contents_->setUndoRedoEnabled(true);
    if (QWidget* host = view->hostWidget())
        editor_->setParent(host);
    editor_->setGeometry(b.toAlignedRect());
    editor->keepPageHeight();
    view->setEditingGraphic(this, editor_);
    editor_->selectAll();
    lastEditAdded_ = 0;
    watchEdits(contents_.get());
    QObject::connect(editor_, &QTextEdit::textChanged, editor_, [this] { textDidChange(); });
    didChange();
    editor_->show();
    editor_->setFocus();
    if (click) {
        QTextCursor c = editor_->cursorForPosition((*click - b.topLeft()).toPoint());
        editor_->setTextCursor(c);
        // Taken now, while the edit begins, and not at the first key.
        enterSlice(c.position(), c.position());
    }
}

qint64 VELM4TextArea::noteCharacters()
{
    countCharacters();
    VELM4DrawDocument* doc = document();
    const bool listed = doc && doc->containsGraphic(this); // not yet while it is made
    return (doc ? doc->textCharacters() : 0) + (listed ? 0 : characterCount());
}

void VELM4TextArea::tellNotKept(const QString& title)
{
    const QString message = notKeptMessage();
    std::printf("%s %s\n", title.toUtf8().constData(), message.toUtf8().constData());
    std::fflush(stdout);
    // One alert an edit, saying what the edit lost so far.
    if (editAlert_ && platform::appkit::updateAlertSheet(editAlert_, message))
        return;
    editAlert_ = platform::appkit::showUpdatableAlertSheet(editor_ ? editor_->window() : nullptr, title, message);
}

QString VELM4TextArea::notKeptMessage() const
{
    QString m = QStringLiteral("A Brain Note holds at most %1 characters of text in all").arg(kMaxTextCharacters);
    if (editRefused_ > 0)
        m += QStringLiteral(": a paste of %1 characters was refused (%2 more fit), and the text is as it was")
                 .arg(editRefused_)
                 .arg(editRefusedRoom_);
    if (editCut_ > 0)
        m += (editRefused_ > 0 ? QStringLiteral("; ") : QStringLiteral(": ")) +
             QStringLiteral("the last %1 typed %2 not kept").arg(editCut_).arg(editCut_ == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    return m + u'.';
}

bool VELM4TextArea::mayPaste(const QMimeData* source)
{
    if (!source || !contents_ || !source->hasText())
        return true; // anything else is counted once it is in
    const QTextCursor at = editor_ ? editor_->textCursor() : QTextCursor();
    const qint64 replaced = at.selectionEnd() - at.selectionStart();
    const qint64 room = kMaxTextCharacters - noteCharacters() + replaced;
    const qint64 adding = charactersOf(source->text());
    if (adding <= room)
        return true;
    editRefused_ = adding;
    editRefusedRoom_ = std::max<qint64>(0, room);
    tellNotKept(QStringLiteral("The paste was refused."));
    return false;
}

void VELM4TextArea::keepWithinNoteCharacters()
{
    const int added = std::exchange(lastEditAdded_, 0);
    if (added <= 0)
        return;
    // The bound a file is read with: what is typed here opens whole.
    const qint64 excess = noteCharacters() - kMaxTextCharacters;
    if (excess <= 0)
        return;
    // A key past the ceiling goes again; more than one character at once
    // (a paste not asked about first) goes whole, not cut in its middle.
    const int cut = added == 1 ? 1 : added;
    QTextDocument* edited = editor_ ? editor_->document() : contents_.get();
    QTextCursor c(edited);
    c.setPosition(std::max(0, lastEditEnd_ - cut));
    c.setPosition(std::min(lastEditEnd_, edited->characterCount() - 1), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    if (cut == 1) {
        ++editCut_;
        tellNotKept(QStringLiteral("Not all of the text was kept."));
    } else {
        editRefused_ = cut;
        editRefusedRoom_ = std::max<qint64>(0, qint64(cut) - excess);
        tellNotKept(QStringLiteral("The paste was refused."));
    }
}

void VELM4TextArea::textDidChange()
{
    if (!editor_)
        return;
    keepWithinNoteCharacters();
    const QRectF b = storedBounds();
    // What the editor laid out as it went: measuring the text again at a
    // width of its own laid all of it out twice a key. Within the page, as
    // a text is measured: a box grown past it would not open again.
    const QSizeF most = maxSize();
    // An editor not shown has not laid the text out at its width (one shown
    // lays it out at the width it shows, the box's or the page's if less).
    const bool laidOutAtWidth = growsHorizontally_ || editor_->isVisible() || slice_;
    // A slice stands between the whole text's lines above and below it.
    QTextDocument* shown = slice_ ? slice_.get() : contents_.get();
    QSizeF needed = !laidOutAtWidth ? requiredSize(b.width())
                                    : QSizeF(growsHorizontally_ ? std::max(shown->idealWidth() + 1, 10.0) : b.width(),
                                             std::max(shown->documentLayout()->documentSize().height(), 15.0));
    if (slice_)
        editor_->viewport()->update(); // the lines below may have moved
    needed = needed.boundedTo(QSizeF(std::max(most.width(), 10.0), std::max(most.height(), 15.0)));
    if (needed.width() > b.width() || needed.height() > b.height()) {
        const double w = growsHorizontally_ ? std::max(needed.width(), b.width()) : b.width();
        const double h = std::max(needed.height(), b.height());
        // Taken back with the text when the edit ends, as one step.
        platform::appkit::UndoManager* um = undoManager();
        if (um)
            um->disableUndoRegistration();
        setBounds(QRectF(b.x(), b.y(), w, h));
        if (um)
            um->enableUndoRegistration();
        editor_->setGeometry(storedBounds().toAlignedRect());
    }
}

void VELM4TextArea::endEditingInView(VELM4GraphicHost* view)
{
    if (!view || view->editingGraphic() != this || !editor_)
        return;
    leaveSlice(false);
    editor_->disconnect(editor_, &QTextEdit::textChanged, nullptr, nullptr);
    QObject::disconnect(contents_.get(), &QTextDocument::contentsChange, editor_, nullptr);
    editor_->hide();
    editor_->setParent(nullptr);
    static_cast<TextAreaEditor*>(editor_.data())->area = nullptr;
    // The editor leaves the contents to their owner and takes an empty text.
    editor_->setDocument(nullptr);
    contents_->setUndoRedoEnabled(false);
    if (contents_->defaultTextOption().wrapMode() != editStartOption_.wrapMode())
        contents_->setDefaultTextOption(editStartOption_);
    if (editorIsShared_)
        sharedEditorInUse = false;
    else
        delete editor_;
    editor_ = nullptr;
    view->setEditingGraphic(nullptr, nullptr);
    // The edit is one step of the drawing's undo: the text and the bounds it
    // grew to; undoing it registers the redo the same way.
    std::shared_ptr<QTextDocument> old = std::move(editStartText_);
    const QRectF oldBounds = editStartBounds_;
    platform::appkit::UndoManager* um = undoManager();
    if (um && old && (editChanged_ || oldBounds != storedBounds())) {
        um->beginUndoGrouping();
        registerUndo([old, oldBounds](VELM4Graphic& g) {
            auto& t = static_cast<VELM4TextArea&>(g);
            t.setContents(*old);
            t.setBounds(oldBounds);
        });
        um->setActionName(localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Typing")));
        um->endUndoGrouping();
    }
    editChanged_ = false;
}

void VELM4TextArea::watchEdits(QTextDocument* d)
{
    QObject::connect(d, &QTextDocument::contentsChange, editor_, [this, d](int at, int, int added) {
        lastEditEnd_ = at + added;
        lastEditAdded_ = added;
        editChanged_ = true;
        if (d == slice_.get())
            sliceChanged_ = true;
    });
}

namespace {

// The editor's scrolled place survives a change of the text it holds.
void setEditorDocument(QTextEdit* editor, QTextDocument* d, int anchor, int position)
{
    const int scrolled = editor->verticalScrollBar()->value();
    editor->setDocument(d);
    static_cast<TextAreaEditor*>(editor)->keepPageHeight();
    if (!d)
        return;
    QTextCursor c(d);
    const int end = d->characterCount() - 1;
    c.setPosition(std::clamp(anchor, 0, end));
    c.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    editor->verticalScrollBar()->setValue(scrolled);
    editor->ensureCursorVisible();
}

} // namespace

bool VELM4TextArea::enterSlice(int anchor, int position)
{
    if (!editor_ || slice_ || !contents_ || growsHorizontally_)
        return false;
    const QTextBlock paragraph = contents_->findBlock(position);
    const int length = paragraph.length() - 1;
    const int lo = std::min(anchor, position) - paragraph.position(), hi = std::max(anchor, position) - paragraph.position();
    if (!paragraph.isValid() || length <= kLongParagraph || lo < 0 || hi > length || hi - lo > kSliceCharacters)
        return false;
    const double total = contents_->documentLayout()->documentSize().height(); // all of it laid out
    QTextLayout* layout = paragraph.layout();
    if (!layout || layout->lineCount() == 0)
        return false;
    const QTextLine first = layout->lineForTextPosition(std::max(0, lo - kSliceCharacters / 2));
    const QTextLine last = layout->lineForTextPosition(std::min(length, hi + kSliceCharacters / 2));
    if (!first.isValid() || !last.isValid())
        return false;
    const bool toEnd = last.lineNumber() + 1 >= layout->lineCount();
    const int from = first.textStart(), to = toEnd ? length : layout->lineAt(last.lineNumber() + 1).textStart();
    if (from > lo || to < hi)
        return false;
    // The slice begins and ends a line: within it the text wraps as all of
    // it does, and the paragraph's spacing stays at its own ends.
    const QTextBlockFormat own = paragraph.blockFormat();
    QTextBlockFormat format = own;
    if (from > 0) {
        format.setTopMargin(0);
        format.setTextIndent(0);
    }
    if (!toEnd)
        format.setBottomMargin(0);
    const double y = layout->position().y();
    const double top = y + first.y() - (from > 0 ? 0 : own.topMargin());
    const double bottom = y + (toEnd ? last.y() + last.height() + own.bottomMargin() : layout->lineAt(last.lineNumber() + 1).y());

    auto slice = std::make_unique<QTextDocument>();
    // A document tells its changes once it has a layout: made first, the
    // filling is told now, not as an edit once the editor holds it.
    slice->documentLayout();
    slice->setUndoRedoEnabled(false);
    slice->setDefaultFont(contents_->defaultFont());
    slice->setDefaultTextOption(contents_->defaultTextOption());
    slice->setIndentWidth(contents_->indentWidth());
    slice->setDocumentMargin(0);
    QTextFrameFormat frame = slice->rootFrame()->frameFormat();
    frame.setTopMargin(top);
    frame.setBottomMargin(std::max(0.0, total - bottom));
    slice->rootFrame()->setFrameFormat(frame);
    QTextCursor part(contents_.get());
    part.setPosition(paragraph.position() + from);
    part.setPosition(paragraph.position() + to, QTextCursor::KeepAnchor);
    QTextCursor into(slice.get());
    into.setBlockFormat(format);
    into.setBlockCharFormat(paragraph.charFormat());
    into.insertFragment(QTextDocumentFragment(part));

    slice_ = std::move(slice);
    sliceFrom_ = paragraph.position() + from;
    sliceTo_ = paragraph.position() + to;
    sliceTop_ = top;
    sliceBottom_ = bottom;
    sliceChanged_ = false;
    watchEdits(slice_.get());
    QObject::connect(slice_.get(), &QTextDocument::contentsChanged, slice_.get(), [this] {
        countCharacters();
        didChangeUnseen(false);
    });
    setEditorDocument(editor_, slice_.get(), anchor - sliceFrom_, position - sliceFrom_);
    slice_->setUndoRedoEnabled(true); // its own steps begin here
    return true;
}

void VELM4TextArea::leaveSlice(bool reattach) const
{
    if (!slice_)
        return;
    int anchor = 0, position = 0;
    const std::unique_ptr<QTextDocument> gone = takeSliceBack(anchor, position);
    if (editor_ && editor_->document() == gone.get())
        setEditorDocument(editor_, reattach ? contents_.get() : nullptr, anchor, position);
}

void VELM4TextArea::moveSlice()
{
    int anchor = 0, position = 0;
    const std::unique_ptr<QTextDocument> gone = takeSliceBack(anchor, position);
    if (!enterSlice(anchor, position) && editor_ && editor_->document() == gone.get())
        setEditorDocument(editor_, contents_.get(), anchor, position);
}

std::unique_ptr<QTextDocument> VELM4TextArea::takeSliceBack(int& anchor, int& position) const
{
    auto* self = const_cast<VELM4TextArea*>(this);
    anchor = position = sliceFrom_;
    if (!slice_)
        return nullptr;
    const bool held = editor_ && editor_->document() == slice_.get();
    if (held) {
        const QTextCursor c = editor_->textCursor();
        anchor += c.anchor();
        position += c.position();
    }
    if (sliceChanged_) {
        QTextCursor all(slice_.get());
        all.select(QTextCursor::Document);
        const QTextDocumentFragment text(all);
        std::unique_ptr<QTextDocument> keep = std::move(slice_); // counted as the whole text now
        QTextCursor back(contents_.get());
        back.beginEditBlock();
        back.setPosition(sliceFrom_);
        back.setPosition(sliceTo_, QTextCursor::KeepAnchor);
        back.removeSelectedText();
        if (!text.isEmpty())
            back.insertFragment(text);
        back.endEditBlock();
        self->lastEditAdded_ = 0; // no key's doing
        slice_ = std::move(keep);
    }
    sliceChanged_ = false;
    return std::move(slice_);
}

double VELM4TextArea::sliceShift() const
{
    const QTextFrameFormat f = slice_->rootFrame()->frameFormat();
    return slice_->documentLayout()->documentSize().height() - f.topMargin() - f.bottomMargin() - (sliceBottom_ - sliceTop_);
}

void VELM4TextArea::drawAroundSlice(QPainter& p, const QRectF& clip) const
{
    if (!slice_ || !contents_)
        return;
    const auto draw = [&](double fromY, double toY, double shift) {
        const QRectF part(QPointF(clip.left(), std::max(clip.top() - shift, fromY)),
                          QPointF(clip.right(), std::min(clip.bottom() - shift, toY)));
        if (part.height() <= 0)
            return;
        p.save();
        p.translate(0, shift);
        p.setClipRect(part, Qt::IntersectClip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = part;
        context.palette = editor_ ? editor_->palette() : QApplication::palette();
        contents_->documentLayout()->draw(&p, context);
        p.restore();
    };
    draw(-1e9, sliceTop_, 0);
    draw(sliceBottom_, 1e12, sliceShift());
}

void VELM4TextArea::beforeEditorKey(const QKeyEvent* key)
{
    if (!editor_ || !contents_)
        return;
    const auto any = [key](std::initializer_list<QKeySequence::StandardKey> keys) {
        return std::any_of(keys.begin(), keys.end(), [key](auto k) { return key->matches(k); });
    };
    // Keys that reach over the whole text act on it whole.
    const bool whole = any({QKeySequence::SelectAll, QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
                            QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
                            QKeySequence::MoveToNextPage, QKeySequence::MoveToPreviousPage, QKeySequence::SelectNextPage,
                            QKeySequence::SelectPreviousPage});
    const bool undo = key->matches(QKeySequence::Undo), redo = key->matches(QKeySequence::Redo);
    if (!slice_) {
        if (!whole && !undo && !redo && editor_->document() == contents_.get()) {
            const QTextCursor c = editor_->textCursor();
            enterSlice(c.anchor(), c.position());
        }
        return;
    }
    // Steps undone past the slice's first are the whole text's.
    if (whole || (undo && !slice_->isUndoAvailable()) || (redo && !slice_->isRedoAvailable())) {
        leaveSlice(true);
        return;
    }
    // On the slice's first or last line, where the paragraph goes on, a key
    // may reach past it; one that grew it much makes each key cost more.
    const QTextBlock paragraph = contents_->findBlock(sliceFrom_);
    const bool goesBefore = sliceFrom_ > paragraph.position();
    const bool goesAfter = sliceTo_ < paragraph.position() + paragraph.length() - 1;
    const auto onEdgeLine = [&](int at) {
        const QTextBlock b = slice_->findBlock(at);
        QTextLayout* l = b.layout();
        if (!l || l->lineCount() == 0)
            return true;
        const int n = l->lineForTextPosition(at - b.position()).lineNumber();
        return (goesBefore && b == slice_->firstBlock() && n <= 0) ||
               (goesAfter && b == slice_->lastBlock() && (n < 0 || n >= l->lineCount() - 1));
    };
    const QTextCursor c = editor_->textCursor();
    if (onEdgeLine(c.anchor()) || onEdgeLine(c.position()) || slice_->characterCount() > 4 * kSliceCharacters)
        moveSlice();
}

void VELM4TextArea::beforeEditorClick(QPointF atInText)
{
    if (!slice_)
        return;
    if (atInText.y() >= sliceTop_ && atInText.y() < sliceBottom_ + sliceShift())
        return;
    // A click on the whole text's lines: the slice moves there (the whole
    // text laid out as shown, the slice written back).
    int anchor = 0, position = 0;
    const std::unique_ptr<QTextDocument> gone = takeSliceBack(anchor, position);
    const int at = contents_->documentLayout()->hitTest(atInText, Qt::FuzzyHit);
    if (at < 0 || !enterSlice(at, at)) {
        if (editor_ && editor_->document() == gone.get())
            setEditorDocument(editor_, contents_.get(), anchor, position);
    }
}

PropertyList::Dictionary VELM4TextArea::propertyListRepresentation() const
{
    auto d = VELM4Graphic::propertyListRepresentation();
    if (!contents_ && !kept_.isEmpty()) {
        // Written from the pieces: a document built only to be read back
        // made a save of many texts take seconds.
        d["Text"] = textValue(piecesOf(kept_), scratchDocument().defaultFont());
        return d;
    }
    d["Text"] = textValue(contents());
    return d;
}

const char* VELM4TextArea::keyReadAsWritten(const PropertyList::Dictionary& read,
                                            const PropertyList::Dictionary& written) const
{
    const auto r = read.find("Text"), w = written.find("Text");
    if (r == read.end() || w == written.end() || r->second == w->second)
        return nullptr;
    return textReadAsWritten(r->second, w->second) ? "Text" : nullptr;
}

void VELM4TextArea::loadPropertyListRepresentation(const PropertyList::Dictionary& d, GraphicLoadReport* report)
{
    VELM4Graphic::loadPropertyListRepresentation(d, report);
    if (auto it = d.find("Text"); it != d.end()) {
        // A new text with nothing to undo keeps only its text form (made
        // from what was read, so what was left out stays out).
        const bool kept = !hasText() && !contents_ && !undoManager();
        QTextDocument own;
        QTextDocument& text = kept ? scratchDocument() : own;
        // All texts are laid out when the drawing is first drawn: a note's
        // texts together have a ceiling, checked before a text is built.
        const int room = report ? std::max(0, kMaxTextCharacters - report->textCharacters) : -1;
        TextReadReport read;
        read.families = report ? &report->fontFamilies : nullptr;
        Pieces pieces;
        if (kept)
            read.pieces = &pieces;
        if (textFromValue(it->second, text, room, &read)) {
            if (report) {
                report->textCharacters += text.characterCount() - 1;
                report->runsLeftOut += read.runsLeftOut;
                report->runsInFirstFormat += read.runsInFirstFormat;
                report->fontNamesDropped += read.fontNamesDropped;
                report->undecodedValues += read.coloursUnread; // counted as colours
            }
            if (!kept) {
                setContents(text);
            } else if (!text.isEmpty()) {
                setKept(keptPieces(pieces), text.characterCount() - 1);
                didChange();
            }
        } else if (read.tooLong) {
            report->leftOut << QStringLiteral("a text beyond the %1 characters a note holds").arg(kMaxTextCharacters);
            return;
        } else if (report) {
            ++report->undecodedValues;
            ++report->undecodedTexts;
        }
    }
}

} // namespace studio
