// The port panel's value cells: the delegate that lays a value's text out
// once paints every pixel the style paints for the same cell.

#include "host/ValueCellDelegate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

using velmhost::ValueCellDelegate;

namespace {

// Widens access to the protected initViewItemOption, so the cells are painted from the option a
// real tree view fills in rather than one built by hand.
class Tree : public QTreeWidget {
public:
    QStyleOptionViewItem cellOption()
    {
        QStyleOptionViewItem o;
        initViewItemOption(&o);
        o.showDecorationSelected = true;  // a tree selecting whole rows
        return o;
    }
};

struct Cell {
    const char* name;
    QString text;
    int width;
    int pointSize;  // 0: the tree's font
    bool bold;
    bool selected;
    bool alternate;
    // The table writes true and false for 1 and 0, which convert to int; only the disabled cell
    // needs the literal 2.
    int group;  // 1 active, 0 in an inactive window, 2 disabled
    Qt::Alignment alignment;
    Qt::LayoutDirection direction;
    int rowPad;  // rows taller than the text by this
};

QImage painted(const QAbstractItemDelegate& delegate, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // right() is left + width - 1, so the image keeps 6 columns and 4 rows beyond the cell: x 6
    // and width 300 give right 305 and an image 312 wide. Painting that spills over the cell's
    // edge is thus compared too.
    QImage image(option.rect.right() + 7, option.rect.bottom() + 5, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill, places neither delegate paints could
    // differ by chance.
    image.fill(QColor(30, 140, 60));
    QPainter p(&image);
    delegate.paint(&p, option, index);
    p.end();
    return image;
}

const QString kDataString = QStringLiteral("1CF 1DE 201 200\\r").repeated(18);

}  // namespace

// Paints each cell with both delegates from one option and one index and demands identical pixels.
// The same two delegates serve all cells in turn, so anything kept from an earlier cell would show
// in a later one.
TEST(ValueCell, PaintsWhatTheStylePaints)
{
    Tree tree;
    tree.setColumnCount(2);
    tree.setAlternatingRowColors(true);
    // Colour groups that differ, so that a pen from the wrong one shows.
    QPalette palette = tree.palette();
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(250, 240, 20));
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(90, 20, 120));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, QColor(20, 250, 240));
    tree.setPalette(palette);
    // The tree owns the item and deletes it; each cell below rewrites column 1 of this one item.
    auto* item = new QTreeWidgetItem(&tree);
    // As the panel shows output values.
    item->setForeground(1, tree.palette().brush(QPalette::Disabled, QPalette::Text).color().darker(130));
    ValueCellDelegate fast;
    QStyledItemDelegate style;
    const Cell cells[] = {
        {"number", "11.392712593078613", 300, 0, false, false, false, true, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::LeftToRight, 4},
        {"number alternate row", "0.051400046795606", 300, 0, false, false, true, true,
         Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, 4},
        {"number selected", "4.75", 300, 0, false, true, false, true, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::LeftToRight, 4},
        {"selected, window inactive", "4.75", 300, 0, false, true, true, false, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::LeftToRight, 4},
        {"number elided", "11.392712593078613", 60, 0, false, false, false, true, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::LeftToRight, 4},
        {"just fits or not", "1234567", 50, 0, false, false, false, true, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::LeftToRight, 4},
        {"data string elided", kDataString, 420, 0, false, false, true, true, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::LeftToRight, 4},
        {"data string narrow, selected", kDataString, 37, 0, false, true, false, true,
         Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, 4},
        {"image text", "image 256x256 (provider)", 500, 0, false, false, false, true,
         Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, 4},
        {"large bold font", "9.84 Hz", 200, 17, true, false, true, true, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::LeftToRight, 6},
        {"small font elided", kDataString, 150, 7, false, false, false, true, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::LeftToRight, 2},
        {"right aligned, top", "-0.5", 120, 0, false, false, false, true, Qt::AlignRight | Qt::AlignTop,
         Qt::LeftToRight, 9},
        {"centred, bottom", "centred", 120, 0, false, false, true, true, Qt::AlignHCenter | Qt::AlignBottom,
         Qt::LeftToRight, 9},
        {"disabled, selected", "0.25", 200, 0, false, true, false, 2, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::LeftToRight, 4},
        {"right to left", "12.5 (3)", 140, 0, false, false, false, true, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::RightToLeft, 4},
        {"row no taller than the text", "0.016419269144535", 300, 0, false, false, false, true,
         Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, 0},
        {"trailing spaces", "7   ", 40, 0, false, false, false, true, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::LeftToRight, 4},
        {"other scripts", "Gr\u00fc\u00dfe \u2a0c \u05e9\u05dc\u05d5\u05dd", 90, 0, false,
         false, false, true, Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, 4},
    };
    int n = 0;
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.name);
        ++n;
        item->setText(1, c.text);
        // Starts from the tree's font each time, so size and weight don't carry over from the
        // previous cell.
        QFont font = tree.font();
        if (c.pointSize) font.setPointSize(c.pointSize);
        font.setBold(c.bold);
        item->setFont(1, font);
        item->setTextAlignment(1, c.alignment);
        // The option brings the widget's settings, the place and the state; QStyledItemDelegate
        // reads text, font, alignment and foreground from the index.
        QStyleOptionViewItem o = tree.cellOption();
        o.direction = c.direction;
        // The origin moves with n, so a layout tied to one position would show: n = 1 gives (6,
        // 4), n = 2 gives (7, 3), n = 3 gives (5, 4), repeating after six cells.
        o.rect = QRect(5 + n % 3, 3 + n % 2, c.width, QFontMetrics(font).height() + c.rowPad);
        if (c.selected) o.state |= QStyle::State_Selected;
        if (c.alternate) o.features |= QStyleOptionViewItem::Alternate;
        // Both flags are written either way because the tree's option may already carry them.
        // Group 0 stays enabled but not active, group 2 active but not enabled.
        o.state.setFlag(QStyle::State_Active, c.group != 0);
        o.state.setFlag(QStyle::State_Enabled, c.group != 2);
        // The index names the item and column, not the text, so it stays valid while the text is
        // changed below.
        const QModelIndex index = tree.indexFromItem(item, 1);
        const QImage expected = painted(style, o, index);
        const QImage got = painted(fast, o, index);
        // The text is really there: not just the background on both sides.
        item->setText(1, QString());
        // Equal images would prove nothing if neither held text, so the style's empty cell must
        // differ from its filled one.
        EXPECT_NE(painted(style, o, index), expected) << "no text painted";
        item->setText(1, c.text);
        EXPECT_EQ(got, expected);
        // EXPECT_EQ doesn't end the test, so both images are saved for comparison by eye and the
        // remaining cells still run. "number elided" becomes value-cell-delegate-number-elided.png
        // in the working directory.
        if (got != expected) {
            got.save(QStringLiteral("value-cell-delegate-%1.png").arg(QString::fromLatin1(c.name).replace(' ', '-')));
            expected.save(QStringLiteral("value-cell-style-%1.png").arg(QString::fromLatin1(c.name).replace(' ', '-')));
        }
    }
}

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets and fonts need a live application, so it spans the whole test run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
