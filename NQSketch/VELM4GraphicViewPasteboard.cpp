// Copy, cut and paste of drawings on the clipboard and on the canvas's own
// board "ufo", and the notifications of its window that move the user's
// drawing aside while the boxes of a brain-switch source are shown.
#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"
#include "NQSketch/DocumentModel/GraphicValues.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/VELM4GraphicView.h"
#include "platform/appkit/Alert.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/shell/NQAppController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <cstdio>

namespace studio {

using platform::foundation::NotificationCenter;

namespace {

const QString kBrainNoteType = QString::fromLatin1(VELM4DrawDocumentType);
const QString kTIFFType = QStringLiteral("image/tiff");
const QString kPDFType = QStringLiteral("application/pdf");

// The system clipboard as a board identity (the private boards are their objects).
const int kGeneralPasteboard = 0;

// A copied drawing on the clipboard: the Brain Note at once; its TIFF and PDF
// (seconds for thousands of graphics) only when a reader asks for them, drawn
// from that Brain Note, so they show the drawing as it was copied.
class CopiedDrawing : public QMimeData {
public:
    explicit CopiedDrawing(const QByteArray& note) { setData(kBrainNoteType, note); }
    QStringList formats() const override { return {kBrainNoteType, kTIFFType, kPDFType}; }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType meta) const override
    {
        if (type != kTIFFType && type != kPDFType)
            return QMimeData::retrieveData(type, meta);
        if (!drawn_) {
            drawn_ = true;
            std::vector<GraphicPtr> graphics;
            if (const auto dict = VELM4DrawDocument::drawDocumentDictionaryFromData(data(kBrainNoteType)))
                graphics = VELM4DrawDocument::graphicsFromDrawDocumentDictionary(*dict);
            // An empty picture leaves the type without data.
            tiff_ = VELM4DrawDocument::TIFFRepresentationForGraphics(graphics).value_or(QByteArray());
            pdf_ = VELM4DrawDocument::PDFRepresentationForGraphics(graphics);
        }
        return type == kTIFFType ? tiff_ : pdf_;
    }

private:
    mutable bool drawn_ = false;
    mutable QByteArray tiff_, pdf_;
};

} // namespace

std::vector<std::pair<QString, QByteArray>> VELM4GraphicView::copyContents() const
{
    const std::vector<GraphicPtr> ordered = orderedSelectedGraphics();
    if (ordered.empty() || !document_)
        return {};
    // The document writes only the drawing and its Data record while this is set.
    copyModeA = 1;
    std::vector<std::pair<QString, QByteArray>> out;
    out.emplace_back(kBrainNoteType, document_->drawDocumentDataForGraphics(ordered));
    copyModeA = 0;
    // An empty picture leaves the type without data.
    out.emplace_back(kTIFFType, VELM4DrawDocument::TIFFRepresentationForGraphics(ordered).value_or(QByteArray()));
    out.emplace_back(kPDFType, VELM4DrawDocument::PDFRepresentationForGraphics(ordered));
    return out;
}

void VELM4GraphicView::noteCopied(const void* board, long changeCount)
{
    pasteboard_ = board;
    pasteboardChangeCount_ = changeCount;
    pasteCascadeNumber_ = 1;
    pasteCascadeDelta_ = {10, 10};
}

void VELM4GraphicView::copy()
{
    const std::vector<GraphicPtr> ordered = orderedSelectedGraphics();
    if (ordered.empty() || !document_)
        return;
    // The document writes only the drawing and its Data record while this is set.
    copyModeA = 1;
    auto* data = new CopiedDrawing(document_->drawDocumentDataForGraphics(ordered));
    copyModeA = 0;
    noteCopied(&kGeneralPasteboard, putMimeDataOnClipboard(data));
}

void VELM4GraphicView::cut() { cutAfter(&VELM4GraphicView::copy); }

void VELM4GraphicView::copyX()
{
    const auto contents = copyContents();
    if (contents.empty()) {
        // An empty drawing is put aside as empty: an older one must not
        // come back in its place.
        ufo_.declareTypes({});
        return;
    }
    QStringList types;
    for (const auto& c : contents)
        types << c.first;
    ufo_.declareTypes(types);
    for (const auto& [type, bytes] : contents)
        ufo_.setData(bytes, type);
    noteCopied(&ufo_, ufo_.changeCount());
}

void VELM4GraphicView::cutX() { cutAfter(&VELM4GraphicView::copyX); }

void VELM4GraphicView::cutX2() { cutAfter(nullptr); }

