#include "NQDrawerSound/FSNodeInfo.h"

#include "studio/mediastate/MediaBrowserPaths.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace studio {

namespace fs = std::filesystem;

namespace {

// Small images the browser draws itself: an arrow badge for links and a
// plain page for files without an icon.
QPixmap linkArrowImage(const QSize& size)
{
    QPixmap p(size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    const QRectF box(0, h * 0.5, w * 0.5, h * 0.5);
    g.setPen(QPen(Qt::black, std::max<qreal>(1.0, w / 32)));
    g.setBrush(Qt::white);
    g.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    g.setBrush(Qt::black);
    const QPolygonF arrow({box.topLeft() + QPointF(w * 0.12, h * 0.38), box.topLeft() + QPointF(w * 0.36, h * 0.14),
                           box.topLeft() + QPointF(w * 0.24, h * 0.10), box.topLeft() + QPointF(w * 0.40, h * 0.08),
                           box.topLeft() + QPointF(w * 0.38, h * 0.24), box.topLeft() + QPointF(w * 0.32, h * 0.18),
                           box.topLeft() + QPointF(w * 0.08, h * 0.42)});
    g.drawPolygon(arrow);
    return p;
}

QPixmap defaultImage(const QSize& size)
{
    QPixmap p(size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    const qreal w = size.width(), h = size.height();
    g.setPen(QPen(Qt::darkGray, 1));
    g.setBrush(Qt::white);
    g.drawRect(QRectF(w * 0.2, h * 0.08, w * 0.6 - 1, h * 0.84 - 1));
    return p;
}

} // namespace

FSNodeInfo::FSNodeInfo(const FSNodeInfo* parent, std::string relativePath)
    : relativePath_(std::move(relativePath)), parentNode_(parent)
{
    const std::string path = absolutePath();
    std::error_code ec;
    isLink_ = fs::is_symlink(fs::symlink_status(path, ec));
    isDirectory_ = fs::is_directory(fs::status(path, ec));
    isReadable_ = ::access(path.c_str(), R_OK) == 0;
}

const std::vector<std::unique_ptr<FSNodeInfo>>& FSNodeInfo::subNodes() const
{
    if (!subNodes_) {
        subNodes_ = std::make_unique<std::vector<std::unique_ptr<FSNodeInfo>>>();
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(absolutePath(), ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        for (std::string& name : names) {
            auto node = std::make_unique<FSNodeInfo>(this, std::move(name));
            if (node->isVisible())
                subNodes_->push_back(std::move(node));
        }
    }
    return *subNodes_;
}

std::vector<const FSNodeInfo*> FSNodeInfo::visibleSubNodes() const
{
    std::vector<const FSNodeInfo*> out;
    for (const auto& n : subNodes())
        if (n->isVisible())
            out.push_back(n.get());
    return out;
}

bool FSNodeInfo::isVisible() const
{
    const std::string name = lastPathComponent();
    return !name.empty() && name.front() != '.';
}

std::string FSNodeInfo::fsType() const
{
    selectDirectory = isDirectory_ ? 1 : 0;
    return isDirectory_ ? "Directory" : "Non-Directory";
}

std::string FSNodeInfo::lastPathComponent() const
{
    std::string p = relativePath_;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p == "/")
        return p;
    const auto slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string FSNodeInfo::absolutePath() const
{
    if (!parentNode_)
        return relativePath_;
    std::string parent = parentNode_->absolutePath();
    if (parent == "/")
        parent.clear();
    return parent + "/" + relativePath_;
}

QIcon FSNodeInfo::iconImageOfSize(const QSize& size) const
{
    static QFileIconProvider provider;
    QIcon icon = provider.icon(QFileInfo(QString::fromStdString(absolutePath())));
    QPixmap base = icon.isNull() ? QPixmap() : icon.pixmap(size);
    if (base.isNull())
        base = defaultImage(size);
    else if (base.size() != size)
        base = base.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (isLink_) {
        QPixmap composed(size);
        composed.fill(Qt::transparent);
        QPainter g(&composed);
        g.drawPixmap(0, 0, base);
        g.drawPixmap(0, 0, linkArrowImage(size));
        g.end();
        base = composed;
    }
    return QIcon(base);
}

std::vector<std::string> visibleEntries(const std::string& folder)
{
    FSNodeInfo node(nullptr, folder);
    std::vector<std::string> out;
    for (const auto& n : node.subNodes())
        out.push_back(n->absolutePath());
    return out;
}

} // namespace studio
