// The data-string input of a patch, bound to the bundle's own engine; shared
// by the velmsolid and velmimage patches.
#pragma once

#include <QString>

namespace velmsolid {

// Hands a data string's C text to the engine's record parser. A null string
// clears the pending text; a text longer than the engine's buffer is dropped.
void handDataStringToEngine(const QString& s);

// The C text of a data string: what a publisher numbered after a zero byte
// is not device text.
QString dataStringText(const QString& s);

// The patch runs every frame, but each text on its input is decoded once:
// decoding it again would store the same samples twice. That holds across
// the patches of one bundle too: a text another patch handed over last is
// not handed over again. A publishing patch numbers its publications, so
// one that repeats the device text of the one before is still new.
class DataStringInput {
public:
    // Hands s over unless it is the text handed over last.
    void offer(const QString& s);

private:
    bool handedOver_ = false;
    QString last_;
};

} // namespace velmsolid
