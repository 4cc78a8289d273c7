/*
 * Serves user defaults from two layers, an INI file for set values and a map in memory for
 * registered fallbacks. Each method holds defaultsMutex_ throughout; a QSettings object is made
 * after the lock, so its changes are written before the mutex is released.
 */
#include "studio/shell/VELM4DrawAppDelegate.h"

#include "studio/shell/StudioDefaults.h"

#include <QSettings>

#include <algorithm>

namespace studio {

QVariant VELM4DrawAppDelegate::defaultObjectForKey(const QString& key) const
{
    std::lock_guard lock(defaultsMutex_);
    QSettings saved(studioDefaultsPath(), QSettings::IniFormat);
    if (saved.contains(key))
        return saved.value(key);
    return registeredDefaults_.value(key);
}

void VELM4DrawAppDelegate::setDefaultObject(const QVariant& value, const QString& key)
{
    std::lock_guard lock(defaultsMutex_);
    QSettings saved(studioDefaultsPath(), QSettings::IniFormat);
    saved.setValue(key, value);
}

void VELM4DrawAppDelegate::removeDefaultObjectForKey(const QString& key)
{
    std::lock_guard lock(defaultsMutex_);
    QSettings saved(studioDefaultsPath(), QSettings::IniFormat);
    // Removes the saved value alone, so a registered one shows through again.
    saved.remove(key);
}

void VELM4DrawAppDelegate::registerDefaultObjects(const QVariantList& objects, const QStringList& keys)
{
    std::lock_guard lock(defaultsMutex_);
    const qsizetype n = std::min(objects.size(), keys.size());
    for (qsizetype i = 0; i < n; ++i)
        registeredDefaults_.insert(keys[i], objects[i]);
}

} // namespace studio
