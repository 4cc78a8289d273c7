// A bench keeps to a folder of its own: what the program would write into
// the user's home (settings, kept window frames, preferences, saved files)
// goes into a temporary folder, removed when the bench ends, and its
// settings are filed under the product's organisation name. Made before the
// application object and before anything reads a setting.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

namespace velmbench {

class OwnFolder {
public:
    OwnFolder()
    {
        const QString root = dir_.path();
        for (const char* place : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            const QString path = root + QLatin1Char('/') + QString::fromLatin1(place);
            QDir().mkpath(path);
            ::setenv(place, QFile::encodeName(path).constData(), 1);
        }
        QCoreApplication::setOrganizationName(QStringLiteral("VELM4"));
    }
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/velm4-bench-XXXXXX")};
};

} // namespace velmbench
