#include "plugins/solid/DataStringInput.h"

#include "engine/DeviceInput.h"

#include <QByteArray>

#include <mutex>

namespace velmsolid {

void handDataStringToEngine(const QString& s)
{
    if (s.isNull()) {
        std::lock_guard<std::mutex> lock(engine::bufferInputMutex);
        engine::bufferInputZ[0] = 0;
        return;
    }
    const QByteArray bytes = dataStringText(s).toLocal8Bit();
    // The engine takes a text below its buffer size and drops a longer one.
    if (engine::putDataInputText(bytes.constData(), static_cast<size_t>(bytes.size())))
        engine::getFromDataInput();
}

QString dataStringText(const QString& s)
{
    const qsizetype end = s.indexOf(QChar(0));
    return end < 0 ? s : s.left(end);
}

namespace {

// The patches of a bundle share its engine: a text one of them handed over
// last is in the store already, and another patch fed the same string must
// not store its samples a second time.
std::mutex handedMutex;
bool engineHandedAny = false;
QString engineHandedLast;

} // namespace

void DataStringInput::offer(const QString& s)
{
    if (handedOver_ && s == last_)
        return;
    last_ = s;
    handedOver_ = true;
    std::lock_guard<std::mutex> lock(handedMutex);
    if (engineHandedAny && s == engineHandedLast)
        return;
    handDataStringToEngine(s);
    engineHandedLast = s;
    engineHandedAny = true;
}

} // namespace velmsolid
