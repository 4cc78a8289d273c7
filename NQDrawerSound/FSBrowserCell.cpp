#include "NQDrawerSound/FSBrowserCell.h"

#include <QApplication>
#include <QPainter>

#include <cmath>

namespace studio {

QFont FSBrowserCell::fsStringAttributes(const FSNodeInfo& node, QFont base)
{
    base.setUnderline(node.isLink());
    return base;
}

void FSBrowserCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* node = static_cast<const FSNodeInfo*>(index.data(FSNodeModel::NodeRole).value<void*>());
    if (!node) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QRect frame = opt.rect;
    const QRect iconPart(frame.x(), frame.y(), kIconSize + kIconGap, frame.height());
    const QRect textPart = frame.adjusted(iconPart.width(), 0, 0, 0);
    if (opt.state & QStyle::State_Selected)
        painter->fillRect(frame, opt.palette.highlight());
    const QFontMetrics fm(opt.font);
    const int y = iconPart.y() + static_cast<int>(std::ceil((frame.height() - kIconSize) / 2.0));
    painter->drawPixmap(iconPart.x() + 4, y, node->iconImageOfSize(QSize(kIconSize, kIconSize)).pixmap(kIconSize));
    painter->save();
    painter->setFont(fsStringAttributes(*node, opt.font));
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    if (!node->isReadable())
        painter->setPen(opt.palette.color(QPalette::Disabled, QPalette::Text));
    const QString name = fm.elidedText(opt.text, Qt::ElideMiddle, textPart.width());
    painter->drawText(textPart, Qt::AlignVCenter | Qt::AlignLeft, name);
    painter->restore();
}

QSize FSBrowserCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics fm(option.font);
    const int textWidth = fm.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    return {textWidth + kIconSize + kIconGap, kRowHeight};
}

FSNodeModel::FSNodeModel(const std::string& rootPath, QObject* parent)
    : QAbstractItemModel(parent), root_(FSNodeInfo::nodeWithParent(nullptr, rootPath))
{
}

const FSNodeInfo* FSNodeModel::node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<const FSNodeInfo*>(index.internalPointer()) : root_.get();
}

const FSNodeInfo* FSNodeModel::parentOf(const QModelIndex& index) const
{
    return index.isValid() ? node(index) : root_.get();
}

QModelIndex FSNodeModel::index(int row, int column, const QModelIndex& parent) const
{
    const FSNodeInfo* p = parentOf(parent);
    if (column != 0 || row < 0 || !p->isDirectory() || row >= static_cast<int>(p->subNodes().size()))
        return {};
    return createIndex(row, 0, p->subNodes()[static_cast<std::size_t>(row)].get());
}

QModelIndex FSNodeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const FSNodeInfo* p = node(child)->parentNode();
    if (!p || p == root_.get())
        return {};
    const FSNodeInfo* gp = p->parentNode();
    const auto& siblings = gp->subNodes();
    for (std::size_t r = 0; r < siblings.size(); ++r)
        if (siblings[r].get() == p)
            return createIndex(static_cast<int>(r), 0, const_cast<FSNodeInfo*>(p));
    return {};
}

int FSNodeModel::rowCount(const QModelIndex& parent) const
{
    const FSNodeInfo* p = parentOf(parent);
    return p->isDirectory() ? static_cast<int>(p->subNodes().size()) : 0;
}

bool FSNodeModel::hasChildren(const QModelIndex& parent) const
{
    return parentOf(parent)->isDirectory();
}

QVariant FSNodeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const FSNodeInfo* n = node(index);
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(n->lastPathComponent());
    case Qt::DecorationRole:
        return n->iconImageOfSize(QSize(FSBrowserCell::kIconSize, FSBrowserCell::kIconSize));
    case Qt::FontRole:
        return FSBrowserCell::fsStringAttributes(*n, QApplication::font());
    case NodeRole:
        return QVariant::fromValue(static_cast<void*>(const_cast<FSNodeInfo*>(n)));
    default:
        return {};
    }
}

Qt::ItemFlags FSNodeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable;
    if (node(index)->isReadable())
        f |= Qt::ItemIsEnabled;
    if (!node(index)->isDirectory())
        f |= Qt::ItemNeverHasChildren;
    return f;
}

QModelIndex FSNodeModel::indexOfPath(const std::string& path) const
{
    QModelIndex at;
    const std::string rootPath = root_->absolutePath();
    if (path.rfind(rootPath, 0) != 0)
        return {};
    std::string rest = path.substr(rootPath.size());
    std::size_t start = 0;
    while (start < rest.size()) {
        while (start < rest.size() && rest[start] == '/')
            ++start;
        if (start >= rest.size())
            break;
        const std::size_t end = rest.find('/', start);
        const std::string name = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const FSNodeInfo* p = parentOf(at);
        QModelIndex found;
        for (std::size_t r = 0; p->isDirectory() && r < p->subNodes().size(); ++r)
            if (p->subNodes()[r]->lastPathComponent() == name)
                found = index(static_cast<int>(r), 0, at);
        if (!found.isValid())
            return {};
        at = found;
        start = end == std::string::npos ? rest.size() : end;
    }
    return at;
}

void FSNodeModel::reload()
{
    beginResetModel();
    root_ = FSNodeInfo::nodeWithParent(nullptr, root_->absolutePath());
    endResetModel();
}

} // namespace studio
