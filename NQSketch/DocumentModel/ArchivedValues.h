// Reader of the sequential-archive blocks ("streamtyped"/"typedstream") that
// files of the original system hold for colours, images and texts. The block
// is parsed into a neutral tree under size and depth limits; only these
// classes are then interpreted: colours (RGB, grey, CMYK), images (the TIFF or
// PNG bytes inside) and attributed texts (characters, font name and size,
// colour). Nothing is ever instantiated by the name a block gives.
#pragma once

#include "platform/foundation/PropertyList.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace studio::archived {

using Bytes = platform::foundation::PropertyList::Data;

bool isArchivedBlock(const Bytes& b);

std::optional<QColor> decodeColor(const Bytes& b);
std::optional<QByteArray> decodeImageBytes(const Bytes& b);

struct Run {
    int location = 0, length = 0;
    QString fontName;
    double size = 0; // 0 when the run names no font
    QColor color;    // invalid when the run has none
    bool colorUnread = false; // the run names a colour no decoder reads
};
struct Text {
    QString string;
    std::vector<Run> runs;
};
std::optional<Text> decodeText(const Bytes& b);

} // namespace studio::archived
