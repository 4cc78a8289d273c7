/*
 * Moves a Brain Note between a document and a file, leaving the format to the document and the
 * disk work to the foundation helpers. Both functions return true on success and otherwise false,
 * with the reason in error if the caller passed one.
 */
#include "NQSketch/BrainNoteFiles.h"

#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include <QFile>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/SafeWrite.h"

namespace studio {

bool saveBrainNoteToFile(const VELM4DrawDocument& document, const QString& path, QString* error)
{
    // The bytes are complete before the file is touched.
    const QByteArray data = document.drawDocumentDataForGraphics(document.graphics());
    std::string why;
    // Owner-only access is chosen when the document class says it saves an internet record, and
    // applies to a new file.
    if (platform::foundation::writeFileSafely(QFile::encodeName(path).toStdString(),
                                              std::string_view(data.constData(), size_t(data.size())),
                                              platform::foundation::WriteMode::Replace,
                                              VELM4DrawDocument::savesInternetRecord()
                                                  ? platform::foundation::Access::OwnerOnlyWhenNew
                                                  : platform::foundation::Access::Usual,
                                              &why))
        return true;
    if (error)
        *error = QString::fromLocal8Bit(why.c_str());
    return false;
}

bool readBrainNoteFile(VELM4DrawDocument& document, const QString& path, QString* error)
{
    std::string why;
    auto bytes = platform::foundation::readRegularFile(QFile::encodeName(path).toStdString(),
                                                       &VELM4DrawDocument::maxFileBytes, &why);
    if (!bytes) {
        if (error)
            *error = QString::fromStdString(why);
        return false;
    }
    DocumentError e;
    // The bytes are moved into the document, so they must not be used after this call.
    if (document.readFromBytes(std::move(*bytes), &e))
        return true;
    if (error)
        *error = QStringLiteral("\"%1\": %2 %3").arg(path, e.description, e.failureReason);
    return false;
}

} // namespace studio
