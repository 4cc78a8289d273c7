// Encoders for the grab window's file types that Qt does not write, or not
// fast enough: GIF (giflib, a 256-colour dithered copy on white), PNG with
// optional Adam7 interlacing (libpng), JPEG 2000 (OpenJPEG) and JPEG
// (libjpeg-turbo, a copy on white). Each fills `out` and answers whether it
// could.
#pragma once

#include <QByteArray>
#include <QImage>

namespace studio {

bool encodeGif(const QImage& image, QByteArray& out);
bool encodePng(const QImage& image, bool interlaced, QByteArray& out);
// A compression factor of 1 is lossless; 0.9 about a tenth of the raw size.
// Quality 0..100; progressive writes the usual series of scans.
bool encodeJpeg(const QImage& image, int quality, bool progressive, QByteArray& out);
bool encodeJpeg2000(const QImage& image, float compressionFactor, bool progressive, QByteArray& out);

} // namespace studio
