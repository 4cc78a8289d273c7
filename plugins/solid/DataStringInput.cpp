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
    const QByteArray bytes = s.toLocal8Bit();
    // The engine takes a text below its buffer size and drops a longer one.
    if (engine::putDataInputText(bytes.constData(), static_cast<size_t>(bytes.size())))
        engine::getFromDataInput();
}

void DataStringInput::offer(const QString& s)
{
    if (handedOver_ && s == last_)
        return;
    handDataStringToEngine(s);
    last_ = s;
    handedOver_ = true;
}

} // namespace velmsolid
