// What is typed into a text, saved, and opened by a new process: the text
// as typed. Pastes go through the X clipboard (hence the clipboard's lock).
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4TextArea.h"
#include "EditingView.h"
#include "NotesInNewProcesses.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace studio;

namespace {

class TextEdits : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QTemporaryDir dir_;
};

} // namespace

namespace {

// Words of lower-case letters: what the edits put in never is among them.
QString paragraphOfWords(int characters)
{
    std::mt19937 random(7);
    QString s;
    s.reserve(characters + 16);
    while (s.size() < characters) {
        for (int n = 2 + int(random() % 9); n > 0; --n)
            s += QChar(u'a' + char16_t(random() % 26));
        s += u' ';
    }
    s.truncate(characters);
    return s;
}

void press(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(to, &down);
    QApplication::sendEvent(to, &up);
}

void type(QWidget* to, const QString& text)
{
    for (QChar c : text)
        press(to, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, Qt::NoModifier, QString(c));
}

// A text area of the tests' size holding `contents`, beside a shown view to
// edit it in.
auto textAreaIn(EditingView& view, const QString& contents)
{
    view.widget.resize(700, 900);
    view.widget.show();
    auto area = VELM4Graphic::make<VELM4TextArea>();
    auto& t = static_cast<VELM4TextArea&>(*area);
    t.setBounds({20, 20, 500, 600});
    t.setContents(contents);
    return area;
}

} // namespace