void VELM4GraphicView::cutAfter(void (VELM4GraphicView::*copyFirst)())
{
    std::printf("cut\n");
    std::fflush(stdout);
    if (copyFirst)
        (this->*copyFirst)();
    deleteSelection();
    nameStep(QStringLiteral("Cut"));
}

void VELM4GraphicView::paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data)
        pasteFrom(data, &kGeneralPasteboard, pasteboardChangeCount(), false);
}

void VELM4GraphicView::pasteX()
{
    const std::unique_ptr<QMimeData> data = ufo_.mimeData();
    pasteFrom(data.get(), &ufo_, ufo_.changeCount(), true);
}

void VELM4GraphicView::pasteFrom(const QMimeData* data, const void* board, long changeCount, bool privateBoard)
{
    if (!document_)
        return;
    if (!data->hasFormat(kBrainNoteType)) {
        bool made = false;
        if (data->hasUrls()) {
            const QString file = singleLocalFile(data);
            made = !file.isEmpty() && makeNewImageFromContentsOfFile(file, kDefaultImagePosition);
        } else {
            made = makeNewImageFromMimeData(data, kDefaultImagePosition);
        }
        if (made)
            nameStep(QStringLiteral("Paste"));
        return;
    }
    DocumentError error;
    auto dict = VELM4DrawDocument::drawDocumentDictionaryFromData(data->data(kBrainNoteType), &error);
    if (!dict) {
        if (!privateBoard)
            platform::appkit::showAlertSheet(window(), error.description, error.failureReason);
        return;
    }
    // A paste stays within what a note opens whole: it goes on from what the
    // drawing already holds, under the bounds a file is read with.
    GraphicLoadReport report;
    std::vector<GraphicPtr> pasted =
        VELM4DrawDocument::graphicsFromDrawDocumentDictionary(*dict, &report, document_->graphics());
    dict.reset();
    releaseFreedMemory();
    if (!report.leftOut.isEmpty())
        showNotPasted(report.leftOut);
    // Counts of different boards are not comparable: another board is new contents.
    if (changeCount != pasteboardChangeCount_ || board != pasteboard_) {
        pasteboard_ = board;
        pasteboardChangeCount_ = changeCount;
        pasteCascadeNumber_ = 0;
        pasteCascadeDelta_ = privateBoard ? QPointF() : QPointF(10, 10);
    }
    if (pasted.empty())
        return;
    const QPointF delta = privateBoard ? QPointF() : pasteCascadeDelta_;
    const int number = pasteCascadeNumber_;
    clearSelection();
    if (number > 0 && !delta.isNull())
        for (const GraphicPtr& g : pasted)
            g->moveBy(delta * number);
    // On top, in their order, as one step; selected from the last one up.
    document_->insertGraphics(pasted, 0);
    selectGraphics(std::vector<GraphicPtr>(pasted.rbegin(), pasted.rend()));
    pasteCascadeDelta_ = delta;
    pasteCascadeNumber_ = number + 1;
    nameStep(QStringLiteral("Paste"));
}

void VELM4GraphicView::showNotPasted(const QStringList& reasons)
{
    QStringList once;
    for (const QString& why : reasons)
        if (!once.contains(why))
            once << why;
    showNotMade(QStringLiteral("Not all graphics were pasted."), once.join(QStringLiteral("; ")));
}

void VELM4GraphicView::showNotMade(const QString& title, const QString& why)
{
    showNoteCannotHold(window(), title, why);
}

void VELM4GraphicView::copyBrainData()
{
    if (readyForCopy.load() == 0 || !document_)
        return;
    std::printf("copyBrainData\n");
    std::fflush(stdout);
    auto* data = new QMimeData;
    data->setData(kBrainNoteType, document_->drawDocumentDataForGraphicsX());
    noteCopied(&kGeneralPasteboard, putMimeDataOnClipboard(data));
}

void VELM4GraphicView::closeForReLoad() { readyForCopy = 1; }

void VELM4GraphicView::observeExchangesOf(const void* windowController)
{
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserversOf(this);
    if (!windowController)
        return;
    QPointer<QWidget> self(this);
    auto on = [&](const char* name, std::function<void()> fn) {
        center.addObserver(name, [self, fn] {
            if (self)
                fn();
        }, this, windowController);
    };
    on("selectAllCutBrainNoteNotification", [this] {
        selectAllX();
        cutX();
    });
    on("selectAllCut2BrainNoteNotification", [this] {
        selectAllX();
        cutX2();
    });
    on("pasteBrainNoteNotification", [this] {
        pasteX();
        clearSelection();
    });
    on("startDataViwerToMakeCopy", [this] { copyBrainData(); });
    on("closeForReLoad", [this] { closeForReLoad(); });
}

} // namespace studio
