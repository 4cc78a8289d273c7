// Encoders for the grab window's file types that Qt does not write: GIF
// (giflib, a 256-colour dithered copy on white), PNG with optional Adam7
// interlacing (libpng) and JPEG 2000 (OpenJPEG). Each fills `out` and answers
// whether it could.
#pragma once

#include <QByteArray>
#include <QImage>

namespace studio {

bool encodeGif(const QImage& image, QByteArray& out);
bool encodePng(const QImage& image, bool interlaced, QByteArray& out);
// A compression factor of 1 is lossless; 0.9 about a tenth of the raw size.
bool encodeJpeg2000(const QImage& image, float compressionFactor, bool progressive, QByteArray& out);

} // namespace studio
