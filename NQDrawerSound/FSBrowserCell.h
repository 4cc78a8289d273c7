// How the media browser draws an entry: its 16 x 16 icon, then its name
// (underlined for a link), rows 20 high. The model below serves the nodes
// of a tree rooted at one FSNodeInfo to the column browser.
#pragma once

#include "NQDrawerSound/FSNodeInfo.h"

#include <QAbstractItemModel>
#include <QStyledItemDelegate>

namespace studio {

class FSBrowserCell : public QStyledItemDelegate {
public:
    static constexpr int kIconSize = 16;
    static constexpr int kRowHeight = 20;
    static constexpr int kIconGap = 6; // icon part = icon width + 6

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The standard font, or the underlined one for a link.
    static QFont fsStringAttributes(const FSNodeInfo& node, QFont base);
};

class FSNodeModel : public QAbstractItemModel {
public:
    static constexpr int NodeRole = Qt::UserRole + 1;

    explicit FSNodeModel(const std::string& rootPath, QObject* parent = nullptr);

    const FSNodeInfo* node(const QModelIndex& index) const;
    const FSNodeInfo& rootNode() const { return *root_; }
    // The index of an absolute path below the root (invalid when not listed).
    QModelIndex indexOfPath(const std::string& path) const;
    void reload();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override { (void)parent; return 1; }
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const FSNodeInfo* parentOf(const QModelIndex& index) const;
    std::unique_ptr<FSNodeInfo> root_;
};

} // namespace studio
