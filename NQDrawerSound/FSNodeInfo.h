// One file-system entry as the media browser shows it: its path below a
// parent, its kind, and its visible children listed on first need.
#pragma once

#include <QIcon>
#include <QSize>

#include <memory>
#include <string>
#include <vector>

namespace studio {

class FSNodeInfo {
public:
    // `parent` may be null: the relative path is then the full path.
    FSNodeInfo(const FSNodeInfo* parent, std::string relativePath);

    static std::unique_ptr<FSNodeInfo> nodeWithParent(const FSNodeInfo* parent, const std::string& relativePath)
    {
        return std::make_unique<FSNodeInfo>(parent, relativePath);
    }

    // The visible children, listed once in the folder's order (sorted by
    // name, as listings are not ordered otherwise).
    const std::vector<std::unique_ptr<FSNodeInfo>>& subNodes() const;
    std::vector<const FSNodeInfo*> visibleSubNodes() const;
    void invalidateChildren() { subNodes_.reset(); }

    bool isLink() const { return isLink_; }
    bool isDirectory() const { return isDirectory_; }
    bool isReadable() const { return isReadable_; }
    bool isVisible() const;
    // "Directory" or "Non-Directory"; records the answer in selectDirectory.
    std::string fsType() const;
    std::string lastPathComponent() const;
    std::string absolutePath() const;
    const FSNodeInfo* parentNode() const { return parentNode_; }

    // The file's icon at that size; a link gets the arrow over it.
    QIcon iconImageOfSize(const QSize& size) const;

private:
    std::string relativePath_;
    const FSNodeInfo* parentNode_;
    bool isLink_ = false;
    bool isDirectory_ = false;
    bool isReadable_ = false;
    mutable std::unique_ptr<std::vector<std::unique_ptr<FSNodeInfo>>> subNodes_;
};

// The visible entries of a folder in listing order (full paths).
std::vector<std::string> visibleEntries(const std::string& folder);

} // namespace studio
