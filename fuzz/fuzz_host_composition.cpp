// Composition files and --set values come from people and scripts: any
// bytes must give a composition or an error, never a crash.

#include "host/Composition.h"
#include "host/ValueText.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    velmhost::Composition composition;
    QString error;
    velmhost::Composition::parse(bytes, QStringLiteral("fuzz.json"), &composition, &error);

    const QString text = QString::fromUtf8(bytes);
    const QStringList menu{QStringLiteral("Solid"), QStringLiteral("Split")};
    for (int t = 0; t <= int(platform::qc::PortType::Structure); ++t) {
        platform::qc::Value v;
        if (velmhost::parseValue(platform::qc::PortType(t), text, menu, &v, &error)) {
            (void)velmhost::formatValue(v);
            (void)velmhost::valueToJson(v);
        }
    }
    return 0;
}
