// Brain Note files on disk: saved atomically, opened into a new document.
#pragma once

#include <QString>

namespace studio {

class VELM4DrawDocument;

inline constexpr const char* kBrainNoteSuffix = ".brainnote";

// False with the reason when the file could not be written; the old file
// then stays as it was.
bool saveBrainNoteToFile(const VELM4DrawDocument& document, const QString& path, QString* error = nullptr);
// Reads the file into the document; false with the reason for a missing or
// unreadable file (the document and the analyzer are then unchanged).
bool readBrainNoteFile(VELM4DrawDocument& document, const QString& path, QString* error = nullptr);

} // namespace studio
