#pragma once
// Finds and opens the plug-in bundles of a folder. Each lib<name>.so is
// opened RTLD_NOW | RTLD_LOCAL, so bundles share no symbols, and asked for
// its entry point. Bundles stay loaded for the life of the process: their
// patches, timers and threads may outlive any composition.

#include "platform/qc/QCBundle.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace velmhost {

struct LoadedBundle {
    QString name;   // from the entry point
    QString path;
    const platform::qc::BundleInfo* info = nullptr;
    bool initialized = false;
};

class BundleLoader {
public:
    // Opens every lib*.so of folder, in name order. Bundles that fail to open
    // or lack the entry point are reported in problems() and skipped; a later
    // bundle with a name already loaded is skipped too.
    void loadFolder(const QString& folder);
    // Opens one file; false with problems() extended on failure.
    bool loadFile(const QString& path);

    const LoadedBundle* bundle(const QString& name) const;
    QStringList names() const;
    const QStringList& problems() const { return problems_; }

    // A new patch of the named bundle (runs the bundle's initialiser first,
    // once); null for an unknown bundle.
    std::unique_ptr<platform::qc::QCPlugIn> create(const QString& name);

private:
    std::map<QString, LoadedBundle> bundles_;
    QStringList problems_;
};

}  // namespace velmhost
