#pragma once
// The tree of the host window's port panel. Output values change many times
// a second and each new text costs a row measurement and a repaint. A value
// of one line of printable ASCII, replacing another such value, cannot change
// its row's height (the font's line height), so such rows are not measured
// again, and only the changed value cells are repainted. Cells are painted by
// a ValueCellDelegate. The tree paints whole rows (its top rows span both
// columns); while only value cells are repainted, the port names and branch
// marks of their rows, which would be clipped away, are not painted.

#include <QRegion>
#include <QTreeWidget>

namespace velmhost {

class ValueCellDelegate;

class PortTree : public QTreeWidget {
public:
    explicit PortTree(QWidget* parent = nullptr);

    // Around one refresh of the values.
    void beginValues();
    void endValues();
    // Shows text in column 1 of item (nothing when it is already shown).
    void setValueText(QTreeWidgetItem* item, const QString& text);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void paintEvent(QPaintEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    bool plainLine(const QString& text);

    bool keepRowHeight_ = false;
    QRegion changed_;   // the cells of this refresh
    QRegion unpainted_; // the cells of the last refresh until painted
    ValueCellDelegate* cells_ = nullptr;
    QFont checkedFont_;
    bool fontHasAscii_ = false;
};

}  // namespace velmhost
