#include "NQSketch/BrainNoteFiles.h"

#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include <QFile>
#include <QSaveFile>

namespace studio {

bool saveBrainNoteToFile(const VELM4DrawDocument& document, const QString& path, QString* error)
{
    const QByteArray data = document.drawDocumentDataForGraphics(document.graphics());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("\"%1\" could not be saved: %2").arg(path, file.errorString());
    return false;
}

bool readBrainNoteFile(VELM4DrawDocument& document, const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("\"%1\" could not be opened: %2").arg(path, file.errorString());
        return false;
    }
    DocumentError e;
    if (document.readFromData(file.readAll(), &e))
        return true;
    if (error)
        *error = QStringLiteral("\"%1\": %2 %3").arg(path, e.description, e.failureReason);
    return false;
}

} // namespace studio