// What is typed, deleted, pasted and undone in a text lands in it exactly,
// at its start, middle and end, also in a paragraph of a megabyte (edited a
// slice at a time) and past the slice the caret first was in; the edit is
// one undo step; the note saved, opened and saved again by a new process,
// and read back holds the text as typed.
TEST_F(TextEdits, EditsInALongParagraphLandInTheWholeTextAndSurviveANewProcess)
{
    const QString one = paragraphOfWords(1 << 20), shortOne = paragraphOfWords(200);
    VELM4DrawDocument doc;
    std::vector<QString> expected;
    int index = 0;
    for (const QString& start : {one, shortOne}) {
        SCOPED_TRACE(start.size());
        EditingView view;
        auto area = textAreaIn(view, start);
        auto& t = static_cast<VELM4TextArea&>(*area);
        // A bold run near the edits: its characters keep their look through
        // each slice that held them.
        const int middle = start.size() / 2;
        {
            QTextCursor bold(&t.contents());
            bold.setPosition(middle - 50);
            bold.setPosition(middle - 10, QTextCursor::KeepAnchor);
            QTextCharFormat f;
            f.setFontWeight(QFont::Bold);
            bold.mergeCharFormat(f);
        }
        const auto boldText = [&] {
            QString b;
            for (QTextBlock block = t.contents().begin(); block.isValid(); block = block.next())
                for (auto it = block.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().fontWeight() == QFont::Bold)
                        b += it.fragment().text();
            return b;
        };
        doc.insertGraphic(area, index++);
        doc.undoManager().removeAllActions();
        t.startEditingInView(&view);
        ASSERT_NE(view.editor, nullptr);
        QTextEdit* editor = view.editor;
        // The caret placed as a click places it, in the whole text.
        const auto caretAt = [&](int at) {
            QTextCursor c(&t.contents());
            c.setPosition(at);
            editor->setTextCursor(c);
        };
        QString model = start;

        caretAt(0);
        type(editor, QStringLiteral("S1"));
        model.insert(0, QStringLiteral("S1"));

        // A key that changes nothing shows the text as it was, taking a
        // slice of a long paragraph or not.
        caretAt(middle);
        editor->setCursorWidth(0); // no blinking caret in the pictures
        const QImage before = editor->viewport()->grab().toImage();
        press(editor, Qt::Key_Shift);
        EXPECT_EQ(t.editsSlice(), start.size() > 40000);
        const QImage after = editor->viewport()->grab().toImage();
        EXPECT_TRUE(before == after);
        if (before != after) {
            before.save(dir_.filePath("before.png"));
            after.save("/tmp/s27ed/after.png");
            before.save("/tmp/s27ed/before.png");
        }
        type(editor, QStringLiteral("M2"));
        EXPECT_TRUE(t.editsSlice() == (start.size() > 40000));
        press(editor, Qt::Key_Backspace);
        press(editor, Qt::Key_Delete);
        press(editor, Qt::Key_Delete);
        model.insert(middle, QStringLiteral("M")); // the 2 went back
        model.remove(middle + 1, 2);

        // A selection typed over, then a cut and its paste elsewhere.
        press(editor, Qt::Key_Right, Qt::ShiftModifier);
        press(editor, Qt::Key_Right, Qt::ShiftModifier);
        type(editor, QStringLiteral("3"));
        model.replace(middle + 1, 2, QStringLiteral("3"));
        press(editor, Qt::Key_Left, Qt::ShiftModifier);
        press(editor, Qt::Key_Left, Qt::ShiftModifier);
        press(editor, Qt::Key_X, Qt::ControlModifier);
        model.remove(middle, 2);
        caretAt(model.size());
        press(editor, Qt::Key_V, Qt::ControlModifier);
        model += QStringLiteral("M3");

        // Undone where done: typing, and a paste (each away from the last
        // edit, which the editor's undo joins with a neighbouring one).
        caretAt(middle + 3);
        type(editor, QStringLiteral("44"));
        press(editor, Qt::Key_Z, Qt::ControlModifier);
        caretAt(7);
        press(editor, Qt::Key_V, Qt::ControlModifier);
        press(editor, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(t.characterCount(), model.size());

        // Far down from the middle, past the slice the caret was in: a
        // marker lands where the caret went, and all else stays.
        caretAt(middle);
        for (int i = 0; i < 150; ++i)
            press(editor, Qt::Key_Down);
        type(editor, QStringLiteral("5"));
        for (int i = 0; i < 300; ++i)
            press(editor, Qt::Key_Up);
        type(editor, QStringLiteral("6"));
        // A click far from the slice, on the text's first line.
        editor->verticalScrollBar()->setValue(0);
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(2, 5));
        type(editor, QStringLiteral("7"));
        EXPECT_EQ(t.characterCount(), model.size() + 3);
        t.endEditingInView(&view);

        QString now = t.contents().toPlainText();
        const qsizetype five = now.indexOf(u'5'), six = now.indexOf(u'6'), seven = now.indexOf(u'7');
        ASSERT_GE(five, 0);
        ASSERT_GE(six, 0);
        ASSERT_GE(seven, 0);
        EXPECT_LT(seven, 100); // on the first line
        if (start.size() > 40000) {
            EXPECT_GT(five, middle + 8000); // 150 lines down
            EXPECT_LT(six, middle - 8000);
        }
        std::vector<qsizetype> markers{five, six, seven};
        std::sort(markers.rbegin(), markers.rend());
        for (qsizetype at : markers)
            now.remove(at, 1);
        EXPECT_EQ(now.size(), model.size());
        EXPECT_TRUE(now == model) << "first difference at " << std::mismatch(now.begin(), now.end(), model.begin()).first - now.begin();
        expected.push_back(t.contents().toPlainText());
        EXPECT_EQ(boldText(), start.mid(middle - 50, 40));

        // The edit is one step back to the text it began with, and again.
        doc.undoManager().undo();
        EXPECT_TRUE(t.contents().toPlainText() == start);
        doc.undoManager().redo();
        EXPECT_TRUE(t.contents().toPlainText() == expected.back());
    }

    const QString path = dir_.filePath(QStringLiteral("typed.brainnote"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(doc.drawDocumentDataForGraphics(doc.graphics()));
    }
    const QString printed = openAndSaveInANewProcess(path, dir_.filePath(QStringLiteral("home")));
    ASSERT_TRUE(printed.contains(QStringLiteral("Brain Note opened: ") + path)) << printed.toStdString();
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const auto dict = VELM4DrawDocument::drawDocumentDictionaryFromData(in.readAll(), nullptr, nullptr);
    ASSERT_TRUE(dict);
    const auto back = VELM4DrawDocument::graphicsFromDrawDocumentDictionary(*dict, nullptr);
    ASSERT_EQ(back.size(), expected.size());
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_TRUE(static_cast<VELM4TextArea&>(*back[i]).contents().toPlainText() == expected[i]) << i;
}

// A text in lines, spelled as another writer spells it (a size without
// decimals): two keys typed into it and saved over its file by one process,
// opened and saved again by another, and the text is as typed. Its size
// reads as the writer's "12.00", so the edit loses nothing and Save did not
// have to ask.
TEST_F(TextEdits, KeysTypedIntoATextInLinesAreSavedOverItsFileAndComeBack)
{
    const QString path = dir_.filePath(QStringLiteral("lines.brainnote"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("{VELM4 = 493; VELM4graphicsList = ({Class = TextArea; Bounds = \"{{50, 50}, {200, 80}}\"; "
                  "DrawsFill = NO; DrawsStroke = NO; Text = {String = \"first line\\nsecond line\\nthird\"; "
                  "Runs = ({Location = 0; Length = 28; Font = Sans; Size = 12; Bold = NO; Italic = NO; "
                  "Color = \"0 0 0 1\";});};});}");
    }
    const QString home = dir_.filePath(QStringLiteral("home"));
    const QString typed = driveInANewProcess(
        path, home,
        {QStringLiteral("--control"), QStringLiteral("lines/graphicView=dclick:100,56@1.5"), QStringLiteral("--control"),
         QStringLiteral("lines/textAreaEditor=key:End@2"), QStringLiteral("--control"),
         QStringLiteral("lines/textAreaEditor=key:Shift+X@2.2"), QStringLiteral("--control"),
         QStringLiteral("lines/textAreaEditor=key:Shift+Y@2.4"), QStringLiteral("--menu"),
         QStringLiteral("Brain Note/Save@2.8")},
        3.5);
    EXPECT_TRUE(typed.contains(QStringLiteral("Brain Note saved: ") + path)) << typed.toStdString();
    EXPECT_FALSE(typed.contains(QStringLiteral("would lose"))) << typed.toStdString();
    const QString again = openAndSaveInANewProcess(path, home);
    EXPECT_TRUE(again.contains(QStringLiteral("Brain Note saved: ") + path)) << again.toStdString();
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const auto dict = VELM4DrawDocument::drawDocumentDictionaryFromData(in.readAll(), nullptr, nullptr);
    ASSERT_TRUE(dict);
    const auto back = VELM4DrawDocument::graphicsFromDrawDocumentDictionary(*dict, nullptr);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(static_cast<VELM4TextArea&>(*back[0]).contents().toPlainText(),
              QStringLiteral("first lineXY\nsecond line\nthird"));
}

// An edit begun by a click and ended with nothing typed (a key that types
// nothing, a move) is no step to undo, in a long paragraph (whose slice is
// taken as the edit begins) as in a short one.
TEST_F(TextEdits, AnEditThatTypesNothingIsNoStep)
{
    for (const int characters : {1 << 20, 200}) {
        SCOPED_TRACE(characters);
        VELM4DrawDocument doc;
        EditingView view;
        const QString start = paragraphOfWords(characters);
        auto area = textAreaIn(view, start);
        auto& t = static_cast<VELM4TextArea&>(*area);
        doc.insertGraphic(area, 0);
        doc.undoManager().removeAllActions();
        const QPointF click(200, 200);
        t.startEditingInView(&view, &click);
        ASSERT_NE(view.editor, nullptr);
        EXPECT_EQ(t.editsSlice(), characters > 40000);
        press(view.editor, Qt::Key_Shift);
        press(view.editor, Qt::Key_Right);
        t.endEditingInView(&view);
        EXPECT_FALSE(doc.undoManager().canUndo());
        EXPECT_TRUE(t.contents().toPlainText() == start);
    }
}
