/*
 * Opens plug-in libraries with dlopen, checks the description each one hands back, and makes
 * patches from it on request. The folder scan passes its matches one by one to the file loader,
 * which stores an accepted bundle under the name it gives itself and adds a line to problems_ for
 * a refused one. Patch creation then looks the bundle up by that name. Library handles are neither
 * kept nor closed, so what the stored info pointers lead to stays mapped.
 */
#include "host/BundleLoader.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace velmhost {

void BundleLoader::loadFolder(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        problems_ << QStringLiteral("plug-in folder %1 does not exist").arg(folder);
        return;
    }
    // Sorting by file name makes the outcome repeatable: of two files that give the same bundle
    // name, the first in this order wins. A refused file does not stop the loop.
    const QStringList files = dir.entryList({QStringLiteral("lib*.so")}, QDir::Files, QDir::Name);
    for (const QString& f : files) loadFile(dir.filePath(f));
}

bool BundleLoader::loadFile(const QString& path)
{
    // The canonical path resolves symbolic links, so a file already loaded counts as success when
    // it is reached through another link.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const auto& [name, b] : bundles_)
        if (b.path == canonical) return true;

    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        problems_ << QStringLiteral("cannot load %1: %2").arg(path, QString::fromLocal8Bit(dlerror()));
        return false;
    }
    auto entry = reinterpret_cast<platform::qc::BundleEntryFunction>(
        dlsym(handle, platform::qc::kBundleEntrySymbol));
    const platform::qc::BundleInfo* info = entry ? entry() : nullptr;
    QString why;
    if (!entry)
        why = QStringLiteral("no entry point %1").arg(QString::fromLatin1(platform::qc::kBundleEntrySymbol));
    else if (!info || !info->name || !info->create)
        why = QStringLiteral("its entry point gave no patch class");
    else if (info->abiVersion != platform::qc::kBundleAbiVersion)
        why = QStringLiteral("built for plug-in interface %1, this host has %2")
                  .arg(info->abiVersion)
                  .arg(platform::qc::kBundleAbiVersion);
    if (!why.isEmpty()) {
        problems_ << QStringLiteral("cannot use %1: %2").arg(path, why);
        // Nothing of it has run but its static initialisers; keep it mapped
        // anyway, since those may have started something that refers to it.
        return false;
    }
    const QString name = QString::fromUtf8(info->name);
    if (bundles_.count(name)) {
        problems_ << QStringLiteral("%1: bundle %2 already loaded from %3")
                         .arg(path, name, bundles_[name].path);
        return false;
    }
    bundles_[name] = LoadedBundle{name, canonical, info, false};
    return true;
}

const LoadedBundle* BundleLoader::bundle(const QString& name) const
{
    auto it = bundles_.find(name);
    return it == bundles_.end() ? nullptr : &it->second;
}

QStringList BundleLoader::names() const
{
    QStringList out;
    for (const auto& [name, b] : bundles_) out << name;
    return out;
}

std::unique_ptr<platform::qc::QCPlugIn> BundleLoader::create(const QString& name)
{
    auto it = bundles_.find(name);
    if (it == bundles_.end()) return nullptr;
    LoadedBundle& b = it->second;
    // Initialisation waits for the first patch, so a bundle that is loaded but not used does not
    // run it.
    if (!b.initialized) {
        if (b.info->initialize) b.info->initialize();
        b.initialized = true;
    }
    return std::unique_ptr<platform::qc::QCPlugIn>(b.info->create());
}

}  // namespace velmhost
