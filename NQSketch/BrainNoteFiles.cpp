#include "NQSketch/BrainNoteFiles.h"

#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include <QFile>
#include <QSaveFile>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RegularFile.h"

namespace studio {

bool saveBrainNoteToFile(const VELM4DrawDocument& document, const QString& path, QString* error)
{
    const QByteArray data = document.drawDocumentDataForGraphics(document.graphics());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)
        && (!VELM4DrawDocument::savesInternetRecord()
            || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        && file.write(data) == data.size() && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("\"%1\" could not be saved: %2").arg(path, file.errorString());
    return false;
}

bool readBrainNoteFile(VELM4DrawDocument& document, const QString& path, QString* error)
{
    std::string why;
    const auto bytes = platform::foundation::readRegularFile(QFile::encodeName(path).toStdString(),
                                                             platform::foundation::kPropertyListMaxBytes, &why);
    if (!bytes) {
        if (error)
            *error = QString::fromStdString(why);
        return false;
    }
    DocumentError e;
    if (document.readFromData(QByteArray::fromStdString(*bytes), &e))
        return true;
    if (error)
        *error = QStringLiteral("\"%1\": %2 %3").arg(path, e.description, e.failureReason);
    return false;
}

} // namespace studio
