// A block of text in a Brain Note drawing. Its contents are a QTextDocument,
// measured and drawn at a given width, and edited in place by a QTextEdit on
// the canvas (one shared editor; a second simultaneous edit gets its own).
#pragma once

#include "NQSketch/DocumentModel/VELM4Graphic.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTextEdit>
#include <QTextOption>
#include <QSizeF>

#include <memory>

class QKeyEvent;
class QMimeData;
class QTextDocument;

namespace studio {

class VELM4TextArea : public VELM4Graphic {
public:
    ~VELM4TextArea() override;
    QString graphicType() const override { return QStringLiteral("VELM4TextArea"); }
    GraphicPtr copy() const override;

    // Made from the kept text form on first use.
    QTextDocument& contents() const;
    bool hasText() const;
    // Answered from the kept pieces when there is no document yet, so a walk
    // over a whole note builds none: the characters of the text (paragraph
    // breaks count one each) and the first family each run names.
    qint64 characterCount() const;
    void addFontFamiliesTo(QSet<QString>& families) const;
    // Replaces all the text (with its formats); undoable with a copy of the
    // old text. Setting the contents object itself does nothing.
    void setContents(const QTextDocument& text);
    void setContents(const QString& plain);

    static QSizeF minSize() { return {10, 15}; }
    QSizeF maxSize() const;
    QSizeF requiredSize(double maxWidth) const;

    void setBounds(const QRectF& r) override;
    int resizeByMovingKnob(int knob, QPointF p) override;
    bool drawsStroke() const override { return false; }
    bool canDrawStroke() const override { return false; }
    void makeNaturalSize() override;
    void drawInView(QPainter& p, VELM4GraphicHost* view, bool isSelected) override;
    void releaseDrawingCache() override { drawn_ = QImage(); }
    bool keepsWhatItDraws() const override { return contents_ || kept_.isEmpty() || !drawn_.isNull(); }

    bool isEditable() const override { return true; }
    void startEditingInView(VELM4GraphicHost* view, const QPointF* click = nullptr) override;
    void endEditingInView(VELM4GraphicHost* view) override;
    void textDidChange();
    QTextEdit* editor() const { return editor_; }
    // Whether a paste into the editor fits the characters a note holds;
    // when not, the user is told and nothing goes in.
    bool mayPaste(const QMimeData* source);
    // A long paragraph is edited a slice at a time (Qt lays a whole paragraph
    // out at each change: a key in one of a megabyte took half a second).
    // Called by the editor before a key or click.
    void beforeEditorKey(const QKeyEvent* key);
    void beforeEditorClick(QPointF atInText);
    // While a slice is edited: the whole text's lines around it, where the
    // editor shows them (`p` in the editor's text coordinates).
    void drawAroundSlice(QPainter& p, const QRectF& clip) const;
    bool editsSlice() const { return bool(slice_); }

    platform::foundation::PropertyList::Dictionary propertyListRepresentation() const override;
    void loadPropertyListRepresentation(const platform::foundation::PropertyList::Dictionary& d,
                                        GraphicLoadReport* report = nullptr) override;

protected:
    friend class VELM4Graphic;
    VELM4TextArea();
    void init() override;
    // A text whose runs were only laid otherwise than the writer lays them
    // was read whole: an edit over it loses nothing.
    const char* keyReadAsWritten(const platform::foundation::PropertyList::Dictionary& read,
                                 const platform::foundation::PropertyList::Dictionary& written) const override;

private:
    void replaceContents(const QTextDocument* text, const QString* plain);
    // Typing past the characters a note holds: the key just typed goes
    // again; more put in at once goes whole. The window says so.
    void keepWithinNoteCharacters();
    int lastEditEnd_ = 0, lastEditAdded_ = 0; // the edit keepWithinNoteCharacters looks at
    // The characters of all texts of the note, this one's as it is now.
    qint64 noteCharacters();
    // Says what this edit did not keep, in its one alert (made with `title`).
    void tellNotKept(const QString& title);
    QString notKeptMessage() const;
    // Tells the document how much this text grew since it last told it,
    // so its count of all texts stays up to date without a recount.
    void countCharacters();
    qint64 counted_ = 0;
    void setKept(QByteArray kept, qint64 characters);
    mutable qint64 keptCharacters_ = -1; // of kept_; -1 until counted
    // False: the text's own document draws it (a window's, repainted often).
    bool drawKept(QPainter& p, const QRectF& b, bool window);
    // A text document costs some 10 KB however short its text, and a note may
    // hold 65536 texts: a text read from a file keeps only the pieces it was
    // filled with (`kept_`) and a small picture of itself (`drawn_`) until it
    // is edited or asked for its document.
    mutable std::unique_ptr<QTextDocument> contents_;
    mutable QByteArray kept_;
    QImage drawn_;
    QPointF drawnWithin_; // where in its first pixel the text was drawn
    QPointer<QTextEdit> editor_;
    bool editorIsShared_ = false;
    bool growsHorizontally_ = false;
    // What an edit in place began with: its end is one undo step back to it.
    std::shared_ptr<QTextDocument> editStartText_;
    QTextOption editStartOption_;
    QRectF editStartBounds_;
    bool editChanged_ = false;
    // The keys this edit typed that were not kept, and the alert that says
    // so (0: none yet).
    long long editCut_ = 0;
    // The last paste this edit refused, and the room it found.
    qint64 editRefused_ = 0, editRefusedRoom_ = 0;
    int editAlert_ = 0;

    // The slice of a long paragraph the editor holds: a copy of the whole
    // text's characters [sliceFrom_, sliceTo_), which begin and end a laid
    // out line, so it wraps as the whole text does; those lines lay from
    // sliceTop_ to sliceBottom_. The whole text takes the slice back when
    // anyone asks for it, the caret leaves the slice, or the edit ends.
    // Anchor and caret in the whole text; false: no slice (the editor is
    // left as it was).
    bool enterSlice(int anchor, int position);
    void leaveSlice(bool reattach) const;
    // Writes the slice back; the editor still holds it (handed back, to go
    // once the editor holds another), its selection in the whole text.
    std::unique_ptr<QTextDocument> takeSliceBack(int& anchor, int& position) const;
    // The slice written back and taken again around the editor's selection.
    void moveSlice();
    double sliceShift() const;
    mutable std::unique_ptr<QTextDocument> slice_;
    mutable int sliceFrom_ = 0, sliceTo_ = 0;
    mutable double sliceTop_ = 0, sliceBottom_ = 0;
    mutable bool sliceChanged_ = false;
    void watchEdits(QTextDocument* d);
};

} // namespace studio
